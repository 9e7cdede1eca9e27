/*
 * Gathers the names by which launcher code refers to version data, resource bundles and tunable
 * parameters, as compile-time views of string literals that need no initialization at start-up.
 */
#pragma once
// Text constants of the launcher and the keys of the grade parameters.

#include <string_view>

namespace Main {

class KTConstDefine {
 public:
  KTConstDefine() = default;

  static constexpr std::string_view VersionFileName = "VersionFile.bytes";
  static constexpr std::string_view ResourceVersion = "ResourceVersion";
  static constexpr std::string_view AssetInfoName = "AssetInfo.bytes";
  // Bundle paths are relative and use forward slashes: the start-up tests append this same form
  // both to the writable folder and to the server's URL path.
  static constexpr std::string_view DataTableResPackPath = "game/download/datatable.respack";
  static constexpr std::string_view HotfixResPackPath = "game/download/hotfix.respack";
  static constexpr std::string_view GameEntryResPackPath = "game/download/hotfix.respack";
  static constexpr std::string_view CusShadersResPackPath = "game/download/shader.respack";

  // Each key's text repeats its identifier. The start-up tests spell keys such as Http_Retry out
  // as literals in their parameter rows, so changing a text here would separate it from those
  // rows.
  static constexpr std::string_view Http_Retry = "Http_Retry";
  static constexpr std::string_view Http_RetryInterval = "Http_RetryInterval";
  static constexpr std::string_view Download_Retry = "Download_Retry";
  static constexpr std::string_view Download_RetryInterval = "Download_RetryInterval";
  static constexpr std::string_view Download_RoutineCount = "Download_RoutineCount";
  static constexpr std::string_view Download_FlushSize = "Download_FlushSize";
  static constexpr std::string_view Pool_ReleaseClassObjectInterval = "Pool_ReleaseClassObjectInterval";
  static constexpr std::string_view Pool_ReleaseResPackInterval = "Pool_ReleaseResPackInterval";
  static constexpr std::string_view Pool_ReleaseAssetInterval = "Pool_ReleaseAssetInterval";
  static constexpr std::string_view UI_PoolMaxCount = "UI_PoolMaxCount";
  static constexpr std::string_view UI_Expire = "UI_Expire";
  static constexpr std::string_view UI_ClearInterval = "UI_ClearInterval";
};

}  // namespace Main
