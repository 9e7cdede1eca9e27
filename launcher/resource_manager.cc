#include "launcher/resource_manager.h"

#include "launcher/mmo_memory_stream.h"
#include "launcher/zlib_helper.h"
#include "platform/core/errors.h"
#include "platform/engine/world.h"
#include "platform/text/white_space.h"

namespace Main {

void ResourceManager::Init() { m_LocalFilePath = Engine::Application::WritablePath(); }

ResPackMap ResourceManager::GetResPackVersionList(std::span<const uint8_t> bytes, std::string& version) {
  const std::vector<uint8_t> plain = ZlibHelper::DeCompressBytes(bytes);
  MMO_MemoryStream ms(plain);
  ResPackMap map;
  try {
    const int32_t count = ms.ReadInt();
    if (count <= 0) return map;
    // The smallest record: two empty strings, the size and two flags.
    constexpr uint64_t kMinEntry = 2 + 2 + 8 + 1 + 1;
    if (2 + static_cast<uint64_t>(count - 1) * kMinEntry > ms.Remaining())
      throw Net::FormatError("The version list's count is beyond its data.");
    std::string listVersion(Net::Trim(std::string_view(ms.ReadUTF8String())));
    for (int32_t i = 1; i < count; ++i) {
      ResPackInfoEntity e;
      e.ResPackName = ms.ReadUTF8String();
      e.MD5 = ms.ReadUTF8String();
      e.Size = ms.ReadULong();
      e.IsFirstData = ms.ReadBool();
      e.IsEncrypt = ms.ReadBool();
      std::string name = e.ResPackName;
      map.Set(name, std::move(e));
    }
    version = std::move(listVersion);
  } catch (const Net::IOError&) {
    throw Net::FormatError("The version list ends inside a record.");
  }
  return map;
}

}  // namespace Main
