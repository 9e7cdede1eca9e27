#pragma once
// Player preferences: typed values (text, 32-bit integer, float) under any
// UTF-8 key, kept in one JSON file. Every change rewrites the file by an
// atomic replace, so a process killed at any moment leaves the last
// complete state. A key read as another type than it holds gives the
// default. A damaged file gives one error line on the console and reads as
// empty. Engine thread only.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace Engine {

class Preferences {
 public:
  // Loads `path` when it exists; an empty path keeps everything in memory.
  explicit Preferences(std::string path);

  std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;
  void SetString(std::string_view key, std::string_view value);
  int32_t GetInt(std::string_view key, int32_t defaultValue = 0) const;
  void SetInt(std::string_view key, int32_t value);
  float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
  void SetFloat(std::string_view key, float value);
  bool HasKey(std::string_view key) const;
  void DeleteKey(std::string_view key);
  void DeleteAll();
  // Writes the file now (every change already did).
  void Save();

  const std::string& Path() const noexcept { return path_; }

 private:
  using Value = std::variant<std::string, int32_t, float>;
  void Load();
  void Write();

  std::string path_;
  std::map<std::string, Value, std::less<>> values_;
};

}  // namespace Engine
