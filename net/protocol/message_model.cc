/*
 * Converts boxed values to JSON text and back by walking their reflected types, and carries
 * message arguments in that form. Write follows the runtime type of the value, while Read follows
 * the type asked for. FromJsonText first lets Passes judge the type, then parses under a depth
 * limit, then reads. MessageModel's constructor stores each argument's type name beside its JSON
 * text, and GetPars looks the type up by that name to rebuild the argument. JSON that does not fit
 * its type raises SerializationError.
 */
#include "net/protocol/message_model.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "platform/core/errors.h"
#include "platform/reflection/registry.h"
#include "platform/text/parse.h"
#include "platform/text/utf.h"
#include "runtime/util/assembly_helper.h"
#include "serialize/depth_guard.h"
#include "serialize/serialize_settings.h"

namespace Net::Share {

namespace {

using Json = nlohmann::ordered_json;

// Being [[noreturn]], it can end functions such as CheckedInteger and ReadFloat without a return
// value after it.
[[noreturn]] void Misfit(const Type* t) {
  throw SerializationError("The JSON value does not fit the type " + t->FullName() + ".");
}

// ---- writing ----

Json Write(const Object& v);

// JSON has no literal for NaN or the infinities, and the library would dump them as null, so they
// become strings that ReadFloat turns back. A float arrives widened: 0.1f is written as
// 0.10000000149011612, and the cast on reading restores it.
Json WriteFloat(double d) {
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d > 0 ? "Infinity" : "-Infinity";
  return d;
}

Json WritePrimitive(const Object& v, TypeCode code) {
  switch (code) {
    case TypeCode::Boolean:
      return v.To<bool>();
    case TypeCode::Char:
      // A Char becomes a string of its single UTF-16 unit, and ReadPrimitive accepts only strings
      // of that size.
      return Utf16ToUtf8(std::u16string(1, v.To<char16_t>()));
    case TypeCode::SByte:
      return v.To<int8_t>();
    case TypeCode::Byte:
      return v.To<uint8_t>();
    case TypeCode::Int16:
      return v.To<int16_t>();
    case TypeCode::UInt16:
      return v.To<uint16_t>();
    case TypeCode::Int32:
      return v.To<int32_t>();
    case TypeCode::UInt32:
      return v.To<uint32_t>();
    case TypeCode::Int64:
      return v.To<int64_t>();
    case TypeCode::UInt64:
      return v.To<uint64_t>();
    case TypeCode::Single:
      return WriteFloat(v.To<float>());
    case TypeCode::Double:
      return WriteFloat(v.To<double>());
    default:
      return nullptr;
  }
}

// The enumeration's number, read from its storage by the underlying type.
int64_t EnumNumber(const Object& v, bool& isUnsigned) {
  const Type* u = v.GetType()->EnumUnderlyingType();
  const TypeCode code = u != nullptr ? u->Code() : TypeCode::Int32;
  const void* p = v.Raw();
  isUnsigned = false;
  // The argument only selects T. Exactly sizeof(T) bytes are copied, because a wider read would
  // run past the enumeration's storage.
  auto read = [p]<typename T>(T) {
    T x;
    std::memcpy(&x, p, sizeof(T));
    return static_cast<int64_t>(x);
  };
  switch (code) {
    case TypeCode::SByte:
      return read(int8_t{});
    case TypeCode::Byte:
      return read(uint8_t{});
    case TypeCode::Int16:
      return read(int16_t{});
    case TypeCode::UInt16:
      return read(uint16_t{});
    case TypeCode::UInt32:
      return read(uint32_t{});
    case TypeCode::Int64:
      return read(int64_t{});
    case TypeCode::UInt64:
      isUnsigned = true;
      return read(uint64_t{});
    default:
      return read(int32_t{});
  }
}

// Fields come first, then properties. A property with a field's name overwrites that field's
// value, since both use the same JSON key.
Json WriteMembers(const Object& v) {
  Serialize::DepthGuard depth;
  const Type* t = v.GetType();
  Json j = Json::object();
  for (const MemberInfo* f : t->GetFields(kPublicInstance)) j[f->Name()] = Write(f->GetValue(v));
  // An indexed property has no single value without an index, so it is passed over, as is one that
  // cannot be read.
  for (const MemberInfo* p : t->GetProperties(kPublicInstance))
    if (p->CanRead() && !p->IsIndexed()) j[p->Name()] = Write(p->GetValue(v));
  return j;
}

Json Write(const Object& v) {
  if (v.IsNull()) return nullptr;
  const Type* t = v.GetType();
  if (t == Registry::StringType()) return v.To<std::string>();
  // DBNull and a plain null look alike in the text; Read tells them apart by the target type.
  if (t == Registry::DBNullType()) return nullptr;
  if (t->IsEnum()) {
    bool isUnsigned = false;
    const int64_t n = EnumNumber(v, isUnsigned);
    // Without the cast back, a UInt64 enumeration value above 2^63 - 1 would be written as a
    // negative number.
    return isUnsigned ? Json(static_cast<uint64_t>(n)) : Json(n);
  }
  if (t->IsPrimitive()) return WritePrimitive(v, t->Code());
  switch (t->Collection()) {
    case CollectionKind::Array:
    case CollectionKind::List: {
      Serialize::DepthGuard depth;
      Json j = Json::array();
      const int32_t n = t->Count(v);
      for (int32_t i = 0; i < n; ++i) j.push_back(Write(t->GetItem(v, i)));
      return j;
    }
    case CollectionKind::Dictionary: {
      Serialize::DepthGuard depth;
      Json j = Json::object();
      // JSON member names are strings, so the key's text stands for it, and ReadKey parses it back
      // by key type.
      for (const auto& [key, value] : t->Pairs(v)) j[key.ToString()] = Write(value);
      return j;
    }
    case CollectionKind::None:
      break;
  }
  return WriteMembers(v);
}

// ---- reading ----

// Whether a value of the type may be read from outside text.
bool Passes(const Type* t) {
  if (t == nullptr) return false;
  if (t->IsPrimitive() || t->IsEnum() || t == Registry::StringType() || t == Registry::DBNullType()) return true;
  switch (t->Collection()) {
    case CollectionKind::Array:
    case CollectionKind::List:
      return Passes(t->ElementType() != nullptr ? t->ElementType()
                                                : (t->GenericArguments().empty() ? nullptr : t->GenericArguments()[0]));
    case CollectionKind::Dictionary: {
      const auto& args = t->GenericArguments();
      if (args.size() != 2) return false;
      const Type* k = args[0];
      // Floating-point keys are refused, as ReadKey parses numeric names as integers only.
      const bool keyOk = k == Registry::StringType() || k->IsEnum() ||
                         (k->IsPrimitive() && k->Code() != TypeCode::Single && k->Code() != TypeCode::Double);
      return keyOk && Passes(args[1]);
    }
    case CollectionKind::None:
      break;
  }
  return (t->Kind() == TypeKind::Class || t->Kind() == TypeKind::Struct) && t->IsWireConstructible() &&
         !t->IsAbstract();
}

Object Read(const Json& j, const Type* t);

// The unsigned test comes first because the library counts unsigned numbers as integers too, and
// those above 2^63 - 1 would not survive get<int64_t>. For a Byte, 300 exceeds 255 and is a
// misfit; so is 1.0, which the parser stores as floating point.
template <typename T>
T CheckedInteger(const Json& j, const Type* t) {
  if (j.is_number_unsigned()) {
    const uint64_t u = j.get<uint64_t>();
    if (u > static_cast<uint64_t>(std::numeric_limits<T>::max())) Misfit(t);
    return static_cast<T>(u);
  }
  if (j.is_number_integer()) {
    const int64_t s = j.get<int64_t>();
    if constexpr (std::is_unsigned_v<T>) {
      // The sign is tested before the cast, which would turn -1 into 2^64 - 1 and let it pass for
      // UInt64.
      if (s < 0 || static_cast<uint64_t>(s) > std::numeric_limits<T>::max()) Misfit(t);
    } else {
      if (s < std::numeric_limits<T>::min() || s > std::numeric_limits<T>::max()) Misfit(t);
    }
    return static_cast<T>(s);
  }
  Misfit(t);
}

template <typename T>
Object ReadInteger(const Json& j, const Type* t) {
  return Object::Box(CheckedInteger<T>(j, t));
}

// Whole numbers are accepted as well, so 3 reads as 3.0; of the strings, only the three that
// WriteFloat makes are.
double ReadFloat(const Json& j, const Type* t) {
  if (j.is_number()) return j.get<double>();
  if (j.is_string()) {
    const std::string& s = j.get_ref<const std::string&>();
    if (s == "NaN") return std::numeric_limits<double>::quiet_NaN();
    if (s == "Infinity") return std::numeric_limits<double>::infinity();
    if (s == "-Infinity") return -std::numeric_limits<double>::infinity();
  }
  Misfit(t);
}

Object ReadPrimitive(const Json& j, const Type* t) {
  switch (t->Code()) {
    case TypeCode::Boolean:
      if (!j.is_boolean()) Misfit(t);
      return Object::Box(j.get<bool>());
    case TypeCode::Char: {
      if (!j.is_string()) Misfit(t);
      const std::u16string u = Utf8ToUtf16(j.get_ref<const std::string&>());
      // An empty string is a misfit, and so is a character outside the basic plane, which takes
      // two UTF-16 units.
      if (u.size() != 1) Misfit(t);
      return Object::Box(u[0]);
    }
    case TypeCode::SByte:
      return ReadInteger<int8_t>(j, t);
    case TypeCode::Byte:
      return ReadInteger<uint8_t>(j, t);
    case TypeCode::Int16:
      return ReadInteger<int16_t>(j, t);
    case TypeCode::UInt16:
      return ReadInteger<uint16_t>(j, t);
    case TypeCode::Int32:
      return ReadInteger<int32_t>(j, t);
    case TypeCode::UInt32:
      return ReadInteger<uint32_t>(j, t);
    case TypeCode::Int64:
      return ReadInteger<int64_t>(j, t);
    case TypeCode::UInt64:
      return ReadInteger<uint64_t>(j, t);
    case TypeCode::Single:
      return Object::Box(static_cast<float>(ReadFloat(j, t)));
    case TypeCode::Double:
      return Object::Box(ReadFloat(j, t));
    default:
      Misfit(t);
  }
}

// A box of enumeration `t` holding the number in j, range-checked as its
// underlying type.
Object ReadEnum(const Json& j, const Type* t) {
  // A string must match a constant's name exactly; digits in a string are not taken as a number
  // here.
  if (j.is_string()) {
    for (const auto& [name, value] : t->Constants())
      if (name == j.get_ref<const std::string&>()) return value;
    Misfit(t);
  }
  // The default value serves as storage of the right type, whose bytes `put` then overwrites. The
  // number need not belong to a declared constant.
  Object o = t->DefaultValue();
  if (o.IsNull()) Misfit(t);
  const Type* u = t->EnumUnderlyingType();
  auto put = [&]<typename T>(T) {
    // The range check throws before any byte of the box is changed.
    const T v = CheckedInteger<T>(j, t);
    std::memcpy(o.Raw(), &v, sizeof(T));
  };
  switch (u != nullptr ? u->Code() : TypeCode::Int32) {
    case TypeCode::SByte:
      put(int8_t{});
      break;
    case TypeCode::Byte:
      put(uint8_t{});
      break;
    case TypeCode::Int16:
      put(int16_t{});
      break;
    case TypeCode::UInt16:
      put(uint16_t{});
      break;
    case TypeCode::UInt32:
      put(uint32_t{});
      break;
    case TypeCode::Int64:
      put(int64_t{});
      break;
    case TypeCode::UInt64:
      put(uint64_t{});
      break;
    default:
      put(int32_t{});
      break;
  }
  return o;
}

// A dictionary key from its JSON member name.
Object ReadKey(const std::string& text, const Type* k) {
  if (k == Registry::StringType()) return Object::Box(text);
  if (k->IsEnum()) {
    for (const auto& [name, value] : k->Constants())
      if (name == text) return value;
    int64_t n = 0;
    if (!TryParseValue(text, n)) Misfit(k);
    return ReadEnum(Json(n), k);
  }
  if (k->Code() == TypeCode::Boolean) {
    if (text == "True" || text == "true") return Object::Box(true);
    if (text == "False" || text == "false") return Object::Box(false);
    Misfit(k);
  }
  if (k->Code() == TypeCode::Char) return ReadPrimitive(Json(text), k);
  // UInt64 is parsed on its own because its upper half does not fit the int64_t used for the other
  // integer keys.
  if (k->Code() == TypeCode::UInt64) {
    uint64_t u = 0;
    if (!TryParseValue(text, u)) Misfit(k);
    return ReadPrimitive(Json(u), k);
  }
  int64_t n = 0;
  if (!TryParseValue(text, n)) Misfit(k);
  return ReadPrimitive(Json(n), k);
}

// When no instance can be created the result is a null Object, decided before the shape of the
// JSON is checked.
Object ReadMembers(const Json& j, const Type* t) {
  Object o = Registry::CreateFromWire(t, Registry::ObjectType());
  if (o.IsNull()) return {};
  if (!j.is_object()) Misfit(t);
  Serialize::DepthGuard depth;
  // A member that is absent from the JSON, or whose type Passes refuses, silently keeps the value
  // it was created with. JSON names that match no member are ignored.
  auto fill = [&](const MemberInfo* m) {
    const auto it = j.find(m->Name());
    if (it == j.end() || !Passes(m->MemberType())) return;
    m->SetValue(o, Read(*it, m->MemberType()));
  };
  for (const MemberInfo* f : t->GetFields(kPublicInstance))
    if (f->CanWrite()) fill(f);
  for (const MemberInfo* p : t->GetProperties(kPublicInstance))
    if (p->CanWrite() && !p->IsIndexed()) fill(p);
  return o;
}

// The type must have passed Passes, since the collection branches use the element and key types
// without checking them again.
Object Read(const Json& j, const Type* t) {
  // Comes before the null test; otherwise the null that Write makes of DBNull would read back as a
  // plain null.
  if (t == Registry::DBNullType()) return Object::Box(DBNull::Value());
  if (j.is_null()) return {};
  if (t == Registry::StringType()) {
    if (!j.is_string()) Misfit(t);
    return Object::Box(j.get<std::string>());
  }
  if (t->IsEnum()) return ReadEnum(j, t);
  if (t->IsPrimitive()) return ReadPrimitive(j, t);
  switch (t->Collection()) {
    case CollectionKind::Array:
    case CollectionKind::List: {
      if (!j.is_array()) Misfit(t);
      Serialize::DepthGuard depth;
      const Type* e = t->ElementType() != nullptr ? t->ElementType() : t->GenericArguments()[0];
      const int32_t n = static_cast<int32_t>(j.size());
      Object c = t->MakeCollection(n);
      for (int32_t i = 0; i < n; ++i) {
        Object item = Read(j[static_cast<size_t>(i)], e);
        // Arrays are filled by index, lists by appending in the same order.
        if (t->Collection() == CollectionKind::Array)
          t->SetItem(c, i, item);
        else
          t->AddItem(c, item);
      }
      return c;
    }
    case CollectionKind::Dictionary: {
      if (!j.is_object()) Misfit(t);
      Serialize::DepthGuard depth;
      const Type* k = t->GenericArguments()[0];
      const Type* v = t->GenericArguments()[1];
      Object c = t->MakeCollection(static_cast<int32_t>(j.size()));
      for (const auto& [name, value] : j.items()) t->AddPair(c, ReadKey(name, k), Read(value, v));
      return c;
    }
    case CollectionKind::None:
      break;
  }
  return ReadMembers(j, t);
}

// The limit works while the text is being parsed, so overly deep input stops before the tree is
// complete and before Read recurses into it. The callback returns true because false would drop
// the value.
Json Parse(std::string_view text) {
  const int32_t max = SerializeSettings::MaxDepth.Get();
  Json::parser_callback_t limit = [max](int depth, Json::parse_event_t, Json&) {
    if (depth > max) throw SerializationError("The JSON text is nested too deeply.");
    return true;
  };
  try {
    return Json::parse(text.begin(), text.end(), limit);
  } catch (const Json::exception& e) {
    throw SerializationError(std::string("The JSON text does not parse: ") + e.what());
  }
}

}  // namespace

std::string ToJsonText(const Object& value) {
  // Indent -1 gives a single line, and text beyond ASCII stays as UTF-8. With `replace`, invalid
  // UTF-8 turns into U+FFFD where the default handler would throw.
  return Write(value).dump(-1, ' ', false, Json::error_handler_t::replace);
}

Object FromJsonText(const Type* type, std::string_view json) {
  // A refused type yields a null Object without the text being parsed, so malformed JSON goes
  // unreported in that case.
  if (!Passes(type)) return {};
  try {
    return Read(Parse(json), type);
  } catch (const Json::exception& e) {
    throw SerializationError(std::string("The JSON value does not fit: ") + e.what());
  } catch (const InvalidCastError&) {
    // The message names the outermost type, not the member where the cast failed.
    Misfit(type);
  }
}

// Null or empty parameters both give a null array. Otherwise positions are kept: a null parameter,
// or one whose type FromJsonText refuses, leaves a null slot.
Net::Array<Object> MessageModelBase::GetPars() const {
  if (pars.IsNull() || pars.Length() == 0) return nullptr;
  Net::Array<Object> out(pars.Length());
  for (int32_t i = 0; i < pars.Length(); ++i) {
    const std::shared_ptr<Parameter>& p = pars[i];
    if (p == nullptr) continue;
    out[i] = FromJsonText(Helper::AssemblyHelper::GetType(p->typeName), p->jsonStr);
  }
  return out;
}

// Null args leave `pars` untouched. With arguments 5, null and "a", slots 0 and 2 are filled and
// slot 1 stays empty, so GetPars returns them in their places.
MessageModel::MessageModel(uint8_t cmd_, std::optional<std::string> func_, const Net::Array<Object>& args) {
  cmd = cmd_;
  func = std::move(func_);
  if (args.IsNull()) return;
  pars = Net::Array<std::shared_ptr<Parameter>>(args.Length());
  for (int32_t i = 0; i < args.Length(); ++i) {
    const Object& a = args[i];
    // A null argument has no runtime type whose name could be stored.
    if (a.IsNull()) continue;
    pars[i] = std::make_shared<Parameter>(a.GetType()->FullName(), ToJsonText(a));
  }
}

}  // namespace Net::Share
