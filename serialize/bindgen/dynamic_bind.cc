#include "serialize/bindgen/dynamic_bind.h"

#include <cstring>
#include <optional>
#include <typeindex>
#include <unordered_map>

#include "platform/core/errors.h"
#include "serialize/bindgen/bind_naming.h"
#include "serialize/bindgen/bind_support.h"
#include "serialize/bindgen/fast2_build_method.h"
#include "serialize/depth_guard.h"
#include "serialize/net_convert_fast2.h"

namespace Net::Serialize {

using Net::System::Segment;

namespace {

enum class Form : uint8_t { Type, Array, List };

// Fields of these C++ types are read and written in place, at their offset,
// with the same presence tests and forms as the boxed path.
enum class Slot : uint8_t {
  None,
  Bool,
  U8,
  I8,
  I16,
  U16,
  Char,
  I32,
  U32,
  F32,
  I64,
  U64,
  F64,
  String,
  OptString,
  Date,
  Dec
};

Slot SlotOf(const MemberInfo& mi, MemberRow row) {
  if (mi.FieldOffset() < 0 || row == MemberRow::Enum) return Slot::None;
  struct Row {
    std::type_index cpp;
    Slot slot;
  };
  static const Row rows[] = {
      {typeid(bool), Slot::Bool},          {typeid(uint8_t), Slot::U8},
      {typeid(int8_t), Slot::I8},          {typeid(int16_t), Slot::I16},
      {typeid(uint16_t), Slot::U16},       {typeid(char16_t), Slot::Char},
      {typeid(int32_t), Slot::I32},        {typeid(uint32_t), Slot::U32},
      {typeid(float), Slot::F32},          {typeid(int64_t), Slot::I64},
      {typeid(uint64_t), Slot::U64},       {typeid(double), Slot::F64},
      {typeid(std::string), Slot::String}, {typeid(std::optional<std::string>), Slot::OptString},
      {typeid(DateTime), Slot::Date},      {typeid(Decimal), Slot::Dec},
  };
  for (const Row& r : rows)
    if (r.cpp == mi.FieldCppType()) return r.slot;
  return Slot::None;
}

template <typename T>
T& At(void* self, int32_t offset) {
  return *reinterpret_cast<T*>(static_cast<char*>(self) + offset);
}

template <typename T>
bool PutNumber(Segment& s, void* self, int32_t offset) {
  const T v = At<T>(self, offset);
  if (v == 0) return false;
  s.Write(v);
  return true;
}

// Writes a field in place; false when it is absent.
bool PutSlot(Segment& s, Slot slot, void* self, int32_t o) {
  switch (slot) {
    case Slot::Bool:
      return PutNumber<bool>(s, self, o);
    case Slot::U8:
      return PutNumber<uint8_t>(s, self, o);
    case Slot::I8:
      return PutNumber<int8_t>(s, self, o);
    case Slot::I16:
      return PutNumber<int16_t>(s, self, o);
    case Slot::U16:
      return PutNumber<uint16_t>(s, self, o);
    case Slot::Char:
      return PutNumber<char16_t>(s, self, o);
    case Slot::I32:
      return PutNumber<int32_t>(s, self, o);
    case Slot::U32:
      return PutNumber<uint32_t>(s, self, o);
    case Slot::F32:
      return PutNumber<float>(s, self, o);
    case Slot::I64:
      return PutNumber<int64_t>(s, self, o);
    case Slot::U64:
      return PutNumber<uint64_t>(s, self, o);
    case Slot::F64:
      return PutNumber<double>(s, self, o);
    case Slot::String: {
      const auto& v = At<std::string>(self, o);
      if (v.empty()) return false;
      s.Write(std::string_view(v));
      return true;
    }
    case Slot::OptString: {
      const auto& v = At<std::optional<std::string>>(self, o);
      if (!v.has_value() || v->empty()) return false;
      s.Write(std::string_view(*v));
      return true;
    }
    case Slot::Date: {
      const auto v = At<DateTime>(self, o);
      if (v.Ticks() == 0) return false;
      s.Write(v);
      return true;
    }
    case Slot::Dec: {
      const auto& v = At<Decimal>(self, o);
      if (v == Decimal()) return false;
      s.Write(v);
      return true;
    }
    case Slot::None:
      break;
  }
  return false;
}

// Reads a field in place.
void GetSlot(Segment& s, Slot slot, void* self, int32_t o) {
  switch (slot) {
    case Slot::Bool:
      At<bool>(self, o) = s.ReadBoolean();
      return;
    case Slot::U8:
      At<uint8_t>(self, o) = s.ReadByte();
      return;
    case Slot::I8:
      At<int8_t>(self, o) = s.ReadSByte();
      return;
    case Slot::I16:
      At<int16_t>(self, o) = s.ReadInt16();
      return;
    case Slot::U16:
      At<uint16_t>(self, o) = s.ReadUInt16();
      return;
    case Slot::Char:
      At<char16_t>(self, o) = s.ReadChar();
      return;
    case Slot::I32:
      At<int32_t>(self, o) = s.ReadInt32();
      return;
    case Slot::U32:
      At<uint32_t>(self, o) = s.ReadUInt32();
      return;
    case Slot::F32:
      At<float>(self, o) = s.ReadSingle();
      return;
    case Slot::I64:
      At<int64_t>(self, o) = s.ReadInt64();
      return;
    case Slot::U64:
      At<uint64_t>(self, o) = s.ReadUInt64();
      return;
    case Slot::F64:
      At<double>(self, o) = s.ReadDouble();
      return;
    case Slot::String:
      At<std::string>(self, o) = s.ReadString();
      return;
    case Slot::OptString:
      At<std::optional<std::string>>(self, o) = s.ReadString();
      return;
    case Slot::Date:
      At<DateTime>(self, o) = s.ReadDateTime();
      return;
    case Slot::Dec:
      At<Decimal>(self, o) = s.ReadDecimal();
      return;
    case Slot::None:
      return;
  }
}

// Whether a type-coded boxed value is not 0 (false, empty, the zero date).
bool NumberPresent(const Object& v) {
  const void* p = v.Raw();
  switch (v.GetType()->Code()) {
    case TypeCode::Boolean:
    case TypeCode::SByte:
    case TypeCode::Byte:
      return *static_cast<const uint8_t*>(p) != 0;
    case TypeCode::Char:
    case TypeCode::Int16:
    case TypeCode::UInt16:
      return *static_cast<const uint16_t*>(p) != 0;
    case TypeCode::Int32:
    case TypeCode::UInt32:
      return *static_cast<const uint32_t*>(p) != 0;
    case TypeCode::Int64:
    case TypeCode::UInt64:
      return *static_cast<const uint64_t*>(p) != 0;
    case TypeCode::Single:
      return *static_cast<const float*>(p) != 0;
    case TypeCode::Double:
      return *static_cast<const double*>(p) != 0;
    case TypeCode::Decimal:
      return !(*static_cast<const Decimal*>(p) == Decimal());
    case TypeCode::DateTime:
      return static_cast<const DateTime*>(p)->Ticks() != 0;
    case TypeCode::String:
      return !static_cast<const std::string*>(p)->empty();
    default:
      return false;
  }
}

const Type* ListOfType(const Type* element) {
  const Type* def = Registry::FindType("System.Collections.Generic.List`1");
  const Type* args[] = {element};
  return def == nullptr ? nullptr : Registry::FindInstance(def, args);
}

}  // namespace

class DynamicBind final : public ISerialize<> {
 public:
  struct Member {
    const MemberInfo* info = nullptr;
    MemberRow row = MemberRow::Class;
    const Type* type = nullptr;
    const Type* item = nullptr;   // element, or the map's key
    const Type* value = nullptr;  // the map's value
    bool direct = true;           // declared by the bind's own type
    Slot slot = Slot::None;       // read and written in place (direct fields only)
    int32_t offset = -1;
    const DynamicBind* nested = nullptr;        // a structure held in place, with its bind
    Object zero;                                // a structure's default value
    std::vector<const MemberInfo*> components;  // a vector's fields
    const ISerialize<>* bind = nullptr;         // the member's (or the map value's) bind
  };

