#pragma once
// Settings of the serializers (serialize/).

#include <cstdint>

#include "platform/settings/setting.h"

namespace Net::SerializeSettings {

// Deepest nesting of object bodies that one encode or decode walks (each
// body written or read inside another counts one level). Deeper data is a
// failure of that operation, so neither a hostile payload nor a cyclic
// object can overflow the stack.
inline Setting<int32_t> MaxDepth{"Serialize.MaxDepth", 256, 1, 100000};

}  // namespace Net::SerializeSettings
