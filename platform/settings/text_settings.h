#pragma once
// Settings of the text services (platform/text).

#include <cstdint>

#include "platform/settings/setting.h"

namespace Net::TextSettings {

// Largest alignment magnitude a composite-format item may ask for
// ("{0,-N}" / "{0,N}", in UTF-16 units); a larger one is a FormatError.
// Default 999999: the peers refuse 1000000 and above.
inline Setting<int32_t> FormatAlignmentCap{"Text.FormatAlignmentCap", 999999, 0, 999999};

}  // namespace Net::TextSettings
