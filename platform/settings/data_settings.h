#pragma once
// Settings of the data tables (platform/data).

#include <cstdint>

#include "platform/settings/setting.h"

namespace Net::DataSettings {

// Nesting levels of arrays and objects that JSON given to the data-table
// loader may have; deeper input is a FormatError. Default 128.
inline Setting<int32_t> MaxJsonDepth{"Data.MaxJsonDepth", 128, 3, 10000};

}  // namespace Net::DataSettings

namespace Net::DataSettings {

// Nesting (parentheses and NOT) that a row filter expression may have;
// deeper is a FormatError. Default 64.
inline Setting<int32_t> MaxFilterDepth{"Data.MaxFilterDepth", 64, 1, 10000};

}  // namespace Net::DataSettings
