/*
 * Maps plain names to files in one settings folder and does the disk and parse work behind the
 * header's templates. Reads and writes check the name before they touch the disk and then make
 * sure the folder exists, while Exists answers false for a bad name instead of throwing.
 */
#include "runtime/config/persist_helper.h"

#include <fstream>
#include <sstream>

#include "platform/files/files.h"
#include "runtime/config/base_path_seam.h"
#include "runtime/config/persist_settings.h"

namespace Net {

namespace {
std::filesystem::path Folder() { return std::filesystem::path(PersistHelper::GetPath()); }
}  // namespace

std::string PersistHelper::GetPath() { return ConfigSeam::BasePath() + "/ProjectSettings/brnet/"; }

std::string PersistHelper::GetFilePath(std::string_view name) { return GetPath() + std::string(name); }

std::filesystem::path PersistHelper::CheckedFile(std::string_view name) {
  auto p = CheckedJoin(Folder(), name);
  if (!p) throw ArgumentError("File name must stay inside " + GetPath() + ".", "name");
  return *p;
}

bool PersistHelper::Exists(std::string_view name) {
  auto p = CheckedJoin(Folder(), name);
  std::error_code ec;
  // A rejected name leaves p empty, and the && stops before *p is evaluated. The error_code
  // overloads turn filesystem errors into false.
  return p && std::filesystem::is_directory(Folder(), ec) && std::filesystem::is_regular_file(*p, ec);
}

std::optional<std::string> PersistHelper::ReadText(std::string_view name) {
  const auto file = CheckedFile(name);
  std::filesystem::create_directories(Folder());
  std::error_code ec;
  // Only a missing file becomes nullopt, and so the caller's default; a file that is there but
  // cannot be opened is an IOError.
  if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) throw IOError("Cannot read " + file.string() + ".");
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void PersistHelper::WriteText(std::string_view name, std::string_view text) {
  const auto file = CheckedFile(name);
  std::filesystem::create_directories(Folder());
  AtomicReplace(file, text);
}

nlohmann::ordered_json PersistHelper::Parse(std::string_view text) {
  const int32_t max_depth = PersistSettings::MaxJsonDepth.Get();
  // Depth is checked as the parser goes, so deep input never builds a deep tree.
  auto limit = [max_depth](int depth, nlohmann::ordered_json::parse_event_t, nlohmann::ordered_json&) {
    // The root array or object has depth 0, so with a limit of 64 the 65th nested array still
    // passes and the 66th opening bracket throws.
    if (depth > max_depth) throw SerializationError("JSON nested too deeply.");
    return true;
  };
  return nlohmann::ordered_json::parse(text.begin(), text.end(), limit);
}

}  // namespace Net