  DynamicBind(const Type* type, Form form, const Type* element) : type_(type), element_(element), form_(form) {}

  void WriteValue(const Object& value, Segment& stream) const override {
    if (value.IsNull()) detail::ThrowNullInstance();
    void* self = value.AddressAs(type_);
    if (self == nullptr) throw InvalidCastError("Specified cast is not valid.");
    if (form_ != Form::Type) return WriteElements(value, stream);
    WriteBody(value, self, stream);
  }

  Object ReadValue(Segment& stream) const override {
    if (form_ != Form::Type) return ReadElements(stream);
    Object value = type_->IsValueType() ? type_->DefaultValue() : ctor_->Invoke({});
    ReadBody(value, value.AddressAs(type_), stream);
    return value;
  }

 private:
  friend struct DynamicBinds;

  // The body of the value at `self` (`value` boxes it, or is null for a
  // structure held in place inside another value).
  void WriteBody(const Object& value, void* self, Segment& stream) const {
    std::optional<DepthGuard> depth;
    if (guard_) depth.emplace();
    const int32_t at = ReserveBitmap(stream, size_);
    uint8_t small[16] = {};
    std::vector<uint8_t> large(size_ > 16 ? size_ : 0);
    uint8_t* bits = size_ > 16 ? large.data() : small;
    for (size_t i = 0; i < members_.size(); ++i) {
      const Member& m = members_[i];
      bool present;
      if (m.slot != Slot::None) {
        present = PutSlot(stream, m.slot, self, m.offset);
      } else if (m.nested != nullptr) {
        void* field = static_cast<char*>(self) + m.offset;
        present = !m.type->Ops().equals(*m.type, field, m.zero.Raw());
        if (present) m.nested->WriteBody(Object(), field, stream);
      } else {
        const Object v = m.direct ? m.info->GetAt(self) : m.info->GetValue(value);
        present = Present(m, v);
        if (present) Write(m, v, stream);
      }
      if (present) NetConvertBase::SetBit(bits[i / 8], static_cast<int32_t>(i % 8 + 1), true);
    }
    for (int32_t i = 0; i < size_; ++i) StoreBitmap(stream, at + i, bits[i]);
  }

