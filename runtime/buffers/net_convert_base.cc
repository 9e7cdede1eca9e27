/*
 * Turns text into a boxed value chosen by a type's full name. Primitives are parsed directly,
 * while the engine's vector, quaternion, rectangle and color names go to a second method that
 * strips parentheses, splits at commas and parses each part. An unknown name or a wrong number of
 * parts gives a null Object, whereas text that does not parse throws. No state is kept here, but
 * boxing an engine value first makes sure the engine types are registered.
 */
#include "runtime/buffers/net_convert_base.h"

#include <string>
#include <vector>

#include "platform/engine/engine_types.h"
#include "platform/engine/value_types.h"
#include "platform/reflection/registry.h"
#include "platform/text/parse.h"
#include "platform/text/utf.h"
#include "platform/text/white_space.h"

namespace Net::Serialize {

namespace {

// Every occurrence of `what` removed.
std::string Without(std::string_view text, std::string_view what) {
  std::string out(text);
  // The search resumes at the cut, so a match that a removal creates across the cut stays. `what`
  // must not be empty: an empty match erases nothing and the loop would not end.
  for (size_t at = out.find(what); at != std::string::npos; at = out.find(what, at)) out.erase(at, what.size());
  return out;
}

template <typename T>
T Read(std::string_view part) {
  // Trimming lets parts keep the spaces around commas, as in "( 0.1 , 0.5 , 1 )".
  return Net::Parse<T>(Net::Trim(part));
}

// The caller has parsed the value before this runs, so bad text throws its parse error before a
// missing registration is noticed.
template <typename T>
Object BoxRegistered(const T& value) {
  Engine::EngineTypesModule();  // registers the engine value types once
  if (TypeOf<T>() == nullptr) throw NotSupportedError("The engine value types are not registered.");
  return Object::Box(value);
}

}  // namespace

Object NetConvertBase::StringToValue(const Type* type, std::string_view value) {
  if (type == nullptr) throw ArgumentNullError("type");
  return StringToValue(type->FullName(), value);
}

// Names match exactly, including case. Numbers and booleans are trimmed before parsing; Char and
// String take the text as it is, spaces included.
Object NetConvertBase::StringToValue(std::string_view type, std::string_view value) {
  if (type == "System.Boolean") return Object::Box(Read<bool>(value));
  if (type == "System.Byte") return Object::Box(Read<uint8_t>(value));
  if (type == "System.SByte") return Object::Box(Read<int8_t>(value));
  if (type == "System.Int16") return Object::Box(Read<int16_t>(value));
  if (type == "System.UInt16") return Object::Box(Read<uint16_t>(value));
  if (type == "System.Int32") return Object::Box(Read<int32_t>(value));
  if (type == "System.UInt32") return Object::Box(Read<uint32_t>(value));
  if (type == "System.Int64") return Object::Box(Read<int64_t>(value));
  if (type == "System.UInt64") return Object::Box(Read<uint64_t>(value));
  if (type == "System.Single") return Object::Box(Read<float>(value));
  if (type == "System.Double") return Object::Box(Read<double>(value));
  if (type == "System.Char") {
    std::u16string units = Utf8ToUtf16(value);
    // Counts UTF-16 units, so empty text fails, and so does a character outside the basic plane,
    // which takes two units.
    if (units.size() != 1) throw FormatError("String must be exactly one character long.");
    return Object::Box(units[0]);
  }
  if (type == "System.String") return Object::Box(std::string(value));
  if (type == "Engine.Vector2" || type == "Engine.Vector3" || type == "Engine.Vector4" || type == "Engine.Quaternion" ||
      type == "Engine.Rect" || type == "Engine.Color" || type == "Engine.Color32")
    return To_Vector234_Rect_Quaternion_Color(type, value);
  return {};
}

Object NetConvertBase::To_Vector234_Rect_Quaternion_Color(std::string_view type, std::string_view value) {
  // Only leading "(" and trailing ")" go. "RGBA(1, 0, 0, 1)" loses its last parenthesis but keeps
  // "RGBA(" in the first part, which the color cases remove.
  std::string_view text = Net::Trim(value);
  while (!text.empty() && text.front() == '(') text.remove_prefix(1);
  while (!text.empty() && text.back() == ')') text.remove_suffix(1);
  std::vector<std::string> parts;
  // Empty pieces are kept: "1,2," gives three parts, so it is null for a Vector2, and empty text
  // gives one part.
  for (size_t start = 0;;) {
    size_t comma = text.find(',', start);
    parts.emplace_back(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  const size_t n = parts.size();
  if (type == "Engine.Vector2" && n == 2)
    return BoxRegistered(Engine::Vector2(Read<float>(parts[0]), Read<float>(parts[1])));
  if (type == "Engine.Vector3" && n == 3)
    return BoxRegistered(Engine::Vector3(Read<float>(parts[0]), Read<float>(parts[1]), Read<float>(parts[2])));
  // Also catches a Vector2 or Vector3 with a wrong count; with exactly four parts those names pass
  // here and reach the null at the end.
  if (n != 4) return {};
  if (type == "Engine.Vector4")
    return BoxRegistered(
        Engine::Vector4(Read<float>(parts[0]), Read<float>(parts[1]), Read<float>(parts[2]), Read<float>(parts[3])));
  if (type == "Engine.Quaternion")
    return BoxRegistered(
        Engine::Quaternion(Read<float>(parts[0]), Read<float>(parts[1]), Read<float>(parts[2]), Read<float>(parts[3])));
  // Labels are optional and the order is fixed: "x:1.00" becomes "1.00", and a bare "1.00" reads
  // the same.
  if (type == "Engine.Rect")
    return BoxRegistered(Engine::Rect(Read<float>(Without(parts[0], "x:")), Read<float>(Without(parts[1], "y:")),
                                      Read<float>(Without(parts[2], "width:")),
                                      Read<float>(Without(parts[3], "height:"))));
  if (type == "Engine.Color")
    return BoxRegistered(Engine::Color(Read<float>(Without(parts[0], "RGBA(")), Read<float>(parts[1]),
                                       Read<float>(parts[2]), Read<float>(parts[3])));
  // Parts are read as bytes, so each must be a whole number from 0 to 255, unlike the float parts
  // of Color.
  if (type == "Engine.Color32")
    return BoxRegistered(Engine::Color32(Read<uint8_t>(Without(parts[0], "RGBA(")), Read<uint8_t>(parts[1]),
                                         Read<uint8_t>(parts[2]), Read<uint8_t>(parts[3])));
  return {};
}

}  // namespace Net::Serialize
