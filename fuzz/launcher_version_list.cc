// The binary version list reader on arbitrary bytes: the first byte picks the
// path. Odd: the bytes are one zlib stream (inflate and parse, under a small
// cap). Even: the rest is already inflated; it is deflated and read, and a
// list that reads must write back to the same entries. The stream's reads
// are also run over the raw bytes. Only FormatError and IOError may escape
// the readers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "launcher/launcher_settings.h"
#include "launcher/mmo_memory_stream.h"
#include "launcher/resource_manager.h"
#include "launcher/version_list_writer.h"
#include "launcher/zlib_helper.h"
#include "platform/core/errors.h"

namespace {

void Streams(std::span<const uint8_t> bytes) {
  MMO_MemoryStream ms(bytes);
  size_t op = 0;
  while (ms.Remaining() > 0) {
    try {
      switch (op++ % 11) {
        case 0:
          ms.ReadShort();
          break;
        case 1:
          ms.ReadUShort();
          break;
        case 2:
          ms.ReadInt();
          break;
        case 3:
          ms.ReadUInt();
          break;
        case 4:
          ms.ReadLong();
          break;
        case 5:
          ms.ReadULong();
          break;
        case 6:
          ms.ReadFloat();
          break;
        case 7:
          ms.ReadDouble();
          break;
        case 8:
          ms.ReadBool();
          break;
        default:
          ms.ReadUTF8String();
          break;
      }
    } catch (const Net::IOError&) {
      ms.ReadByte();  // step past and go on
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  Main::LauncherSettings::VersionListInflateCap.Set(1 << 20);
  const std::span<const uint8_t> rest(data + 1, size - 1);
  Streams(rest);
  std::vector<uint8_t> packed;
  if ((data[0] & 1) != 0) {
    packed.assign(rest.begin(), rest.end());
  } else {
    packed = ZlibHelper::CompressBytes(rest, 1);
  }
  std::string version = "unset";
  Main::ResPackMap map;
  try {
    map = Main::ResourceManager::GetResPackVersionList(packed, version);
  } catch (const Net::FormatError&) {
    if (version != "unset") std::abort();  // no partial result
    return 0;
  }
  // What was read writes and reads back the same.
  std::string again = "unset";
  auto back = Main::ResourceManager::GetResPackVersionList(Main::VersionListWriter::Write(version, map), again);
  if (!(back == map)) std::abort();
  return 0;
}
