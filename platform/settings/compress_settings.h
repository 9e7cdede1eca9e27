#pragma once
// Settings of the compression services (platform/compress).

#include <cstdint>

#include "platform/settings/setting.h"

namespace Net::CompressSettings {

// Bytes: the most that one inflate (zlib or gzip) may produce; a stream that
// would produce more is a FormatError. Callers may pass a smaller cap.
// Default 256 MiB.
inline Setting<uint64_t> InflateOutputCap{"Compress.InflateOutputCap", uint64_t{256} << 20, uint64_t{1}};

}  // namespace Net::CompressSettings
