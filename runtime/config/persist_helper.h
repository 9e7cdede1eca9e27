#pragma once
// PersistHelper: JSON files in "/ProjectSettings/brnet/" under the writable
// data area. Files are read as nlohmann ordered_json (file order kept) and
// written compact through AtomicReplace. A name must stay inside the folder
// (ArgumentError otherwise). A file that does not parse, or does not fit the
// type, raises SerializationError.
//
// T converts through nlohmann's to_json/from_json; Net::Dictionary<std::string,
// V> converts here as a JSON object in entry order.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/core/dictionary.h"
#include "platform/core/errors.h"

namespace Net {

class PersistHelper {
 public:
  // BasePath + "/ProjectSettings/brnet/".
  static std::string GetPath();
  static std::string GetFilePath(std::string_view name);
  // The folder and the file exist; never creates the folder.
  static bool Exists(std::string_view name);

  // The file as a T: defaultValue when the file is missing or holds null.
  // Creates the folder when missing.
  template <typename T>
  static T Deserialize(std::string_view name, T defaultValue) {
    auto text = ReadText(name);
    if (!text) return defaultValue;
    return DeserializeText<T>(*text, std::move(defaultValue));
  }
  template <typename T>
  static T Deserialize(std::string_view name) {
    return Deserialize<T>(name, MakeDefault<T>());
  }
  // Writes obj as compact JSON, replacing the file. Creates the folder when missing.
  template <typename T>
  static void Serialize(const T& obj, std::string_view name) {
    nlohmann::ordered_json j = obj;
    WriteText(name, j.dump());
  }

  // The parse of one file's text (no file involved).
  template <typename T>
  static T DeserializeText(std::string_view text, T defaultValue) {
    try {
      nlohmann::ordered_json j = Parse(text);
      if (j.is_null()) return defaultValue;
      return j.get<T>();
    } catch (const nlohmann::json::exception& e) {
      throw SerializationError(e.what());
    }
  }

 private:
  template <typename T>
  static T MakeDefault() {
    if constexpr (requires { T::New(); })
      return T::New();
    else
      return T{};
  }
  // The file's whole text, or nothing when it is missing (the folder is made).
  static std::optional<std::string> ReadText(std::string_view name);
  static void WriteText(std::string_view name, std::string_view text);
  static nlohmann::ordered_json Parse(std::string_view text);
  static std::filesystem::path CheckedFile(std::string_view name);
};

}  // namespace Net

namespace nlohmann {
template <typename V>
struct adl_serializer<Net::Dictionary<std::string, V>> {
  template <typename Json>
  static void to_json(Json& j, const Net::Dictionary<std::string, V>& d) {
    if (d.IsNull()) {
      j = nullptr;
      return;
    }
    j = Json::object();
    for (auto kv : d) j[kv.first] = kv.second;
  }
  template <typename Json>
  static void from_json(const Json& j, Net::Dictionary<std::string, V>& d) {
    if (j.is_null()) {
      d = nullptr;
      return;
    }
    if (!j.is_object()) throw Json::other_error::create(501, "expected a JSON object", &j);
    d = Net::Dictionary<std::string, V>::New();
    for (auto it = j.begin(); it != j.end(); ++it) d.Set(it.key(), it.value().template get<V>());
  }
};
}  // namespace nlohmann
