#pragma once
// JSON of the launcher's records, over nlohmann's ordered_json. Records give
// `to_json`/`from_json`; their to_json writes members through
// JsonHelper::Put, which leaves out names that the running ToJson call's
// JsonPropertyContractResolver excludes (map keys are never excluded).
// Written text is indented by two spaces, ill-formed UTF-8 replaced; dates
// are "yyyy-MM-dd HH:mm:ss". Parsing refuses nesting deeper than
// Data.MaxJsonDepth; every fault of a text is a FormatError.

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/errors.h"
#include "platform/data/data_table.h"
#include "platform/time/date_time.h"

namespace nlohmann {
template <>
struct adl_serializer<Net::DateTime> {
  static void to_json(ordered_json& j, const Net::DateTime& d) { j = d.ToString("yyyy-MM-dd HH:mm:ss"); }
  static void to_json(json& j, const Net::DateTime& d) { j = d.ToString("yyyy-MM-dd HH:mm:ss"); }
  template <typename J>
  static void from_json(const J& j, Net::DateTime& d);
};
}  // namespace nlohmann

// Leaves out the members whose names are in the list (exact match).
class JsonPropertyContractResolver {
 public:
  explicit JsonPropertyContractResolver(std::vector<std::string> listExclude) : _listExclude(std::move(listExclude)) {}
  bool Includes(std::string_view name) const;
  // The given member names without the excluded ones.
  std::vector<std::string> CreateProperties(const std::vector<std::string>& properties) const;
  // The resolver of the ToJson call running on this thread, or null.
  static const JsonPropertyContractResolver* Current() noexcept;

 private:
  friend class JsonHelper;
  std::vector<std::string> _listExclude;
};

class JsonHelper {
 public:
  using Json = nlohmann::ordered_json;

  template <typename T>
  static std::string ToJson(const T& value, const std::vector<std::string>& exclude = {}) {
    Scope scope(exclude);
    Json j = value;
    return Dump(j);
  }
  // Indented text of a JSON value, ill-formed UTF-8 replaced.
  static std::string Dump(const Json& j);

  // For to_json functions: writes the member unless it is excluded.
  template <typename V>
  static void Put(Json& j, std::string_view name, const V& value) {
    auto* r = JsonPropertyContractResolver::Current();
    if (r == nullptr || r->Includes(name)) j[std::string(name)] = value;
  }

  // Parses a whole text (FormatError when malformed or too deep).
  static Json Parse(std::string_view text);

  // None for an absent (empty or blank) text.
  template <typename T>
  static std::optional<T> ToObject(std::string_view text) {
    if (IsBlank(text)) return std::nullopt;
    Json j = Parse(text);
    if (j.is_null()) return std::nullopt;
    try {
      return j.get<T>();
    } catch (const nlohmann::json::exception& e) {
      throw Net::FormatError(e.what());
    }
  }
  template <typename T>
  static std::optional<std::vector<T>> ToList(std::string_view text) {
    return ToObject<std::vector<T>>(text);
  }
  // The text read into a data table; null for an absent text.
  static std::shared_ptr<Net::DataTable> ToTable(std::string_view text);

  // Steps into the member of each non-empty name in turn; a string's value,
  // a scalar's text, or the indented JSON of an object or array; the empty
  // text when a member is missing.
  static std::string JsonCutApart(std::string_view text, std::span<const std::string> names);
  static std::string JsonCutApart(std::string_view text, std::initializer_list<std::string> names) {
    return JsonCutApart(text, std::span<const std::string>(names.begin(), names.size()));
  }
  template <typename T>
  static std::optional<T> JsonCutApart(std::string_view text, std::span<const std::string> names) {
    return ToObject<T>(JsonCutApart(text, names));
  }

  static bool IsBlank(std::string_view text) noexcept;

 private:
  class Scope {
   public:
    explicit Scope(const std::vector<std::string>& exclude);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    JsonPropertyContractResolver resolver_;
    const JsonPropertyContractResolver* previous_;
  };
};

template <typename J>
void nlohmann::adl_serializer<Net::DateTime>::from_json(const J& j, Net::DateTime& d) {
  if (!Net::TryParseValue(j.template get<std::string>(), d))
    throw Net::FormatError("String was not recognized as a valid DateTime.");
}
