#pragma once
// Settings of the runtime utilities (runtime/util).

#include <cstdint>

#include "platform/settings/setting.h"

namespace Net::UtilSettings {

// Most names AssemblyHelper remembers as found (TypeDict) and as not found
// (NotTypes); past a cap a name is still resolved but not remembered.
// AddFindType entries always stay.
inline Setting<int32_t> TypeDictCap{"Util.TypeDictCap", 4096, 0, INT32_MAX};
inline Setting<int32_t> NotTypesCap{"Util.NotTypesCap", 4096, 0, INT32_MAX};
// Deepest generic nesting GetType parses in one name; deeper is not found.
inline Setting<int32_t> TypeNameMaxDepth{"Util.TypeNameMaxDepth", 32, 1, 1024};

}  // namespace Net::UtilSettings

namespace Net::UtilSettings {

// The framework's built-in packet-scrambler password: the default of the
// client, the server and the package and serialize adapters. Secret: never
// logged or shown. The scrambler is obfuscation, not security (see
// runtime/util/encrypt_helper.h). At least 10000000. Default 75318642.
inline Setting<int32_t> ScramblerPassword{"Util.ScramblerPassword", 75318642, 10000000, INT32_MAX,
                                          SettingFlags::Secret};

}  // namespace Net::UtilSettings

namespace Net::UtilSettings {

// Bytes: the most UnZipHelper::Decompress produces from one stream; more is
// a FormatError. Default 256 MiB.
inline Setting<int64_t> UnZipOutputCap{"Util.UnZipOutputCap", int64_t{256} << 20, 1, INT32_MAX};

}  // namespace Net::UtilSettings