  // Reads a body into the default value at `self`.
  void ReadBody(const Object& value, void* self, Segment& stream) const {
    std::optional<DepthGuard> depth;
    if (guard_) depth.emplace();
    uint8_t small[16];
    std::vector<uint8_t> large(size_ > 16 ? size_ : 0);
    uint8_t* bits = size_ > 16 ? large.data() : small;
    for (int32_t i = 0; i < size_; ++i) bits[i] = stream.ReadByte();
    for (size_t i = 0; i < members_.size(); ++i) {
      if (!NetConvertBase::GetBit(bits[i / 8], static_cast<uint8_t>(i % 8 + 1))) continue;
      const Member& m = members_[i];
      if (m.slot != Slot::None) {
        GetSlot(stream, m.slot, self, m.offset);
      } else if (m.nested != nullptr) {
        m.nested->ReadBody(Object(), static_cast<char*>(self) + m.offset, stream);
      } else if (m.direct) {
        m.info->SetAt(self, Read(m, stream));
      } else {
        m.info->SetValue(value, Read(m, stream));
      }
    }
  }

  static bool Present(const Member& m, const Object& v) {
    switch (m.row) {
      case MemberRow::Bool:
      case MemberRow::DateTime:
      case MemberRow::Enum:
      case MemberRow::Number:
        return NumberPresent(v);
      case MemberRow::String:
        return !v.IsNull() && NumberPresent(v);
      case MemberRow::Vector:
        for (const MemberInfo* c : m.components)
          if (NumberPresent(c->GetAt(v.Raw()))) return true;
        return false;
      case MemberRow::Struct:
        return !v.Equals(m.zero);
      default:
        return !v.IsNull();
    }
  }

