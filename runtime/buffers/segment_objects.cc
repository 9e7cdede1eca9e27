// The forms of the collection codec chosen at run time, by registered type,
// type code or the run-time type of a boxed value.
#include <type_traits>

#include "platform/reflection/registry.h"
#include "runtime/buffers/segment.h"

namespace Net::System {

namespace {

// Carries a type as an ordinary value, so that a generic lambda can get it back with
// decltype(tag)::type. It works for void too, which could not be passed as a value itself.
template <typename T>
struct Tag {
  using type = T;
};

// Calls f(Tag<T>{}) for the element type of a type code (TimeSpan for
// TypeCode::Object), f(Tag<void>{}) for a code outside the codec.
template <typename F>
decltype(auto) ByCode(TypeCode code, F&& f) {
  // One return type is deduced from all the branches, so f must return the same type for each tag;
  // that is why the lambdas that box their result spell out -> Object. f is also compiled for each
  // tag, void included, and has to sort out unfit types with if constexpr.
  switch (code) {
    case TypeCode::Boolean:
      return f(Tag<bool>{});
    case TypeCode::Char:
      return f(Tag<char16_t>{});
    case TypeCode::SByte:
      return f(Tag<int8_t>{});
    case TypeCode::Byte:
      return f(Tag<uint8_t>{});
    case TypeCode::Int16:
      return f(Tag<int16_t>{});
    case TypeCode::UInt16:
      return f(Tag<uint16_t>{});
    case TypeCode::Int32:
      return f(Tag<int32_t>{});
    case TypeCode::UInt32:
      return f(Tag<uint32_t>{});
    case TypeCode::Int64:
      return f(Tag<int64_t>{});
    case TypeCode::UInt64:
      return f(Tag<uint64_t>{});
    case TypeCode::Single:
      return f(Tag<float>{});
    case TypeCode::Double:
      return f(Tag<double>{});
    case TypeCode::Decimal:
      return f(Tag<Decimal>{});
    case TypeCode::DateTime:
      return f(Tag<DateTime>{});
    case TypeCode::String:
      return f(Tag<std::string>{});
    case TypeCode::Object:
      return f(Tag<TimeSpan>{});
    default:
      return f(Tag<void>{});
  }
}

bool IsTimeSpan(const Type* t) { return t != nullptr && t == TypeOf<TimeSpan>(); }

// The element's code for the array forms: an enumeration's underlying code,
// TypeCode::Object for a time span, TypeCode::Empty outside the codec.
TypeCode ArrayElementCode(const Type* element) {
  if (element == nullptr) return TypeCode::Empty;
  if (IsTimeSpan(element)) return TypeCode::Object;
  TypeCode c = element->Code();
  bool known = ByCode(c, [](auto tag) { return !std::is_void_v<typename decltype(tag)::type>; });
  // ByCode maps TypeCode::Object to a time span, so another type with that code would look known
  // here. The real time span has already returned above, and the rest are turned away.
  return known && c != TypeCode::Object ? c : TypeCode::Empty;
}

// The element's code when the element type itself is of the primitive set.
TypeCode ExactElementCode(const Type* element) {
  // Enumerations have to be stopped here, because ArrayElementCode would accept them through their
  // underlying code.
  if (element == nullptr || element->IsEnum()) return TypeCode::Empty;
  return ArrayElementCode(element);
}

// The collection type of `kind` that `t` is or derives from.
const Type* CollectionBase(const Type* t, CollectionKind kind) {
  // Walks from the type itself up through its bases, so the nearest match wins and a class derived
  // from a list is handled as that list.
  for (; t != nullptr; t = t->BaseType())
    if (t->Collection() == kind) return t;
  return nullptr;
}

// A box of enumeration `type` holding the underlying number `v`.
Object EnumBox(const Type* type, uint64_t v) {
  // The default box already has the right run-time type; only its payload is overwritten below.
  Object o = type->DefaultValue();
  if (o.IsNull()) throw NotSupportedError("The enumeration " + type->FullName() + " cannot be made.");
  const Type* u = type->EnumUnderlyingType();
  ByCode(u != nullptr ? u->Code() : TypeCode::Int32, [&](auto tag) {
    using T = typename decltype(tag)::type;
    if constexpr (std::is_integral_v<T>) {
      // Narrowing first makes the copy exactly as wide as the underlying type, whatever the byte
      // order. For example, 0xFFFFFFFF over a signed byte becomes -1 and one byte is copied.
      T narrowed = static_cast<T>(v);
      std::memcpy(o.Raw(), &narrowed, sizeof(T));
    }
  });
  return o;
}

// Gives null when the generic list definition is not registered; ReadList turns a null result into
// NotSupportedError.
const Type* ListTypeOf(const Type* element) {
  const Type* def = Registry::FindType("System.Collections.Generic.List`1");
  if (def == nullptr) return nullptr;
  const Type* args[] = {element};
  return Registry::FindInstance(def, args);
}

}  // namespace

// Applies the typed count check for an element type known only by its code. A code outside the
// codec passes through unchecked, so callers rule it out beforehand.
void Segment::CheckBoxedCount(TypeCode code, int64_t n) const {
  ByCode(code, [&](auto tag) {
    using T = typename decltype(tag)::type;
    if constexpr (!std::is_void_v<T>) CheckElementCount<T>(n);
  });
}

// Unboxes the value and picks the typed Write for the code, so boxed and typed writes give the
// same bytes. enumHash matters only for the integer codes, where it writes the enumeration hash
// instead of the number.
void Segment::WriteBoxed(const Object& v, TypeCode code, bool enumHash) {
  ByCode(code, [&](auto tag) {
    using T = typename decltype(tag)::type;
    if constexpr (std::is_void_v<T>) {
      ThrowNotSerializable(v.ToString());
    } else if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char16_t>) {
      T x = v.To<T>();
      if (enumHash) {
        // A local enumeration over the same integer type stands in for the real one, which is
        // known only at run time, so the typed hash helper can be used. A 64-bit 0x100000002
        // hashes to 2 ^ 1 = 3.
        enum class Wire : T {};
        Write(detail::EnumHashCode(static_cast<Wire>(x)));
      } else {
        Write(x);
      }
    } else if constexpr (std::is_same_v<T, std::string>) {
      // A null string goes out as an empty one, so a null element does not stop a collection.
      Write(v.IsNull() ? std::string() : v.To<std::string>());
    } else {
      Write(v.To<T>());
    }
  });
}

