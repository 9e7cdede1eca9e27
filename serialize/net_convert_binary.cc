/*
 * Turns reflected objects into compact bytes and back, driven by a table that gives each
 * registered type a 16-bit index and by a member list per type. A call takes one snapshot of the
 * tables, puts it in a Ctx with its two flags and enters the walker, where WriteBody and
 * ReadBodyInto recurse over the members behind a bitmap that tells which ones follow. Registration
 * changes a copy of the tables and publishes it, so lookups need no lock once tables exist.
 * Indices follow registration order, so both ends must register the same types in the same order.
 */
#include "serialize/net_convert_binary.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <mutex>
#include <utility>

#include "platform/core/errors.h"
#include "platform/engine/object.h"
#include "platform/engine/value_types.h"
#include "platform/text/format.h"
#include "platform/time/date_time.h"
#include "platform/time/decimal.h"
#include "runtime/buffers/segment2.h"
#include "runtime/buffers/segment_guard.h"
#include "runtime/logging/n_debug.h"
#include "runtime/math/color.h"
#include "runtime/math/color32.h"
#include "runtime/math/quaternion.h"
#include "runtime/math/rect.h"
#include "runtime/math/vector2.h"
#include "runtime/math/vector3.h"
#include "runtime/math/vector4.h"
#include "runtime/util/type_extend.h"
#include "serialize/depth_guard.h"
#include "serialize/net_convert_binary_detail.h"
#include "serialize/operation.h"
#include "serialize/payload_head.h"
#include "serialize/segment_io.h"
#include "serialize/serialize_types.h"

