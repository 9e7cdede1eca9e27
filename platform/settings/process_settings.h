#pragma once
// Settings of the child-process service (platform/process).

#include <cstdint>

#include "platform/settings/setting.h"

namespace Net::ProcessSettings {

// Milliseconds ChildProcess::Stop waits after closing a child's stdin before
// it sends the terminate signal, and again after that before the kill.
// Default 2000; range 0 to 600000.
inline Setting<int32_t> StopGraceMilliseconds{"Process.StopGraceMilliseconds", 2000, 0, 600000};

}  // namespace Net::ProcessSettings