// Writes the count and then the elements. holder is the array or list type found on the value's
// base chain, which need not be the value's own type.
void Segment::WriteBoxedElements(const Object& collection, const Type* holder, TypeCode code, bool enumHash) {
  const int32_t n = holder->Count(collection);
  const Cursor mark = cursor();
  try {
    Write(static_cast<uint32_t>(n));
    for (int32_t i = 0; i < n; ++i) WriteBoxed(holder->GetItem(collection, i), code, enumHash);
  } catch (...) {
    // A failure at a later element, such as a full buffer, puts the cursor back before the count,
    // so the position never covers half a collection.
    rewind(mark);
    throw;
  }
}

void Segment::WriteValue(const Object& value) {
  if (value.IsNull()) ThrowNotSerializable({});
  const Type* t = value.GetType();
  if (IsTimeSpan(t)) ThrowNotSerializable(value.ToString());
  TypeCode code = ArrayElementCode(t);
  if (code == TypeCode::Empty || code == TypeCode::Object) ThrowNotSerializable(value.ToString());
  // A single enumeration value is written by its hash code, as the typed Write does.
  WriteBoxed(value, code, t->IsEnum());
}

void Segment::WriteArray(const Object& value) {
  if (value.IsNull()) ThrowNotSerializable({});
  const Type* t = value.GetType();
  TypeCode code = t->Collection() == CollectionKind::Array ? ArrayElementCode(t->ElementType()) : TypeCode::Empty;
  if (code == TypeCode::Empty) ThrowNotSerializable(value.ToString());
  // Enumeration elements go out as their underlying numbers here, whereas WriteList writes their
  // hash codes; a byte enumeration array {1, 2} gives the same bytes as a byte array {1, 2}.
  WriteBoxedElements(value, t, code, false);
}

void Segment::WriteList(const Object& value) {
  // A null list raises a null reference error, unlike a null given to WriteArray or WriteValue,
  // which is reported as not serializable.
  if (value.IsNull()) ThrowNullReference();
  const Type* list = CollectionBase(value.GetType(), CollectionKind::List);
  const Type* element = list != nullptr ? list->ElementType() : nullptr;
  if (TypeCode code = ExactElementCode(element); code != TypeCode::Empty) {
    WriteBoxedElements(value, list, code, false);
  } else if (element != nullptr && element->IsEnum()) {
    WriteBoxedElements(value, list, ArrayElementCode(element), true);
  } else {
    ThrowNotSerializable(value.ToString());
  }
}

// Writes nothing at all, not even a count, for null, for a value that is no array or list, and for
// elements outside the primitive set, enumerations included. A reader that expects a collection
// would then take the following bytes for it.
void Segment::WriteGeneric(const Object& value) {
  if (value.IsNull()) return;
  const Type* holder = CollectionBase(value.GetType(), CollectionKind::Array);
  if (holder == nullptr) holder = CollectionBase(value.GetType(), CollectionKind::List);
  if (holder == nullptr) return;
  TypeCode code = ExactElementCode(holder->ElementType());
  if (code == TypeCode::Empty) return;
  WriteBoxedElements(value, holder, code, false);
}