namespace Net::Serialize {

using System::Segment;
using System::SegmentGuard;
using Tables = NetConvertBinary::Tables;

// ---- Member ----

Net::Object Member::GetValue(const Net::Object& obj) const { return obj; }
// The base Member stands for the whole value, as used by PseudoMembers. Setting it replaces the
// caller's box, which is why `obj` comes by reference and why ReadBodyInto hands its result down
// the same way.
void Member::SetValue(Net::Object& obj, const Net::Object& v) const { obj = v; }
void Member::GetValueCall(const Net::Object&) {}
void Member::SetValueCall(const Net::Object&) {}
std::string Member::ToString() const {
  return Net::Format("{0} {1}", name, Type != nullptr ? Type->FullName() : std::string());
}

// Forwards to the functions stored when the member list was built. The walker comes here just for
// members whose `info` is null, such as an enumeration's "value__"; members with `info` are
// reached through their address instead.
Net::Object FPMember::GetValue(const Net::Object& obj) const { return getValue(obj); }
void FPMember::SetValue(Net::Object& obj, const Net::Object& v) const { setValue(obj, v); }

namespace {

// ---- tables: immutable snapshots, one writer at a time ----

struct State {
  // Held by writers for the whole copy, change and publish, so two registrations cannot both start
  // from the same snapshot and lose one another's types. Readers do not take it.
  std::mutex write;
  // Null until the first Publish. The acquire loads pair with the release store there, so a reader
  // that sees the pointer also sees the filled tables behind it.
  std::atomic<const Tables*> current{nullptr};
  // Walkers hold plain pointers and references into a snapshot without counting them, so freeing
  // an old one would leave them dangling. The price is one retained copy of the tables per
  // publishing call, which favours registering many types in one call.
  std::vector<std::unique_ptr<const Tables>> retired;  // every snapshot, never freed
};

// Being a local static, the state exists on first use, even when that comes from another file's
// static initialisation.
State& S() {
  static State* s = new State();  // never destroyed
  return *s;
}

// The comma expression runs SerializeTypesModule() once, and concurrent first callers wait until
// the static is initialised. Mutate and Init both call this before they take the write lock.
void EnsureModules() {
  static const bool once = (SerializeTypesModule(), true);
  (void)once;
}

// Under S().write.
void Publish(std::unique_ptr<Tables> next) {
  // From here on the tables must not change, because other threads may already be reading them.
  State& s = S();
  s.current.store(next.get(), std::memory_order_release);
  s.retired.push_back(std::move(next));
}

void BuildBase(Tables& t);

// Runs `change` on a copy of the current tables (the built-in table when
// there is none yet) and publishes the copy; a throw publishes nothing.
template <typename F>
void Mutate(F&& change) {
  EnsureModules();
  State& s = S();
  // The mutex is not recursive, so `change` must work on the draft it is given. Calling
  // GetMembers, AddSerializeType or another function that ends in Mutate from inside it could lock
  // the same mutex twice.
  std::lock_guard<std::mutex> g(s.write);
  const Tables* cur = s.current.load(std::memory_order_acquire);
  std::unique_ptr<Tables> next;
  if (cur != nullptr) {
    // The member lists are held by shared_ptr to const, so the copy shares them with the older
    // snapshot instead of rebuilding them.
    next = std::make_unique<Tables>(*cur);
  } else {
    // A registration made before Init still gets the built-in types first, so the caller's types
    // start after them in either case.
    next = std::make_unique<Tables>();
    BuildBase(*next);
  }
  change(*next);
  Publish(std::move(next));
}

// Normally a single atomic load. The first use publishes the built-in table through an empty
// change; if two threads race here, the second one copies what the first published. The reference
// stays valid for the life of the process.
const Tables& Snapshot() {
  if (const Tables* t = S().current.load(std::memory_order_acquire)) return *t;
  Mutate([](Tables&) {});
  return *S().current.load(std::memory_order_acquire);
}

// ---- texts ----

[[noreturn]] void ThrowNotMarked(const Net::Type* type) {
  throw GeneralError("你没有标记此类[" + type->FullName() +
                     "]为可序列化! 请使用NetConvertBinary.AddNetworkType<T>()方法进行添加此类为可序列化类型!");
}
[[noreturn]] void ThrowKeyNotPrimitive() { throw GeneralError("字典Key必须是基础类型！"); }
[[noreturn]] void ThrowNotIndexed(const Net::Type* type) {
  throw KeyNotFoundError("没有注册[" + type->FullName() + "]类为序列化对象, 请使用NetConvertBinary.AddSerializeType<" +
                         type->FullName() + ">()进行注册类型!");
}
[[noreturn]] void ThrowUnknownIndex(uint16_t index) {
  throw SerializationError("Unknown type index " + ToText(index) + ".");
}
[[noreturn]] void ThrowMistyped(const Net::Type* got, const Net::Type* declared) {
  throw SerializationError("Type index names " + got->FullName() + ", which is not a " + declared->FullName() + ".");
}
[[noreturn]] void ThrowPastWindow() { throw IndexOutOfRangeError("The payload ends inside a value."); }
[[noreturn]] void ThrowCountTooLarge() {
  throw IndexOutOfRangeError("A count in the payload is larger than the bytes left.");
}

std::string ErrorText(const std::exception& e) { return e.what(); }

// ---- registration helpers (on a draft) ----

int32_t IndexOrMinus(const Tables& t, const Net::Type* type) {
  // Type ids index a flat vector, which avoids a map lookup for each value written. An id past its
  // end and a slot still holding -1 both mean "not registered".
  const auto id = static_cast<size_t>(type->Id());
  return id < t.indexById.size() ? t.indexById[id] : -1;
}

uint16_t IndexIn(const Tables& t, const Net::Type* type) {
  const int32_t index = IndexOrMinus(t, type);
  if (index < 0) ThrowNotIndexed(type);
  // The cast loses nothing, since Register gives no index above 65535.
  return static_cast<uint16_t>(index);
}

bool Registered(const Tables& t, const Net::Type* type) { return IndexOrMinus(t, type) >= 0; }

void Register(Tables& t, const Net::Type* type) {
  if (type == nullptr) throw ArgumentNullError("type");
  // The count before the insertion is the new index. Nothing here removes entries, so indices run
  // from 0 without gaps and match positions in typesByIndex.
  const int32_t n = t.serializeType1s.Count();
  // `n` is the index about to be given out: 65535 is still accepted as the last one, and 65536
  // would no longer fit the two bytes used on the wire.
  if (n > 0xFFFF) throw InvalidOperationError("The type table is full (65536 types).");
  const auto index = static_cast<uint16_t>(n);
  t.serializeTypes.Add(index, type);
  t.serializeType1s.Add(type, index);
  const auto id = static_cast<size_t>(type->Id());
  // Ids skipped by the growth are filled with -1, so they read as unregistered.
  if (id >= t.indexById.size()) t.indexById.resize(id + 1, -1);
  t.indexById[id] = index;
  t.typesByIndex.push_back(type);
}

// Null for an index outside the table. What that means is left to the caller: ReadParameters sets
// `error`, ReadIndexedType throws, and Deserialize on a segment returns a null object.
const Net::Type* TypeAt(const Tables& t, uint16_t index) {
  return index < t.typesByIndex.size() ? t.typesByIndex[index] : nullptr;
}

// Keeps two routes to a list: the vector by id for the walker and the map for GetMembers. The
// vector takes a copy of the pointer first, because the map insertion moves it away.
void PutMembers(Tables& t, const Net::Type* type, std::shared_ptr<const MemberList> list) {
  const auto id = static_cast<size_t>(type->Id());
  if (id >= t.membersById.size()) t.membersById.resize(id + 1);
  t.membersById[id] = list;
  t.map.TryAdd(type, std::move(list));
}

// Both routes are emptied together; otherwise the walker and GetMembers could answer with
// different lists for one type.
void ClearMembers(Tables& t) {
  t.map.Clear();
  t.membersById.clear();
}

// Collections pass without a constructor, because their instances come from MakeCollection.
bool HasParameterlessConstructor(const Net::Type* t) {
  return t->Collection() != CollectionKind::None || t->DefaultConstructor() != nullptr;
}

bool IsEngineObject(const Net::Type* t) {
  const Net::Type* engine = Net::TypeOf<Engine::Object>();
  return engine != nullptr && (t == engine || t->IsSubclassOf(engine));
}

// Whether a member of type t may be walked.
bool CanSerialized(const Net::Type* t) {
  // Arrays and one-argument generics that are classes are unwrapped until something else is left:
  // for a List of Vector3 arrays the loop goes from the list to the array to Vector3 and judges
  // that. Type and Object are refused at whatever depth they turn up.
  while (true) {
    if (t == nullptr || t == Registry::TypeType() || t == Registry::ObjectType()) return false;
    if (t->IsClass() && t != Registry::StringType()) {
      if (t->IsArray()) {
        t = t->ElementType();
        if (t == nullptr) return false;
        continue;
      }
      const auto& args = t->GenericArguments();
      if (t->IsGenericType() && args.size() == 1) {
        t = args[0];
        continue;
      }
      // Both arguments must pass on their own. The generic type itself then still has to meet the
      // constructor rule below.
      if (t->IsGenericType() && args.size() == 2 && !(CanSerialized(args[0]) && CanSerialized(args[1]))) return false;
      if (!HasParameterlessConstructor(t)) return false;
    }
    // Engine objects are refused last, so this also applies to one found inside an array or a
    // one-argument generic. Value types arrive here without a constructor check.
    return !IsEngineObject(t);
  }
}

// The member-level check: an array's element, a generic's arguments (one
// or two), else the type itself.
bool MemberTypePasses(const Net::Type* t) {
  if (t->IsArray()) {
    const Net::Type* e = Net::Helper::TypeExtend::GetArrayItemType(t);
    return e != nullptr && CanSerialized(e);
  }
  if (t->IsGenericType()) {
    const auto& args = t->GenericArguments();
    if (args.size() == 1) return CanSerialized(args[0]);
    if (args.size() == 2) return CanSerialized(args[0]) && CanSerialized(args[1]);
    return true;
  }
  return CanSerialized(t);
}

// Wider than the language's primitives: strings, dates, decimals, enumerations and DBNull have a
// code other than Object too and count as primitive.
bool IsPrimitiveType(const Net::Type* t) { return t != nullptr && t->Code() != TypeCode::Object; }

// Sorts a type into the flags that WriteValueOf and ReadValueOf branch on. IsPrimitive1 speaks of
// the array or list element or the dictionary key, and IsPrimitive2 of the dictionary value or its
// element. Both directions read the same flags, which keeps the writer and the reader on the same
// branch.
void Classify(Member& m, const Net::Type* t) {
  m.Type = t;
  m.TypeCode = t->Code();
  m.IsPrimitive = IsPrimitiveType(t);
  m.IsEnum = t->IsEnum();
  m.IsArray = t->IsArray();
  m.IsGenericType = t->IsGenericType();
  if (m.IsArray) {
    m.ItemType = Net::Helper::TypeExtend::GetArrayItemType(t);
    m.IsPrimitive1 = IsPrimitiveType(m.ItemType);
  } else if (m.IsGenericType) {
    const auto& args = t->GenericArguments();
    if (args.size() == 1) {
      m.ItemType = args[0];
      m.IsPrimitive1 = IsPrimitiveType(m.ItemType);
    } else if (args.size() == 2) {
      // For a dictionary from int32_t to a List of float, ItemType is int32_t, ItemType1 is the
      // list, ItemTypes[0] is float, and both primitive flags are true.
      m.ItemType = args[0];
      m.ItemType1 = args[1];
      m.IsPrimitive1 = IsPrimitiveType(m.ItemType);
      const Net::Type* v = args[1];
      // The value type is unwrapped by one level only. A List of float arrays gives the float
      // array as `item`, which has the Object code, so such values take the object route rather
      // than the primitive one.
      const Net::Type* item = v;
      if (v->IsArray())
        item = v->ElementType();
      else if (v->IsGenericType() && v->GenericArguments().size() == 1)
        item = v->GenericArguments()[0];
      m.ItemTypes = Net::Array<const Net::Type*>{item};
      m.IsPrimitive2 = IsPrimitiveType(item);
    }
  }
}

// Chooses whether the walker may read and write a field directly at its address. The choice goes
// by the field's C++ type, since that is what lies in memory; an enumeration or date field finds
// no row and gets None, which sends it through boxed access.
detail::Slot SlotOf(const Net::MemberInfo& mi, const Net::Type* t) {
  using detail::Slot;
  // Without an offset there is no address to work on, so the member is reached through its
  // MemberInfo.
  if (mi.FieldOffset() < 0) return Slot::None;
  const std::type_index cpp = mi.FieldCppType();
  struct Row {
    std::type_index cpp;
    Slot slot;
  };
  // The linear search runs while a member list is built, not for each value.
  static const Row rows[] = {
      {typeid(bool), Slot::Bool},
      {typeid(uint8_t), Slot::U8},
      {typeid(int8_t), Slot::I8},
      {typeid(int16_t), Slot::I16},
      {typeid(uint16_t), Slot::U16},
      {typeid(char16_t), Slot::Char},
      {typeid(int32_t), Slot::I32},
      {typeid(uint32_t), Slot::U32},
      {typeid(float), Slot::F32},
      {typeid(int64_t), Slot::I64},
      {typeid(uint64_t), Slot::U64},
      {typeid(double), Slot::F64},
      {typeid(std::string), Slot::String},
      {typeid(std::optional<std::string>), Slot::OptString},
      {typeid(Net::Array<uint8_t>), Slot::Bytes},
  };
  for (const Row& r : rows)
    if (r.cpp == cpp) return r.slot;
  // The body is walked at the field's address with no boxed value, so the type needs a reflected
  // member list. Generic structs are left out because their list is a pseudo-member that works on
  // a box.
  if (t->Kind() == TypeKind::Struct && t->Code() == TypeCode::Object && !t->IsGenericType() && t->CppType() == cpp &&
      t != Net::TypeOf<Net::TimeSpan>())
    return Slot::Struct;
  return Slot::None;
}

// The underlying number of a boxed enumeration, boxed as the underlying type.
Net::Object EnumToUnderlying(const Net::Object& e) {
  if (e.IsNull()) return {};
  const Net::Type* u = e.GetType()->EnumUnderlyingType();
  // A fresh box of the underlying type receives the raw bytes, so the caller's enumeration box is
  // left as it was.
  Net::Object box = u->DefaultValue();
  std::memcpy(box.Raw(), e.Raw(), static_cast<size_t>(detail::CodeSize(u->Code())));
  return box;
}

// An enumeration's member list: the one instance field "value__" of its
// underlying type, as the peers' reflection lists it.
std::shared_ptr<const MemberList> EnumMembers(const Net::Type* type) {
  // Used when an enumeration has a body of its own, for instance as a parameter. The default is
  // the underlying zero, so the value 0 is written as a single zero bitmap byte, and the reader
  // keeps the DefaultValue it started from.
  auto m = std::make_shared<FPMember>();
  const Net::Type* u = type->EnumUnderlyingType();
  Classify(*m, u);
  m->name = "value__";
  m->defaultV = u->DefaultValue();
  m->getValue = [](const Net::Object& obj) { return EnumToUnderlying(obj); };
  m->setValue = [](const Net::Object& obj, const Net::Object& v) {
    if (obj.IsNull() || v.IsNull()) return;
    // Takes a number or another enumeration box, but the underlying types must be identical,
    // because the copy below moves raw bytes of that exact width. A null on either side is
    // ignored.
    const Net::Type* vu = v.GetType()->IsEnum() ? v.GetType()->EnumUnderlyingType() : v.GetType();
    if (vu != obj.GetType()->EnumUnderlyingType()) throw InvalidCastError("Specified cast is not valid.");
    std::memcpy(obj.Raw(), v.Raw(), static_cast<size_t>(detail::CodeSize(vu->Code())));
  };
  return std::make_shared<const MemberList>(MemberList{m});
}

// One member that stands for the whole value: the body becomes a bitmap byte followed by the
// value. No default is set, so a parameter holding int32_t 0 is still written in full with its bit
// set, and a clear bit is left to mean null.
std::shared_ptr<const MemberList> PseudoMembers(const Net::Type* type) {
  auto m = std::make_shared<Member>();
  Classify(*m, type);
  m->name = type->FullName();
  return std::make_shared<const MemberList>(MemberList{m});
}

// Fields come first and then properties, each in the order reflection lists them. The position in
// this list is the member's bit in the bitmap, so both ends must arrive at the same members in the
// same order; adding or filtering one shifts those after it.
std::shared_ptr<const MemberList> BuildMembers(const Tables& t, const Net::Type* type) {
  if (type->IsArray() || type->IsGenericType()) return PseudoMembers(type);
  if (type->IsEnum()) return EnumMembers(type);
  // DBNull has a non-Object code but goes on to the reflected list instead of a pseudo-member.
  if (IsPrimitiveType(type) && type != Registry::DBNullType()) return PseudoMembers(type);
  std::vector<std::string> only, ignore;
  t.serializeOnly.TryGetValue(type, only);
  t.serializeIgnore.TryGetValue(type, ignore);
  auto list = std::make_shared<MemberList>();
  auto consider = [&](const Net::MemberInfo* mi) {
    if (mi->GetMarks().Has(t.nonSerialized)) return;
    // An empty `only` list means no restriction, so registering with an empty onlyFields has the
    // same effect as leaving it out.
    if (!only.empty() && std::find(only.begin(), only.end(), mi->Name()) == only.end()) return;
    if (std::find(ignore.begin(), ignore.end(), mi->Name()) != ignore.end()) return;
    const Net::Type* mt = mi->MemberType();
    if (mt == nullptr || !MemberTypePasses(mt)) return;
    auto m = std::make_shared<FPMember>();
    Classify(*m, mt);
    m->name = mi->Name();
    // Strings get no default, so an empty string is still written and stays distinct from null.
    // For the other primitives the default lets the writer leave the value out.
    if (m->IsPrimitive && mt != Registry::StringType()) m->defaultV = mt->DefaultValue();
    m->info = mi;
    m->declaringType = mi->DeclaringType();
    // The raw MemberInfo pointer is captured here and kept in `info`, so it has to live as long as
    // the member list, which stays for the rest of the process.
    m->getValue = [mi](const Net::Object& obj) { return mi->GetValue(obj); };
    m->setValue = [mi](const Net::Object& obj, const Net::Object& v) { mi->SetValue(obj, v); };
    // The walker tests fieldSlot against 0 to mean no direct access, so Slot::None must keep the
    // value 0.
    m->fieldSlot = static_cast<uint8_t>(SlotOf(*mi, mt));
    m->fieldOffset = m->fieldSlot != 0 ? mi->FieldOffset() : -1;
    list->push_back(std::move(m));
  };
  for (const Net::MemberInfo* f : type->GetFields(kPublicInstance)) consider(f);
  // A property needs a getter and a setter to survive the round trip, and an indexed one has no
  // single value to send.
  for (const Net::MemberInfo* p : type->GetProperties(kPublicInstance))
    if (p->CanRead() && p->CanWrite() && !p->IsIndexed()) consider(p);
  return list;
}

// Gives the type an index and builds its member list at once. A type that already has an index is
// an error here, whereas AddBaseType and AddNetworkAssembly pass over it.
void AddSerializeTypeTo(Tables& t, const Net::Type* type, std::optional<std::vector<std::string>> onlyFields,
                        std::vector<std::string> ignoreFields) {
  if (type == nullptr) throw ArgumentNullError("type");
  if (Registered(t, type)) throw GeneralError("已经添加" + type->FullName() + "键，不需要添加了!");
  Register(t, type);
  // The filters must be in the draft before the list is built, because BuildMembers reads them
  // from there.
  if (onlyFields.has_value()) t.serializeOnly.TryAdd(type, *onlyFields);
  if (!ignoreFields.empty()) t.serializeIgnore.TryAdd(type, ignoreFields);
  PutMembers(t, type, BuildMembers(t, type));
}

// The four functions expand the same pack in the same order, so the arrays, lists and lists of
// arrays line up with the plain types when they are registered.
template <typename... P>
struct Primitives {
  static std::vector<const Net::Type*> Types() { return {Net::TypeOf<P>()...}; }
  static std::vector<const Net::Type*> Arrays() { return {Net::TypeOf<Net::Array<P>>()...}; }
  static std::vector<const Net::Type*> Lists() { return {Net::TypeOf<Net::List<P>>()...}; }
  static std::vector<const Net::Type*> ListsOfArrays() { return {Net::TypeOf<Net::List<Net::Array<P>>>()...}; }
};
using BuiltIn = Primitives<int16_t, int32_t, int64_t, uint16_t, uint32_t, uint64_t, float, double, bool, char16_t,
                           std::string, uint8_t, int8_t, Net::DateTime, Net::Decimal>;

// The order of registration fixes the wire indices. On an empty table the 15 plain types take 0 to
// 14, DBNull 15, Type 16, the arrays 17 to 31, the lists 32 to 46 and the lists of arrays 47 to
// 61. The payload code uses 15 as a literal for null, so nothing may be inserted before DBNull.
void AddBaseTo(Tables& t) {
  const std::vector<const Net::Type*> prims = BuiltIn::Types();
  for (const Net::Type* p : prims) Register(t, p);
  Register(t, Registry::DBNullType());
  Register(t, Registry::TypeType());
  for (const Net::Type* a : BuiltIn::Arrays()) Register(t, a);
  for (const Net::Type* l : BuiltIn::Lists()) Register(t, l);
  for (const Net::Type* l : BuiltIn::ListsOfArrays()) Register(t, l);
  // Member lists built earlier are dropped. After this the plain types and the types added below
  // get theirs here, while others, such as an int32_t array, are built on demand by MembersOf.
  ClearMembers(t);
  for (const Net::Type* p : prims) PutMembers(t, p, PseudoMembers(p));
  const std::vector<std::string> none;
  // These names shape the bitmap of the types below: a Rect body, for example, has at most four
  // members. A peer with other filters would assign the bits differently.
  const std::vector<std::string> eulerAngles{"eulerAngles"};
  const std::vector<std::string> hex{"hex"};
  const std::vector<std::string> rect{"x", "y", "width", "height"};
  AddSerializeTypeTo(t, Net::TypeOf<Net::Vector2>(), std::nullopt, none);
  AddSerializeTypeTo(t, Net::TypeOf<Net::Vector3>(), std::nullopt, none);
  AddSerializeTypeTo(t, Net::TypeOf<Net::Vector4>(), std::nullopt, none);
  AddSerializeTypeTo(t, Net::TypeOf<Net::Quaternion>(), std::nullopt, eulerAngles);
  AddSerializeTypeTo(t, Net::TypeOf<Net::Rect>(), rect, none);
  AddSerializeTypeTo(t, Net::TypeOf<Net::Color>(), std::nullopt, hex);
  AddSerializeTypeTo(t, Net::TypeOf<Net::Color32>(), std::nullopt, hex);
  AddSerializeTypeTo(t, Net::TypeOf<Engine::Vector2>(), std::nullopt, none);
  AddSerializeTypeTo(t, Net::TypeOf<Engine::Vector3>(), std::nullopt, none);
  AddSerializeTypeTo(t, Net::TypeOf<Engine::Vector4>(), std::nullopt, none);
  AddSerializeTypeTo(t, Net::TypeOf<Engine::Quaternion>(), std::nullopt, eulerAngles);
  AddSerializeTypeTo(t, Net::TypeOf<Engine::Rect>(), rect, none);
  AddSerializeTypeTo(t, Net::TypeOf<Engine::Color>(), std::nullopt, hex);
  AddSerializeTypeTo(t, Net::TypeOf<Engine::Color32>(), std::nullopt, hex);
  AddSerializeTypeTo(t, Net::TypeOf<Share::Operation>(), std::nullopt, none);
  AddSerializeTypeTo(t, Net::TypeOf<Net::Array<Share::Operation>>(), std::nullopt, none);
  AddSerializeTypeTo(t, Net::TypeOf<Share::OperationList>(), std::nullopt, none);
}

void BuildBase(Tables& t) {
  // The mark has to be set first, since AddBaseTo builds member lists and BuildMembers compares
  // each member's marks with it.
  t.nonSerialized = typeid(NonSerialized);
  AddBaseTo(t);
}

// The member list of a type from the given snapshot, else built once. The
// snapshot (or the newer one) keeps the list for the life of the process.
const MemberList& MembersOf(const Tables& t, const Net::Type* type) {
  const auto id = static_cast<size_t>(type->Id());
  if (id < t.membersById.size() && t.membersById[id] != nullptr) return *t.membersById[id];
  // The caller's snapshot is fixed and may predate the list, so the lookup goes to the newest
  // tables. The returned pointer is a temporary, but the published tables hold the same list,
  // which keeps the reference good.
  return *NetConvertBinary::GetMembers(type);
}

// ---- the walker ----

// The registry's own types, looked up once.
struct Known {
  const Net::Type* string = Registry::StringType();
  const Net::Type* dbnull = Registry::DBNullType();
};
const Known& K() {
  static const Known k;
  return k;
}

// Carried through one whole call. A fixed `t` means that a registration on another thread cannot
// change indices halfway. `recordType` puts a type index before each nested object, and `ignore`
// lifts the demand that the declared type of an object member is registered.
struct Ctx {
  const Tables* t;
  bool recordType;
  bool ignore;
};

// The window check of detail::CheckEnd, over any view of the segment.
template <typename I>
void CheckEnd(const I& s, int64_t end) {
  // Runs after a read. A position equal to `end` is fine, as the value then finished on the last
  // byte of the window.
  if (s.Position() > end) ThrowPastWindow();
}

template <typename O>
int64_t Left(const O& s, int64_t end) {
  return end - s.Position();
}

// Storage of the member's declaring type inside storage of `walked`.
inline void* SelfFor(const Net::Type* walked, void* self, const Member& m) {
  // A member inherited from a base may belong to a subobject at another address, so the pointer is
  // cast to the declaring type before an offset is applied. A null self passes through unchanged.
  const Net::Type* decl = m.declaringType;
  if (decl == walked || self == nullptr) [[likely]]
    return self;
  void* p = walked->CastTo(self, decl);
  if (p == nullptr) throw InvalidCastError("Specified cast is not valid.");
  return p;
}

template <typename O>
void WriteBody(O& s, const Ctx& c, const Net::Type* type, const Net::Object& value, const void* self);
template <typename O>
Net::Object ReadNew(O& s, const Ctx& c, const Net::Type* type, int64_t end);
template <typename O>
void ReadBodyInto(O& s, const Ctx& c, const Net::Type* type, Net::Object& result, void* self, int64_t end);

// Reserves `n` zero bytes at the position and gives their index.
template <typename O>
int32_t Reserve(O& s, int32_t n) {
  // The result is an index and not a pointer, because later writes may move the buffer; callers
  // fetch Buffer() again when they fill in the reserved bytes.
  const int32_t at = s.Position();
  if (n == 1) {
    s.Write(static_cast<uint8_t>(0));
  } else {
    // Larger amounts go out in blocks of at most 64, so 100 bytes become a write of 64 and one of
    // 36.
    static const std::array<uint8_t, 64> zeros{};
    for (int32_t left = n; left > 0;) {
      const int32_t k = std::min<int32_t>(left, static_cast<int32_t>(zeros.size()));
      s.Write(zeros.data(), k);
      left -= k;
    }
  }
  return at;
}

// One bit per item, rounded up: 8 items take 1 byte and 9 take 2. A type without members still
// takes one byte.
int32_t BitmapBytes(int64_t n) { return n == 0 ? 1 : static_cast<int32_t>((n - 1) / 8 + 1); }

// An empty tag: passing CodecElements{} lets the compiler deduce the element types that
// WriteTypedCollection tries in turn.
template <typename... P>
struct CodecTypes {};
using CodecElements = CodecTypes<int16_t, int32_t, int64_t, uint16_t, uint32_t, uint64_t, float, double, bool, char16_t,
                                 std::string, uint8_t, int8_t, Net::DateTime, Net::Decimal>;

// The raw storage is cast only after the runtime type has matched exactly; a class derived from a
// list gives false and takes the boxed route.
template <typename P, typename O>
bool WriteIfCollectionOf(O& s, const Net::Object& v, const Net::Type* t) {
  if (t == Net::TypeOf<Net::Array<P>>()) {
    s.Write(*static_cast<const Net::Array<P>*>(v.Raw()));
    return true;
  }
  if (t == Net::TypeOf<Net::List<P>>()) {
    s.Write(*static_cast<const Net::List<P>*>(v.Raw()));
    return true;
  }
  return false;
}
template <typename O, typename... P>
bool WriteTypedCollection(O& s, const Net::Object& v, CodecTypes<P...>) {
  const Net::Type* t = v.GetType();
  // The fold stops at the first element type that fits, so at most one of them writes.
  return (WriteIfCollectionOf<P>(s, v, t) || ...);
}

// An array or list of primitive elements: typed for the codec's element
// types (the same bytes as the boxed forms), boxed otherwise.
template <typename O>
void WritePrimitiveCollection(O& s, const Net::Object& v, bool asArray) {
  if (!v.IsNull() && WriteTypedCollection(s, v, CodecElements{})) return;
  if (asArray)
    s.WriteArray(v);
  else
    s.WriteList(v);
}

template <typename O>
void WriteTyped(O& s, const Ctx& c, const Net::Type* declared, const Net::Object& v) {
  // With recordType the runtime type's index and its full member list are written, so a derived
  // object keeps its own members. Without it the value is written as the declared type, and
  // members that a derived class adds are left out.
  const Net::Type* rt = v.GetType();
  if (c.recordType) {
    s.Write(IndexIn(*c.t, rt));
    WriteBody(s, c, rt, v, v.Raw());
  } else {
    const void* self = v.AddressAs(declared);
    if (self == nullptr) throw InvalidCastError("Specified cast is not valid.");
    WriteBody(s, c, declared, v, self);
  }
}

template <typename O>
void WriteObjectMember(O& s, const Ctx& c, const Net::Type* declared, const Net::Object& v) {
  if (!c.ignore && !Registered(*c.t, declared)) ThrowNotMarked(declared);
  WriteTyped(s, c, declared, v);
}

// Climbs the base types, so a class derived from a list or dictionary is handled through that
// base.
const Net::Type* CollectionOf(const Net::Type* t, CollectionKind kind) {
  for (; t != nullptr; t = t->BaseType())
    if (t->Collection() == kind) return t;
  return nullptr;
}

// Writes a uint32 count, a presence bitmap and then the elements that are not null. With ten
// elements of which the last is null, the bitmap bytes are 0xFF and 0x01 and nine elements follow.
template <typename O>
void WriteObjectElements(O& s, const Ctx& c, const Member& m, const Net::Object& coll) {
  const Net::Type* holder = CollectionOf(coll.GetType(), m.IsArray ? CollectionKind::Array : CollectionKind::List);
  if (holder == nullptr) throw InvalidCastError("Specified cast is not valid.");
  const int32_t n = holder->Count(coll);
  s.Write(static_cast<uint32_t>(n));
  // An empty collection is the count alone; ReadObjectElements stops at the same point and expects
  // no bitmap.
  if (n == 0) return;
  const int32_t bytes = BitmapBytes(n);
  const int32_t at = Reserve(s, bytes);
  std::vector<uint8_t> bits(static_cast<size_t>(bytes), 0);
  for (int32_t i = 0; i < n; ++i) {
    Net::Object e = holder->GetItem(coll, i);
    if (e.IsNull()) continue;
    bits[static_cast<size_t>(i / 8)] |= static_cast<uint8_t>(1u << (i % 8));
    WriteTyped(s, c, m.ItemType, e);
  }
  // The bitmap is known only once the elements are written, and the buffer is fetched now because
  // those writes may have replaced it.
  std::memcpy(s.Buffer().data() + at, bits.data(), bits.size());
}

template <typename O>
void WriteDictionary(O& s, const Ctx& c, const Member& m, const Net::Object& d) {
  // Checked before anything of the dictionary is written. Keys carry no type index or presence
  // bit, so the reader relies on the declared key type.
  if (!m.IsPrimitive1) ThrowKeyNotPrimitive();
  const Net::Type* holder = CollectionOf(d.GetType(), CollectionKind::Dictionary);
  if (holder == nullptr) throw InvalidCastError("Specified cast is not valid.");
  const auto pairs = holder->Pairs(d);
  s.Write(static_cast<uint32_t>(pairs.size()));
  const Net::Type* vt = m.ItemType1;
  for (const auto& [k, v] : pairs) {
    s.WriteValue(k);
    if (m.IsPrimitive2) {
      if (vt->IsArray() || vt->IsGenericType())
        WritePrimitiveCollection(s, v, vt->IsArray());
      else
        s.WriteValue(v);
    } else {
      // Dictionary values have no presence bit, so a null object could not be told apart from a
      // body and the write fails instead.
      if (v.IsNull()) throw NullReferenceError("Object reference not set to an instance of an object.");
      WriteTyped(s, c, vt, v);
    }
  }
}

// Writes a member's boxed value; false when it is absent.
template <typename O>
bool WriteValueOf(O& s, const Ctx& c, const Member& m, const Net::Object& v) {
  if (v.IsNull()) return false;
  if (m.IsPrimitive) {
    // A value equal to its default costs just its clear bit. Members without a default, such as
    // strings and pseudo-members, are written whatever they hold.
    if (!m.defaultV.IsNull() && v.Equals(m.defaultV)) return false;
    s.WriteValue(v);
    return true;
  }
  // The order of these tests decides the wire form: a one-argument generic is taken as a list, and
  // a generic that gets past this test is taken as a dictionary. ReadValueOf must branch the same
  // way.
  if (m.IsArray || (m.IsGenericType && m.Type->GenericArguments().size() == 1)) {
    if (m.IsPrimitive1) {
      WritePrimitiveCollection(s, v, m.IsArray);
    } else {
      WriteObjectElements(s, c, m, v);
    }
    return true;
  }
  if (m.IsGenericType) {
    WriteDictionary(s, c, m, v);
    return true;
  }
  WriteObjectMember(s, c, m.Type, v);
  return true;
}

// T must be the exact type stored at that offset. SlotOf ensures this by matching the field's C++
// type.
template <typename T>
const T& At(const void* p, int32_t offset) {
  return *reinterpret_cast<const T*>(static_cast<const char*>(p) + offset);
}
template <typename T>
T& At(void* p, int32_t offset) {
  return *reinterpret_cast<T*>(static_cast<char*>(p) + offset);
}

template <typename T, typename O>
bool WriteNumber(O& s, const void* p, int32_t offset) {
  // The comparison is by value: a floating -0.0 equals zero and is left out, while NaN equals
  // nothing and is written.
  const T v = At<T>(p, offset);
  if (v == T{}) return false;
  s.Write(v);
  return true;
}

// A field read in place; false when it is absent.
template <typename O>
bool WriteSlot(O& s, const Ctx& c, const Member& m, const void* p) {
  using detail::Slot;
  const int32_t o = m.fieldOffset;
  switch (static_cast<Slot>(m.fieldSlot)) {
    case Slot::Bool:
      return WriteNumber<bool>(s, p, o);
    case Slot::U8:
      return WriteNumber<uint8_t>(s, p, o);
    case Slot::I8:
      return WriteNumber<int8_t>(s, p, o);
    case Slot::I16:
      return WriteNumber<int16_t>(s, p, o);
    case Slot::U16:
      return WriteNumber<uint16_t>(s, p, o);
    case Slot::Char:
      return WriteNumber<char16_t>(s, p, o);
    case Slot::I32:
      return WriteNumber<int32_t>(s, p, o);
    case Slot::U32:
      return WriteNumber<uint32_t>(s, p, o);
    case Slot::F32:
      return WriteNumber<float>(s, p, o);
    case Slot::I64:
      return WriteNumber<int64_t>(s, p, o);
    case Slot::U64:
      return WriteNumber<uint64_t>(s, p, o);
    case Slot::F64:
      return WriteNumber<double>(s, p, o);
    case Slot::String:
      // An empty string is still written and gets its bit, as on the boxed route, where strings
      // have no default.
      s.Write(std::string_view(At<std::string>(p, o)));
      return true;
    case Slot::OptString: {
      const auto& v = At<std::optional<std::string>>(p, o);
      // No value leaves the bit clear, while an empty string is present, so the two stay apart
      // after reading.
      if (!v.has_value()) return false;
      s.Write(std::string_view(*v));
      return true;
    }
    case Slot::Bytes: {
      const auto& v = At<Net::Array<uint8_t>>(p, o);
      if (v.IsNull()) return false;
      s.Write(v, true);
      return true;
    }
    case Slot::Struct:
      // The check and the index follow WriteObjectMember and WriteTyped, so a struct has the same
      // bytes whether it is read in place or boxed.
      if (!c.ignore && !Registered(*c.t, m.Type)) ThrowNotMarked(m.Type);
      if (c.recordType) s.Write(IndexIn(*c.t, m.Type));
      // An empty box is enough here: the address is not null, and SlotOf picks only types whose
      // members are reached through it.
      WriteBody(s, c, m.Type, Net::Object(), static_cast<const char*>(p) + o);
      return true;
    case Slot::None:
      break;
  }
  return false;
}

// Reserves the bitmap, writes the members that are present and then fills in the bits. A member is
// present when its writer returns true; the reader trusts the bits alone, so returning false after
// writing bytes would shift what follows.
template <typename O>
void WriteBody(O& s, const Ctx& c, const Net::Type* type, const Net::Object& value, const void* self) {
  DepthGuard depth;
  const MemberList& members = MembersOf(*c.t, type);
  const int32_t bytes = BitmapBytes(static_cast<int64_t>(members.size()));
  const int32_t at = Reserve(s, bytes);
  if (value.IsNull() && self == nullptr) return;  // the all-absent body
  // The 64 bytes on the stack serve types of up to 512 members; larger ones use the heap.
  std::array<uint8_t, 64> small{};
  std::vector<uint8_t> large;
  uint8_t* bits = small.data();
  if (bytes > static_cast<int32_t>(small.size())) {
    large.assign(static_cast<size_t>(bytes), 0);
    bits = large.data();
  }
  void* mutableSelf = const_cast<void*>(self);
  for (size_t i = 0; i < members.size(); ++i) {
    const Member& m = *members[i];
    bool written;
    // Three routes: pseudo-members and enumerations work on the box, fields with a slot are read
    // in place, and the rest are boxed by their MemberInfo first.
    if (m.info == nullptr) {
      written = WriteValueOf(s, c, m, m.GetValue(value));
    } else if (m.fieldSlot != 0) {
      written = WriteSlot(s, c, m, SelfFor(type, mutableSelf, m));
    } else {
      written = WriteValueOf(s, c, m, m.info->GetAt(SelfFor(type, mutableSelf, m)));
    }
    // Member 10 sets bit 2 of byte 1, lowest bit first; ReadBodyInto tests the same position.
    if (written) bits[i / 8] |= static_cast<uint8_t>(1u << (i % 8));
  }
  std::memcpy(s.Buffer().data() + at, bits, static_cast<size_t>(bytes));
}

// ---- reading ----

template <typename O>
const Net::Type* ReadIndexedType(O& s, const Ctx& c, const Net::Type* declared, int64_t end) {
  // The index comes from the payload, so it must name a known type that fits the declared one
  // before an instance is made. A null `declared` accepts any type in the table.
  const uint16_t index = s.ReadUInt16();
  CheckEnd(s, end);
  const Net::Type* t = TypeAt(*c.t, index);
  if (t == nullptr) ThrowUnknownIndex(index);
  if (declared != nullptr && !t->IsAssignableTo(declared)) ThrowMistyped(t, declared);
  return t;
}

template <typename O>
Net::Object ReadTyped(O& s, const Ctx& c, const Net::Type* declared, int64_t end) {
  // Nothing in the bytes tells whether indices were recorded, so recordType must be what the
  // writer used; otherwise the next two bytes are taken for the wrong thing.
  const Net::Type* t = c.recordType ? ReadIndexedType(s, c, declared, end) : declared;
  return ReadNew(s, c, t, end);
}

template <typename O>
Net::Object ReadPrimitive(O& s, const Net::Type* t) {
  // ReadEnum keeps the enumeration as the type of the box, where the type code alone would give a
  // plain number.
  if (t->IsEnum()) return s.ReadEnum(t);
  return s.ReadValue(t->Code());
}

// An array of primitive elements; an enumeration array comes in the form
// of its underlying type and is converted element by element.
template <typename O>
Net::Object ReadPrimitiveArray(O& s, const Net::Type* arrayType, const Net::Type* item) {
  if (!item->IsEnum()) return s.ReadArray(item);
  Net::Object raw = s.ReadArray(item->Code());
  const Net::Type* rt = raw.GetType();
  const int32_t n = rt->Count(raw);
  Net::Object out = arrayType->MakeCollection(n);
  for (int32_t i = 0; i < n; ++i) arrayType->SetItem(out, i, rt->GetItem(raw, i));
  return out;
}

template <typename O>
Net::Object ReadObjectElements(O& s, const Ctx& c, const Member& m, int64_t end) {
  const uint32_t count = s.ReadUInt32();
  CheckEnd(s, end);
  if (count > static_cast<uint32_t>(INT32_MAX)) ThrowCountTooLarge();
  const auto n = static_cast<int32_t>(count);
  // Each element needs at least its bit, so a count of 80 requires 10 more bytes. The test comes
  // before the collection is made, so a false count cannot ask for more memory than the window
  // justifies.
  if (n > 0 && BitmapBytes(n) > Left(s, end)) ThrowCountTooLarge();
  const Net::Type* holder = m.Type;
  Net::Object coll = holder->MakeCollection(n);
  // Arrays are made with their n slots, while lists start without elements and need null entries
  // before SetItem can address them.
  if (!m.IsArray)
    for (int32_t i = 0; i < n; ++i) holder->AddItem(coll, Net::Object());
  if (n == 0) return coll;
  const int32_t bytes = BitmapBytes(n);
  std::vector<uint8_t> bits(static_cast<size_t>(bytes));
  for (int32_t i = 0; i < bytes; ++i) bits[static_cast<size_t>(i)] = s.ReadByte();
  for (int32_t i = 0; i < n; ++i) {
    // A clear bit has no bytes behind it; the slot keeps its null.
    if ((bits[static_cast<size_t>(i / 8)] & (1u << (i % 8))) == 0) continue;
    holder->SetItem(coll, i, ReadTyped(s, c, m.ItemType, end));
    CheckEnd(s, end);
  }
  return coll;
}

template <typename O>
Net::Object ReadDictionary(O& s, const Ctx& c, const Member& m, int64_t end) {
  if (!m.IsPrimitive1) ThrowKeyNotPrimitive();
  const uint32_t count = s.ReadUInt32();
  CheckEnd(s, end);
  // Counts at least one byte per pair, and does so before the dictionary is sized.
  if (static_cast<int64_t>(count) > Left(s, end)) ThrowCountTooLarge();
  const auto n = static_cast<int32_t>(count);
  Net::Object d = m.Type->MakeCollection(n);
  const Net::Type* vt = m.ItemType1;
  for (int32_t i = 0; i < n; ++i) {
    Net::Object k = ReadPrimitive(s, m.ItemType);
    CheckEnd(s, end);
    Net::Object v;
    if (m.IsPrimitive2) {
      // ItemTypes[0] is the element of an array or list value. For a plain value it equals the
      // value type, which is then read through `vt`.
      const Net::Type* item = m.ItemTypes[0];
      if (vt->IsArray())
        v = ReadPrimitiveArray(s, vt, item);
      else if (vt->IsGenericType())
        v = s.ReadList(item);
      else
        v = ReadPrimitive(s, vt);
    } else {
      v = ReadTyped(s, c, vt, end);
    }
    CheckEnd(s, end);
    m.Type->AddPair(d, k, v);
  }
  return d;
}

template <typename O>
Net::Object ReadValueOf(O& s, const Ctx& c, const Member& m, int64_t end) {
  // Mirrors WriteValueOf branch by branch. A new form has to be added to both in the same place,
  // or the reader loses its position.
  if (m.IsPrimitive) return ReadPrimitive(s, m.Type);
  if (m.IsArray || (m.IsGenericType && m.Type->GenericArguments().size() == 1)) {
    if (m.IsPrimitive1) return m.IsArray ? ReadPrimitiveArray(s, m.Type, m.ItemType) : s.ReadList(m.ItemType);
    return ReadObjectElements(s, c, m, end);
  }
  if (m.IsGenericType) return ReadDictionary(s, c, m, end);
  if (!c.ignore && !Registered(*c.t, m.Type)) ThrowNotMarked(m.Type);
  return ReadTyped(s, c, m.Type, end);
}

template <typename O>
void ReadSlot(O& s, const Ctx& c, const Member& m, void* p, int64_t end) {
  using detail::Slot;
  // Each case must consume exactly what WriteSlot wrote for the same slot. Only the struct case
  // uses `end`; for the others the caller checks the position afterwards.
  const int32_t o = m.fieldOffset;
  switch (static_cast<Slot>(m.fieldSlot)) {
    case Slot::Bool:
      At<bool>(p, o) = s.ReadBoolean();
      return;
    case Slot::U8:
      At<uint8_t>(p, o) = s.ReadByte();
      return;
    case Slot::I8:
      At<int8_t>(p, o) = s.ReadSByte();
      return;
    case Slot::I16:
      At<int16_t>(p, o) = s.ReadInt16();
      return;
    case Slot::U16:
      At<uint16_t>(p, o) = s.ReadUInt16();
      return;
    case Slot::Char:
      At<char16_t>(p, o) = s.ReadChar();
      return;
    case Slot::I32:
      At<int32_t>(p, o) = s.ReadInt32();
      return;
    case Slot::U32:
      At<uint32_t>(p, o) = s.ReadUInt32();
      return;
    case Slot::F32:
      At<float>(p, o) = s.ReadFloat();
      return;
    case Slot::I64:
      At<int64_t>(p, o) = s.ReadInt64();
      return;
    case Slot::U64:
      At<uint64_t>(p, o) = s.ReadUInt64();
      return;
    case Slot::F64:
      At<double>(p, o) = s.ReadDouble();
      return;
    case Slot::String:
      At<std::string>(p, o) = s.ReadString();
      return;
    case Slot::OptString:
      At<std::optional<std::string>>(p, o) = s.ReadString();
      return;
    case Slot::Bytes:
      At<Net::Array<uint8_t>>(p, o) = s.ReadByteArray();
      return;
    case Slot::Struct: {
      if (!c.ignore && !Registered(*c.t, m.Type)) ThrowNotMarked(m.Type);
      // The index is consumed and checked, but its type is not used: the field's storage fixes the
      // type in advance.
      if (c.recordType) ReadIndexedType(s, c, m.Type, end);
      Net::Object none;
      ReadBodyInto(s, c, m.Type, none, static_cast<char*>(p) + o, end);
      return;
    }
    case Slot::None:
      return;
  }
}

template <typename O>
void ReadBodyInto(O& s, const Ctx& c, const Net::Type* type, Net::Object& result, void* self, int64_t end) {
  DepthGuard depth;
  const MemberList& members = MembersOf(*c.t, type);
  const int32_t bytes = BitmapBytes(static_cast<int64_t>(members.size()));
  // Makes sure the whole bitmap lies inside the window before its bytes are read.
  if (bytes > Left(s, end)) ThrowPastWindow();
  std::array<uint8_t, 64> small{};
  std::vector<uint8_t> large;
  uint8_t* bits = small.data();
  if (bytes > static_cast<int32_t>(small.size())) {
    large.assign(static_cast<size_t>(bytes), 0);
    bits = large.data();
  }
  for (int32_t i = 0; i < bytes; ++i) bits[i] = s.ReadByte();
  for (size_t i = 0; i < members.size(); ++i) {
    // An absent member keeps what the new instance holds, be it the type's default or what a
    // constructor set.
    if ((bits[i / 8] & (1u << (i % 8))) == 0) continue;
    const Member& m = *members[i];
    if (m.info == nullptr) {
      m.SetValue(result, ReadValueOf(s, c, m, end));
    } else if (m.fieldSlot != 0) {
      ReadSlot(s, c, m, SelfFor(type, self, m), end);
    } else {
      Net::Object v = ReadValueOf(s, c, m, end);
      // Checked before the store, so a value that ran past the window does not reach the setter.
      // On the other two routes the check at the end of the loop follows the store.
      CheckEnd(s, end);
      m.info->SetAt(SelfFor(type, self, m), v);
    }
    CheckEnd(s, end);
  }
}

// Picks a starting value by kind and lets the body fill it. Strings, arrays and collections have a
// pseudo-member that replaces this value, so an array whose bit is clear stays null while a string
// or list stays empty.
template <typename O>
Net::Object ReadNew(O& s, const Ctx& c, const Net::Type* type, int64_t end) {
  Net::Object result;
  const Known& k = K();
  if (type == k.string)
    result = Net::Object::Box(std::string());
  else if (type->IsArray())
    result = Net::Object();
  else if (type->IsValueType())
    result = type->DefaultValue();
  else if (type->Collection() != CollectionKind::None)
    result = type->MakeCollection(0);
  else if (type == k.dbnull)
    result = Net::Object();
  else
    result = type->CreateInstance();
  // Null for arrays and DBNull, which start without storage. A pseudo-member does not need it,
  // since it works on `result`.
  void* self = result.IsNull() ? nullptr : result.AddressAs(type);
  ReadBodyInto(s, c, type, result, self, end);
  return result;
}

// ---- payload helpers ----

std::string ParameterTexts(const Net::Array<Net::Object>& pars) {
  std::string out;
  if (pars.IsNull()) return out;
  // One bracket per parameter for the log, so {1, null} reads [1][null].
  for (const Net::Object& p : pars) {
    out += '[';
    out += p.IsNull() ? std::string("null") : p.ToString();
    out += ']';
  }
  return out;
}

void LogModelFailure(const std::optional<std::string>& func, const Net::Array<Net::Object>& pars,
                     const std::exception& e) {
  NDebug::LogError("序列化:函数:" + func.value_or(std::string()) + " 参数:" + ParameterTexts(pars) +
                   "方法出错 详细信息:" + ErrorText(e));
}

bool IsNullParameter(const Net::Object& p) { return p.IsNull() || p.GetType() == K().dbnull; }

// Reads index-and-body parameters until the window ends; an unknown index
// stops with `error` set.
template <typename O>
void ReadParameters(O& s, const Ctx& c, int64_t end, Share::FuncData& fd) {
  // The thread's spare vector (taken, so a nested decode gets its own).
  thread_local std::vector<Net::Object> spare;
  std::vector<Net::Object> pars;
  pars.swap(spare);
  pars.clear();
  // Runs on a throw as well. Clearing first drops the decoded objects, and a vector grown past 64
  // entries is not kept, so one large payload does not hold its memory for the life of the thread.
  struct GiveBack {
    std::vector<Net::Object>& pars;
    ~GiveBack() {
      pars.clear();
      if (pars.capacity() <= 64) spare.swap(pars);
    }
  } giveBack{pars};
  while (s.Position() < end) {
    const uint16_t index = s.ReadUInt16();
    CheckEnd(s, end);
    // The index of DBNull, written without a body for a null parameter, so the next index follows
    // directly.
    if (index == 15) {
      pars.emplace_back();
      continue;
    }
    const Net::Type* t = TypeAt(*c.t, index);
    if (t == nullptr) {
      // A body carries no length, so one of an unknown type cannot be skipped. Reading stops and
      // the parameters before it are kept.
      fd.error = true;
      break;
    }
    pars.push_back(ReadNew(s, c, t, end));
    CheckEnd(s, end);
  }
  Net::Array<Net::Object> out(static_cast<int32_t>(pars.size()));
  std::move(pars.begin(), pars.end(), out.begin());
  // Set only when the loop ends without a throw; after one, DecodePayload leaves `pars` null.
  fd.pars = std::move(out);
}

// The position, written length and packed-record state of a segment, so a
// failed write can be undone.
class WriteMark {
 public:
  explicit WriteMark(Segment& s) : s_(s), position_(s.Position()), count_(s.Count()) {
    if (auto* s2 = dynamic_cast<System::Segment2*>(&s)) {
      packed_ = s2;
      recordIndex_ = s2->RecordIndex();
      recordBit_ = s2->RecordBitIndex();
      const Net::Array<uint8_t>& b = s.Buffer();
      // The record byte itself is saved because later packed writes may set bits in it, which
      // resetting the indices alone would not undo.
      if (!b.IsNull() && recordIndex_ >= 0 && recordIndex_ < b.Length()) recordByte_ = b[recordIndex_];
    }
  }
  void Restore() noexcept {
    s_.Position(position_);
    s_.Count(count_);
    if (packed_ != nullptr) {
      packed_->RecordIndex(recordIndex_);
      packed_->RecordBitIndex(recordBit_);
      // Fetched again, since the failed write may have replaced the buffer; the index is tested
      // against the new length.
      const Net::Array<uint8_t>& b = s_.Buffer();
      if (!b.IsNull() && recordIndex_ >= 0 && recordIndex_ < b.Length()) b.data()[recordIndex_] = recordByte_;
    }
  }

