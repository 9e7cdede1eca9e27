#pragma once
// SequencePoint and ScriptHelper: the source positions of RPC methods, read
// once from "sourceCodeTextPoint.json" ({ "Type.Method": { "FilePath": text,
// "StartLine": int } }). A missing file gives an empty table; a malformed one
// logs one error and gives an empty table too, so RPC logging never fails.

#include <climits>
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/core/dictionary.h"

namespace Net {

class SequencePoint {
 public:
  SequencePoint() = default;
  SequencePoint(std::optional<std::string> filePath, int32_t startLine)
      : FilePath(std::move(filePath)), StartLine(startLine) {}
  std::optional<std::string> FilePath;
  int32_t StartLine = 0;
  friend bool operator==(const SequencePoint&, const SequencePoint&) = default;
};

template <typename Json>
void to_json(Json& j, const SequencePoint& p) {
  j = Json::object();
  if (p.FilePath)
    j["FilePath"] = *p.FilePath;
  else
    j["FilePath"] = nullptr;
  j["StartLine"] = p.StartLine;
}
template <typename Json>
void from_json(const Json& j, SequencePoint& p) {
  p = SequencePoint();
  if (!j.is_object()) throw Json::other_error::create(501, "expected a JSON object", &j);
  if (auto it = j.find("FilePath"); it != j.end() && !it->is_null()) p.FilePath = it->template get<std::string>();
  if (auto it = j.find("StartLine"); it != j.end() && !it->is_null()) {
    // Checked: a number out of range or with a fraction is malformed.
    bool ok = false;
    if (it->is_number_unsigned()) {
      const uint64_t v = it->template get<uint64_t>();
      ok = v <= static_cast<uint64_t>(INT32_MAX);
      if (ok) p.StartLine = static_cast<int32_t>(v);
    } else if (it->is_number_integer()) {
      const int64_t v = it->template get<int64_t>();
      ok = v >= INT32_MIN && v <= INT32_MAX;
      if (ok) p.StartLine = static_cast<int32_t>(v);
    } else if (it->is_number_float()) {
      const double v = it->template get<double>();
      ok = v >= INT32_MIN && v <= INT32_MAX && static_cast<double>(static_cast<int32_t>(v)) == v;
      if (ok) p.StartLine = static_cast<int32_t>(v);
    }
    if (!ok) throw Json::other_error::create(501, "StartLine is not a 32-bit integer", &j);
  }
}

class ScriptHelper {
 public:
  static constexpr const char* kFileName = "sourceCodeTextPoint.json";
  // Loaded on first use (once, whichever thread comes first) and kept for the
  // life of the process. Read-only for callers.
  static Dictionary<std::string, SequencePoint> Cache();
};

}  // namespace Net