Object Segment::ReadArray(TypeCode type) {
  if (type == TypeCode::Object) ThrowNotBaseType();  // no code reads a time span
  return ByCode(type, [&](auto tag) -> Object {
    using T = typename decltype(tag)::type;
    if constexpr (std::is_void_v<T>) {
      ThrowNotBaseType();
    } else {
      return Object::Box(ReadArrayOf<T>());
    }
  });
}

Object Segment::ReadArray(const Type* type) {
  if (type == nullptr) throw ArgumentNullError("type");
  // Only the code is passed on, so an enumeration type yields an array of its underlying numbers,
  // not of enumeration values.
  return ReadArray(type->Code());
}

Object Segment::ReadList(const Type* type) {
  if (type == nullptr) throw ArgumentNullError("type");
  if (type->IsEnum()) {
    // Lists of enumerations are written as hash codes: only those over int
    // and uint come back as their values.
    TypeCode code = type->Code();
    if (code != TypeCode::Int32 && code != TypeCode::UInt32) ThrowNotBaseType();
    // The list type is looked up before the cursor moves, so an unregistered one raises with
    // nothing read.
    const Type* listType = ListTypeOf(type);
    if (listType == nullptr) throw NotSupportedError("No list of " + type->FullName() + " is registered.");
    const Cursor mark = cursor();
    try {
      // The hash codes are 32-bit numbers on the wire; EnumBox then narrows each to the underlying
      // type, so 0xFFFFFFFF over int becomes -1.
      Net::Array<uint32_t> numbers = ReadArrayOf<uint32_t>();
      Object list = listType->MakeCollection(numbers.Length());
      for (uint32_t v : numbers) listType->AddItem(list, EnumBox(type, v));
      return list;
    } catch (...) {
      // The numbers are already consumed if making the list or adding to it fails, so the position
      // has to be restored here.
      rewind(mark);
      throw;
    }
  }
  // Without this, ByCode would read any type whose code is Object as time spans.
  if (type->Code() == TypeCode::Object) ThrowNotBaseType();
  return ByCode(type->Code(), [&](auto tag) -> Object {
    using T = typename decltype(tag)::type;
    if constexpr (std::is_void_v<T>) {
      ThrowNotBaseType();
    } else {
      Net::Array<T> a = ReadArrayOf<T>();
      auto list = Net::List<T>::New(a.Length());
      list.AddRange(a);
      return Object::Box(list);
    }
  });
}

Object Segment::ReadGeneric(const Type* type) {
  if (type == nullptr) throw ArgumentNullError("type");
  const Cursor mark = cursor();
  try {
    // A count of 0x80000000 or more turns negative here and is treated as empty further down.
    auto n = static_cast<int32_t>(ReadUInt32());
    Object out;
    if (type->DefaultConstructor() != nullptr || type->Collection() != CollectionKind::List)
      out = type->CreateInstance();
    else
      out = type->MakeCollection(0);
    // A list is looked for before an array, the reverse of WriteGeneric.
    const Type* holder = CollectionBase(type, CollectionKind::List);
    if (holder == nullptr) holder = CollectionBase(type, CollectionKind::Array);
    if (holder == nullptr) throw InvalidCastError("Specified cast is not valid.");
    TypeCode code = ExactElementCode(holder->ElementType());
    // This comes before the test for an empty count, so an unsupported element type raises even
    // when there is nothing to read.
    if (code == TypeCode::Empty) ThrowNotPrimitiveCollection();
    if (n <= 0) return out;
    // Has to run before the loop, so that a huge count in a short buffer fails before elements are
    // added one by one.
    CheckBoxedCount(code, n);
    ByCode(code, [&](auto tag) {
      using T = typename decltype(tag)::type;
      if constexpr (!std::is_void_v<T>) {
        for (int32_t i = 0; i < n; ++i) holder->AddItem(out, Object::Box(ReadElement<T>()));
      }
    });
    return out;
  } catch (...) {
    rewind(mark);
    throw;
  }
}

Object Segment::ReadValue(TypeCode type) {
  // Object and codes outside the codec give a null object and leave the position alone, where
  // ReadArray raises for them.
  if (type == TypeCode::Object) return {};
  return ByCode(type, [&](auto tag) -> Object {
    using T = typename decltype(tag)::type;
    if constexpr (std::is_void_v<T>) {
      return {};
    } else {
      return Object::Box(ReadElement<T>());
    }
  });
}

Object Segment::ReadValue(const Type* type) {
  if (type == nullptr) throw ArgumentNullError("type");
  return ReadValue(type->Code());
}

Object Segment::ReadEnum(const Type* type) {
  if (type == nullptr) throw ArgumentNullError("enumType");
  if (!type->IsEnum()) throw ArgumentError("Type provided must be an Enum.", "enumType");
  EnumBox(type, 0);  // raises before anything is read when no value can be made
  uint32_t v = ReadUInt32();
  // The number on the wire is the 32-bit hash. Over int it is the value itself, while a 64-bit
  // 0x100000002 comes back as 3.
  return EnumBox(type, v);
}

}  // namespace Net::System
