#pragma once
// Writes the binary version list format that ResourceManager reads (for
// tests and the demo; the real lists are made by the build tools).

#include <cstdint>
#include <string_view>
#include <vector>

#include "launcher/res_pack_info_entity.h"

namespace Main {

class VersionListWriter {
 public:
  // The zlib stream of the count, the version and the entries in map order.
  static std::vector<uint8_t> Write(std::string_view version, const ResPackMap& map, int level = -1);
  // The same before deflating.
  static std::vector<uint8_t> WritePlain(std::string_view version, const ResPackMap& map);
};

}  // namespace Main
