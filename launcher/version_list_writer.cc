#include "launcher/version_list_writer.h"

#include "launcher/mmo_memory_stream.h"
#include "launcher/zlib_helper.h"
#include "platform/core/errors.h"

namespace Main {

std::vector<uint8_t> VersionListWriter::WritePlain(std::string_view version, const ResPackMap& map) {
  if (map.Count() >= static_cast<size_t>(INT32_MAX)) throw Net::ArgumentError("Too many entries for a version list.");
  MMO_MemoryStream ms;
  ms.WriteInt(static_cast<int32_t>(map.Count() + 1));
  ms.WriteUTF8String(version);
  for (const auto& [name, e] : map) {
    ms.WriteUTF8String(name);
    ms.WriteUTF8String(e.MD5);
    ms.WriteULong(e.Size);
    ms.WriteBool(e.IsFirstData);
    ms.WriteBool(e.IsEncrypt);
  }
  return ms.ToArray();
}

std::vector<uint8_t> VersionListWriter::Write(std::string_view version, const ResPackMap& map, int level) {
  return ZlibHelper::CompressBytes(WritePlain(version, map), level);
}

}  // namespace Main
