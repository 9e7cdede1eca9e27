#pragma once
// Settings of the persisted JSON files (runtime/config).

#include <cstdint>

#include "platform/settings/setting.h"

namespace Net::PersistSettings {

// Deepest array/object nesting PersistHelper reads; deeper is a
// SerializationError, like any malformed file.
inline Setting<int32_t> MaxJsonDepth{"Persist.MaxJsonDepth", 64, 1, 4096};

}  // namespace Net::PersistSettings
