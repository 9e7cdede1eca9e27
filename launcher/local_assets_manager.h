#pragma once
// The writable version list and the bundles in the engine's writable data
// folder. Names from version lists are joined to the folder through
// CheckedJoin: a refused name is logged ("无效资源包=>" and the name,
// category Resource) and treated as absent.

#include <optional>
#include <string>
#include <string_view>

#include "launcher/res_pack_info_entity.h"
#include "platform/core/array.h"

namespace Main {

class LocalAssetsManager {
 public:
  // "{writable folder}/VersionFile.bytes".
  static std::string LocalVersionFilePath();
  static bool GetVersionFileExists();
  // The bundle's bytes; null when missing or refused.
  static Net::Array<uint8_t> GetFileBuffer(std::string_view relativePath);
  // False when missing or refused.
  static bool CheckFileExists(std::string_view relativePath);
  // The player preference "ResourceVersion".
  static void SetResourceVersion(std::string_view version);
  // Rewrites the writable list (indented JSON, no byte-order mark) by an
  // atomic replace; IOError when it cannot be written.
  static void SaveVersionFile(const ResPackMap& map);
  // version := "ResourceVersion" (empty when unset); the map from the
  // writable list; none when the file is missing or empty, or (with an
  // error line) when it does not read as a version list.
  static std::optional<ResPackMap> GetResPackVersionList(std::string& version);

  // The full path of a list name in the writable folder; none (and the
  // error line) when the name is refused.
  static std::optional<std::string> ResPackPath(std::string_view relativePath);
};

}  // namespace Main
