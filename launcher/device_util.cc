/*
 * Passes both identity queries straight to the engine and keeps nothing itself.
 */
#include "launcher/device_util.h"

#include "platform/engine/world.h"

std::string DeviceUtil::DeviceIdentifier() { return Engine::Application::DeviceIdentifier(); }
std::string DeviceUtil::DeviceModel() { return Engine::Application::DeviceModel(); }
