#pragma once
// Settings of the framework configuration (runtime/config).

#include <cstdint>

#include "platform/settings/setting.h"

namespace Net::ConfigSettings {

// Bytes: the largest `baseCapacity` (each connection's initial receive
// buffer) that "network.config" or the setter may give. Default 64 MiB.
inline Setting<int32_t> BaseCapacityMax{"Config.BaseCapacityMax", 64 * 1024 * 1024, 1, INT32_MAX};

}  // namespace Net::ConfigSettings