  static void Write(const Member& m, const Object& v, Segment& stream) {
    switch (m.row) {
      case MemberRow::Bool:
      case MemberRow::DateTime:
      case MemberRow::String:
      case MemberRow::Enum:
      case MemberRow::Number:
        return stream.WriteValue(v);
      case MemberRow::ValueArray:
      case MemberRow::EnumArray:
        return stream.WriteArray(v);
      case MemberRow::ValueList:
      case MemberRow::EnumList:
        return stream.WriteList(v);
      case MemberRow::Map: {
        const auto pairs = m.type->Pairs(v);
        stream.Write(static_cast<uint32_t>(pairs.size()));
        for (const auto& [key, item] : pairs) {
          stream.WriteValue(key);
          m.bind->WriteValue(item, stream);
        }
        return;
      }
      default:
        return m.bind->WriteValue(v, stream);
    }
  }

  static Object Read(const Member& m, Segment& stream) {
    switch (m.row) {
      case MemberRow::Bool:
        return Object::Box(stream.ReadBoolean());
      case MemberRow::DateTime:
      case MemberRow::String:
      case MemberRow::Number:
        return stream.ReadValue(m.type);
      case MemberRow::Enum:
        return stream.ReadEnum(m.type);
      case MemberRow::ValueArray:
        return stream.ReadArray(m.item);
      case MemberRow::ValueList:
      case MemberRow::EnumList:
        BindGen::CheckCount(stream);
        return stream.ReadList(m.item);
      case MemberRow::EnumArray: {
        const int32_t n = ReadCount(stream);
        Object a = m.type->MakeCollection(n);
        for (int32_t i = 0; i < n; ++i) m.type->SetItem(a, i, stream.ReadEnum(m.item));
        return a;
      }
      case MemberRow::Map: {
        const int32_t n = ReadCount(stream);
        Object map = m.type->MakeCollection(n);
        for (int32_t i = 0; i < n; ++i) {
          Object key = stream.ReadValue(m.item);
          m.type->AddPair(map, key, m.bind->ReadValue(stream));
        }
        return map;
      }
      default:
        return m.bind->ReadValue(stream);
    }
  }

  void WriteElements(const Object& value, Segment& stream) const {
    const int32_t n = type_->Count(value);
    stream.Write(n);
    for (int32_t i = 0; i < n; ++i) element_bind_->WriteValue(type_->GetItem(value, i), stream);
  }

  Object ReadElements(Segment& stream) const {
    const int32_t n = ReadCount(stream);
    Object out = type_->MakeCollection(n);
    for (int32_t i = 0; i < n; ++i) {
      Object item = element_bind_->ReadValue(stream);
      if (form_ == Form::Array)
        type_->SetItem(out, i, item);
      else
        type_->AddItem(out, item);
    }
    return out;
  }