 private:
  Segment& s_;
  int32_t position_;
  int32_t count_;
  System::Segment2* packed_ = nullptr;
  int32_t recordIndex_ = 0;
  uint8_t recordBit_ = 0;
  uint8_t recordByte_ = 0;
};

bool WriteSingle(Segment& s, const Net::Object& obj, bool writeIndex, bool recordType, bool ignore) {
  // A null writes nothing and counts as success, so a reader finds no bytes for it.
  if (obj.IsNull()) return true;
  WriteMark mark(s);
  try {
    const Ctx c{&Snapshot(), recordType, ignore};
    const Net::Type* t = obj.GetType();
    detail::WithOutput(s, [&](auto& o) {
      if (writeIndex) o.Write(IndexIn(*c.t, t));
      WriteBody(o, c, t, obj, obj.Raw());
    });
    // Inside the try block, so a failure while flushing is also rolled back.
    s.Flush(false);
    return true;
  } catch (const std::exception& e) {
    // Restored before the log text is built, so the segment is already back if ToString throws.
    mark.Restore();
    NDebug::LogError("序列化:" + obj.ToString() + "出错 详细信息:" + ErrorText(e));
    return false;
  }
}

template <typename O>
Net::Object ReadSingleIn(O& s, const Net::Type* type, bool recordType, bool ignore, int64_t end) {
  const Ctx c{&Snapshot(), recordType, ignore};
  // With recordType the payload chooses the type, and `type` is just a bound that may be null.
  // Without it `type` is the only source and must be given.
  const Net::Type* t = recordType ? ReadIndexedType(s, c, type, end) : type;
  if (t == nullptr) throw ArgumentNullError("type");
  Net::Object v = ReadNew(s, c, t, end);
  CheckEnd(s, end);
  return v;
}

Net::Object ReadSingle(Segment& s, const Net::Type* type, bool recordType, bool ignore, int64_t end) {
  return detail::WithInput(s, [&](auto& in) { return ReadSingleIn(in, type, recordType, ignore, end); });
}

// The model payload (head first) or the name-first payload.
Share::FuncData DecodePayload(const Net::Array<uint8_t>& buffer, int32_t index, int32_t count, bool recordType,
                              bool ignore, bool nameFirst) {
  Share::FuncData fd;
  try {
    const Ctx c{&Snapshot(), recordType, ignore};
    std::shared_ptr<Segment> s = System::UnpooledSegment(buffer, index, count);
    const int64_t end = static_cast<int64_t>(index) + count;
    if (nameFirst) {
      std::string name = s->ReadString();
      CheckEnd(*s, end);
      // Stored before the parameters are read, so a failure among them can still be logged with
      // the name.
      fd.name = std::move(name);
    } else {
      detail::ReadHead(*s, end, fd);
    }
    detail::WithInput(*s, [&](auto& in) { ReadParameters(in, c, end, fd); });
  } catch (const std::exception& e) {
    NDebug::LogError("解析[" + fd.name.value_or(std::string()) + "]出错 详细信息:" + ErrorText(e));
    // A failure leaves `pars` null, unlike an unknown index, which sets `error` but keeps the
    // parameters read so far.
    fd.pars = nullptr;
    fd.error = true;
  }
  return fd;
}

// Positions count from the start of the buffer and not of the window, so the offset is part of the
// end.
int64_t WindowEnd(const Segment& s) { return static_cast<int64_t>(s.Offset()) + s.Count(); }

}  // namespace

// ---- registration ----

const NetConvertBinary::Tables& NetConvertBinary::Current() { return Snapshot(); }

// Starts from the built-in types and drops those registered earlier, which is why it does not go
// through Mutate with its copy of the current tables. Calls already running finish on the snapshot
// they hold.
bool NetConvertBinary::Init() {
  EnsureModules();
  State& s = S();
  std::lock_guard<std::mutex> g(s.write);
  auto next = std::make_unique<Tables>();
  BuildBase(*next);
  Publish(std::move(next));
  return true;
}

void NetConvertBinary::AddSerializeBaseType() {
  Mutate([](Tables& t) { AddBaseTo(t); });
}

void NetConvertBinary::AddBaseType(const Net::Type* type) {
  if (type == nullptr) throw ArgumentNullError("type");
  // The first look avoids a copy of the tables for a known type. The test is repeated in the draft
  // because another thread may register the type in between.
  if (Registered(Snapshot(), type)) return;
  Mutate([type](Tables& t) {
    if (!Registered(t, type)) Register(t, type);
  });
}

void NetConvertBinary::AddSerializeType(const Net::Type* type, std::optional<std::vector<std::string>> onlyFields,
                                        std::vector<std::string> ignoreFields) {
  Mutate([&](Tables& t) { AddSerializeTypeTo(t, type, std::move(onlyFields), std::move(ignoreFields)); });
}

void NetConvertBinary::AddNetworkType(std::span<const Net::Type* const> types) {
  // Each type is published on its own: when the third one throws as a duplicate, the first two
  // stay registered.
  for (const Net::Type* t : types) AddSerializeType(t, std::nullopt, {});
}

void NetConvertBinary::AddNetworkTypeAssembly(const Net::Type* value) {
  if (value == nullptr) throw ArgumentNullError("value");
  // Registers the whole module that `value` belongs to, not just `value` itself.
  const Net::Module* module = value->GetModule();
  if (module == nullptr) throw ArgumentError(value->FullName() + " belongs to no module.", "value");
  const Net::Module* modules[] = {module};
  AddNetworkAssembly(modules);
}

void NetConvertBinary::AddNetworkAssembly(std::span<const Net::Module* const> assemblies) {
  // One change covers all the assemblies, so a null entry throws before anything is published. The
  // order of the assemblies, and of the types in each, decides the indices.
  Mutate([&](Tables& t) {
    for (const Net::Module* m : assemblies) {
      if (m == nullptr) throw ArgumentNullError("assemblies");
      for (const Net::Type* type : m->Types()) {
        if (!type->IsPublic() || type->IsNested() || type->IsAbstract() || type->IsGenericType() ||
            type->IsGenericTypeDefinition())
          continue;
        if (!Registered(t, type)) Register(t, type);
      }
    }
  });
}

void NetConvertBinary::MakeNonSerializedAttribute(std::type_index mark) {
  // Member lists that exist already keep their members; the new mark counts for lists built after
  // this call.
  Mutate([mark](Tables& t) { t.nonSerialized = mark; });
}

uint16_t NetConvertBinary::TypeToIndex(const Net::Type* type) {
  if (type == nullptr) throw ArgumentNullError("type");
  return IndexIn(Snapshot(), type);
}

// Gives null for an unknown index, whereas TypeToIndex throws for an unknown type.
const Net::Type* NetConvertBinary::IndexToType(uint16_t typeIndex) { return TypeAt(Snapshot(), typeIndex); }

// Works for types without an index too: the list is built and stored, but the type stays
// unregistered.
std::shared_ptr<const MemberList> NetConvertBinary::GetMembers(const Net::Type* type) {
  if (type == nullptr) throw ArgumentNullError("type");
  std::shared_ptr<const MemberList> list;
  if (Snapshot().map.TryGetValue(type, list)) return list;
  Mutate([&](Tables& t) {
    // Another thread may have built the list since the first look; its list is then used, so
    // callers share one.
    if (t.map.TryGetValue(type, list)) return;
    list = BuildMembers(t, type);
    PutMembers(t, type, list);
  });
  return list;
}

// ---- model and name-first payloads ----

Net::Array<uint8_t> NetConvertBinary::SerializeModel(const Share::RPCModel& model, bool recordType) {
  try {
    if (model.pars.IsNull()) throw NullReferenceError("Object reference not set to an instance of an object.");
    const Ctx c{&Snapshot(), recordType, false};
    SegmentGuard g = SegmentGuard::Take();
    Segment& s = *g;
    detail::WriteHead(s, model.func, model.methodHash);
    detail::WithOutput(s, [&](auto& o) {
      for (const Net::Object& p : model.pars) {
        if (IsNullParameter(p)) {
          // A null keeps its place as two bytes without a body, so later parameters keep their
          // positions.
          o.Write(static_cast<uint16_t>(15));
          continue;
        }
        o.Write(IndexIn(*c.t, p.GetType()));
        WriteBody(o, c, p.GetType(), p, p.Raw());
      }
    });
    return s.ToArray(false, false);
  } catch (const std::exception& e) {
    LogModelFailure(model.func, model.pars, e);
    return Net::Array<uint8_t>(0);
  }
}

Share::FuncData NetConvertBinary::DeserializeModel(const Net::Array<uint8_t>& buffer, int32_t index, int32_t count,
                                                   bool recordType, bool ignore) {
  return DecodePayload(buffer, index, count, recordType, ignore, false);
}

Net::Array<uint8_t> NetConvertBinary::Serialize(const std::optional<std::string>& func,
                                                const Net::Array<Net::Object>& pars) {
  try {
    if (pars.IsNull()) throw NullReferenceError("Object reference not set to an instance of an object.");
    // Nested types are not recorded in this form, so the reader has to pass recordType as false.
    const Ctx c{&Snapshot(), false, false};
    SegmentGuard g = SegmentGuard::Take();
    Segment& s = *g;
    detail::WithOutput(s, [&](auto& o) {
      o.Write(func);
      for (const Net::Object& p : pars) {
        // Nulls are dropped without a trace: {1, null, 2} is read back as {1, 2}.
        if (IsNullParameter(p)) continue;
        o.Write(IndexIn(*c.t, p.GetType()));
        WriteBody(o, c, p.GetType(), p, p.Raw());
      }
    });
    return s.ToArray(false, false);
  } catch (const std::exception& e) {
    LogModelFailure(func, pars, e);
    return Net::Array<uint8_t>(0);
  }
}

Share::FuncData NetConvertBinary::Deserialize(const Net::Array<uint8_t>& buffer, int32_t index, int32_t count,
                                              bool recordType, bool ignore) {
  return DecodePayload(buffer, index, count, recordType, ignore, true);
}

// ---- single values ----

bool NetConvertBinary::SerializeObject(Segment& stream, const Net::Object& obj, bool recordType, bool ignore) {
  // The leading index is written exactly when recordType is set, which is what ReadSingleIn
  // expects.
  return WriteSingle(stream, obj, recordType, recordType, ignore);
}

std::shared_ptr<Segment> NetConvertBinary::SerializeObject(const Net::Object& obj, bool recordType, bool ignore) {
  SegmentGuard g = SegmentGuard::Take();
  // A failed write still gives the caller a segment, reset by Init, and not a null pointer.
  if (WriteSingle(*g, obj, recordType, recordType, ignore))
    g->Flush(true);
  else
    g->Init();
  return g.Release();
}

std::shared_ptr<Segment> NetConvertBinary::Serialize(const Net::Object& obj, bool recordType, bool ignore) {
  if (obj.IsNull()) return nullptr;
  SegmentGuard g = SegmentGuard::Take();
  // The index is written whatever recordType says, to match Deserialize on a segment, which always
  // reads one. A null object gives a null pointer here.
  if (!WriteSingle(*g, obj, true, recordType, ignore)) g->Init();
  return g.Release();
}

Net::Object NetConvertBinary::DeserializeObject(const std::shared_ptr<Segment>& segment, const Net::Type* type,
                                                bool isPush, bool recordType, bool ignore) {
  if (segment == nullptr) throw ArgumentNullError("segment");
  // With isPush a guard takes hold of the segment for the length of the call, so the caller should
  // not go on using it afterwards.
  SegmentGuard push(isPush ? segment : nullptr);
  return ReadSingle(*segment, type, recordType, ignore, WindowEnd(*segment));
}

Net::Object NetConvertBinary::DeserializeWindow(const Net::Array<uint8_t>& buffer, int32_t index, int32_t count,
                                                const Net::Type* type, bool recordType, bool ignore) {
  std::shared_ptr<Segment> s = System::UnpooledSegment(buffer, index, count);
  return ReadSingle(*s, type, recordType, ignore, static_cast<int64_t>(index) + count);
}

Net::Object NetConvertBinary::Deserialize(const std::shared_ptr<Segment>& segment, bool isPush, bool recordType,
                                          bool ignore) {
  if (segment == nullptr) throw ArgumentNullError("segment");
  SegmentGuard push(isPush ? segment : nullptr);
  const int64_t end = WindowEnd(*segment);
  // An exhausted segment reads as null, which matches WriteSingle writing nothing for a null
  // object.
  if (segment->Position() >= end) return {};
  const Ctx c{&Snapshot(), recordType, ignore};
  return detail::WithInput(*segment, [&](auto& in) -> Net::Object {
    const uint16_t index = in.ReadUInt16();
    CheckEnd(in, end);
    const Net::Type* t = TypeAt(*c.t, index);
    // An unknown index gives null and no exception, but its two bytes have been consumed.
    if (t == nullptr) return {};
    Net::Object v = ReadNew(in, c, t, end);
    CheckEnd(in, end);
    return v;
  });
}

// ---- bodies ----

void NetConvertBinary::WriteObject(Segment& segment, const Net::Type* type, const Net::Object& target, bool recordType,
                                   bool ignore) {
  if (type == nullptr) throw ArgumentNullError("type");
  const Ctx c{&Snapshot(), recordType, ignore};
  const void* self = nullptr;
  // A null target is allowed and gives a body with no bit set. Failures are thrown to the caller
  // from here, without the log and rollback that WriteSingle provides.
  if (!target.IsNull()) {
    self = target.AddressAs(type);
    if (self == nullptr) throw InvalidCastError("Specified cast is not valid.");
  }
  detail::WithOutput(segment, [&](auto& o) { WriteBody(o, c, type, target, self); });
}

Net::Object NetConvertBinary::ReadObject(Segment& segment, const Net::Type* type, bool recordType, bool ignore) {
  if (type == nullptr) throw ArgumentNullError("type");
  const Ctx c{&Snapshot(), recordType, ignore};
  // The type comes from the caller, and no leading index is read even with recordType, which then
  // affects nested objects alone. NetConvert reads that index itself before it calls this.
  const int64_t end = WindowEnd(segment);
  return detail::WithInput(segment, [&](auto& in) {
    Net::Object v = ReadNew(in, c, type, end);
    CheckEnd(in, end);
    return v;
  });
}

void NetConvertBinary::ThrowUnregistered(const char* cppName) {
  throw InvalidOperationError(std::string("Type not registered: ") + cppName);
}

}  // namespace Net::Serialize
