// The zlib inflater on arbitrary bytes; the checks are in inflate_round_trip.h.
#include <cstddef>
#include <cstdint>

#include "fuzz/inflate_round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return FuzzInflate::RoundTrip(data, size, Net::CompressFormat::Zlib);
}
