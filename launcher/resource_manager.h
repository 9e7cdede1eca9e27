#pragma once
// The version check. MainEntry sets LocalFilePath at start; HotfixManager
// calls InitShippedFilesBundleInfo to begin. Also the reader of the binary
// version lists (the remote one and the packaged one).

#include <cstdint>
#include <span>
#include <string>

#include "launcher/res_pack_info_entity.h"

namespace Main {

class ResourceManager {
 public:
  virtual ~ResourceManager() = default;

  virtual void Init();
  // Begins the version check with the packaged version list.
  virtual void InitShippedFilesBundleInfo() {}

  const std::string& LocalFilePath() const noexcept { return m_LocalFilePath; }
  void LocalFilePath(std::string v) { m_LocalFilePath = std::move(v); }

  // Inflates a binary version list and reads its records: a count (int32),
  // the version (trimmed), then name, MD5, size, two flag bytes per entry; a
  // name given twice keeps its first place and its last record. A count of
  // 0 or less gives an empty map and leaves `version` unchanged. Bad zlib,
  // output past Launcher.VersionListInflateCap, or records that end before
  // the count: FormatError, and `version` is unchanged.
  static ResPackMap GetResPackVersionList(std::span<const uint8_t> bytes, std::string& version);

 protected:
  std::string m_LocalFilePath;
};

}  // namespace Main