  const Type* type_;
  const Type* element_;
  Form form_;
  bool guard_ = false;
  int32_t size_ = 1;
  const ConstructorInfo* ctor_ = nullptr;
  std::vector<Member> members_;
  const ISerialize<>* element_bind_ = nullptr;
  std::vector<std::shared_ptr<ISerialize<>>> owned_;  // binds made from BindTypes factories
};

std::shared_ptr<ISerialize<>> DynamicBinds::Find(const Type* type) const {
  for (const Entry& e : binds)
    if (e.type == type) return e.bind;
  return nullptr;
}

DynamicBinds DynamicBinds::Make(std::span<const Type* const> types) {
  using namespace BindNaming;
  DynamicBinds out;
  // Pass 1: three binds per type.
  for (const Type* t : types) {
    if (t == nullptr) throw ArgumentNullError("type");
    if (out.Find(t) != nullptr) continue;
    const bool kind = t->Kind() == TypeKind::Class || t->Kind() == TypeKind::Struct;
    if (!kind || t->IsAbstract() || t->IsGenericType()) {
      out.problems.push_back(t->FullName() + ": not a class or structure that a bind can make");
      continue;
    }
    if (!t->IsValueType() && t->DefaultConstructor() == nullptr) {
      out.problems.push_back(t->FullName() + ": no constructor without arguments");
      continue;
    }
    const Type* array = Registry::FindType(t->FullName() + "[]");
    const Type* list = ListOfType(t);
    if (array == nullptr || list == nullptr) {
      out.problems.push_back(t->FullName() + ": its array or list type is not registered");
      continue;
    }
    const std::string name = TypeName(t);
    const auto add = [&](const Type* type, std::string bindName, Form form, const Type* element) {
      auto bind = std::make_shared<DynamicBind>(type, form, element);
      DynamicBind* impl = bind.get();
      out.binds.push_back({type, std::move(bindName), std::move(bind), impl});
    };
    add(t, name + "Bind", Form::Type, nullptr);
    add(array, name + "ArrayBind", Form::Array, t);
    add(list, name + "GenericBind", Form::List, t);
  }
  // Pass 2: members and member binds.
  const auto& registered = NetConvertFast2::Types2();
  const auto& bindTypes = NetConvertFast2::BindTypes();
  for (Entry& e : out.binds) {
    DynamicBind& b = *e.impl;
    const auto resolve = [&](const Type* type, const std::string& who) -> const ISerialize<>* {
      if (auto own = out.Find(type)) return own.get();
      TypeBind tb;
      if (registered.TryGetValue(type, tb) && tb.bind != nullptr) return tb.bind;
      BindTypeEntry entry;
      if (bindTypes.TryGetValue(type, entry) && entry.factory) {
        b.owned_.push_back(entry.factory());
        return b.owned_.back().get();
      }
      out.problems.push_back(who + ": no bind for " + type->FullName());
      return nullptr;
    };
    if (b.form_ != Form::Type) {
      b.element_bind_ = out.Find(b.element_).get();
      continue;
    }
    b.guard_ = Fast2BuildMethod::CanHoldItself(b.type_);
    b.ctor_ = b.type_->DefaultConstructor();
    for (const Fast2BuildMethod::Member& fm : Fast2BuildMethod::GetMembers(b.type_, true, true, {})) {
      DynamicBind::Member m;
      m.info = fm.Info;
      m.row = fm.Row;
      m.type = fm.Type;
      m.item = fm.ItemType;
      m.value = fm.ItemType1;
      m.direct = fm.Info->DeclaringType() == b.type_;
      if (m.direct) {
        m.slot = SlotOf(*fm.Info, fm.Row);
        m.offset = m.slot == Slot::None ? -1 : fm.Info->FieldOffset();
      }
      const std::string who = b.type_->FullName() + "." + fm.Name;
      switch (m.row) {
        case MemberRow::EnumArray:
        case MemberRow::EnumList:
          if (m.item->Code() != TypeCode::Int32 && m.item->Code() != TypeCode::UInt32)
            out.problems.push_back(who + ": an enumeration collection over " +
                                   m.item->EnumUnderlyingType()->FullName());
          break;
        case MemberRow::Collection:
          out.problems.push_back(who + ": the registry cannot walk " + m.type->FullName());
          break;
        case MemberRow::Map:
          if (IsMyDictionary(m.type))
            out.problems.push_back(who + ": the registry cannot walk " + m.type->FullName());
          else
            m.bind = resolve(m.value, who);
          break;
        case MemberRow::Vector:
          m.components = m.type->GetFields(kPublicInstance);
          m.bind = resolve(m.type, who);
          break;
        case MemberRow::Struct: {
          m.zero = m.type->DefaultValue();
          m.bind = resolve(m.type, who);
          // A structure of this call without a base, held by value: in place.
          const Entry* own = nullptr;
          for (const Entry& x : out.binds)
            if (x.type == m.type) own = &x;
          if (own != nullptr && m.direct && fm.Info->FieldOffset() >= 0 && m.type->BaseType() == nullptr &&
              fm.Info->FieldCppType() == m.type->CppType()) {
            m.nested = own->impl;
            m.offset = fm.Info->FieldOffset();
          }
          break;
        }
        case MemberRow::ObjectArray:
        case MemberRow::ObjectList:
        case MemberRow::Class:
          m.bind = resolve(m.type, who);
          break;
        default:
          break;
      }
      b.members_.push_back(std::move(m));
    }
    b.size_ = (static_cast<int32_t>(b.members_.size()) - 1) / 8 + 1;
  }
  return out;
}

}  // namespace Net::Serialize
