#pragma once
// NetConvertFast2: the serializer that encodes values through per-type binds.
// One process-wide registry gives every serializable type a 16-bit wire
// index (the number of types registered before it) and one bind:
//   0-47   the base types, each as (T, T[], List<T>) with the base binds;
//   48-95  the framework's bind table (SortingOrder 0);
//   96-    the other modules' tables (ascending SortingOrder, then module
//          order), then explicit registrations.
// Two peers agree on the wire only when their registries hold the same types
// at the same indices.
//
// The first use of any operation runs Init once (std::call_once), after the
// serialize module's registrations; when that automatic Init fails, every
// later use raises the same error until an explicit Init succeeds. Init may
// run again at run time (after a code module loads); it rebuilds from
// scratch, so explicit registrations must then be repeated.
//
// Threads: the tables are immutable snapshots. Registration builds a new
// snapshot under one lock and publishes it; readers take the current one
// with one acquire load and never lock. Replaced snapshots are retired, not
// freed, so a reader never touches released storage.
//
// Payloads (docs/WIRE.md): an RPC model is a head byte (01: func, 02: hash),
// the name, the compact 16-bit hash, then per parameter its compact 16-bit
// index and its bind body (index 45 alone for null). A single value is its
// bind body alone.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <type_traits>

#include "collections/my_dictionary.h"
#include "platform/core/array.h"
#include "platform/core/list.h"
#include "platform/reflection/registry.h"
#include "runtime/buffers/net_convert_base.h"
#include "runtime/buffers/segment.h"
#include "serialize/binds/base_binds.h"
#include "serialize/binds/iserialize.h"
#include "serialize/rpc_model.h"

namespace Net::Serialize {

// One registered type: its bind (owned by the registry for the life of the
// process) and its wire index.
struct TypeBind {
  const ISerialize<>* bind = nullptr;
  uint16_t hashCode = 0;
};

// Makes a bind instance.
using BindFactory = std::function<std::shared_ptr<ISerialize<>>()>;

// A type's entry in BindTypes: the bind's name and its factory.
struct BindTypeEntry {
  std::string name;
  BindFactory factory;
};

class NetConvertFast2 : public NetConvertBase {
 public:
  using TypesTable = Net::System::MyDictionary<uint16_t, const Net::Type*>;
  using Types1Table = Net::System::MyDictionary<const Net::Type*, uint16_t>;
  using Types2Table = Net::System::MyDictionary<const Net::Type*, TypeBind>;
  using BindTypesTable = Net::System::MyDictionary<const Net::Type*, BindTypeEntry>;

  // ---- tables (the current snapshot; valid for the life of the process) ----
  static const TypesTable& Types();
  static const Types1Table& Types1();
  static const Types2Table& Types2();
  static const BindTypesTable& BindTypes();

  // ---- registration ----
  // Clears the tables, then AddBaseType and InitBindInterfaces; true. A
  // failure keeps what was registered before it and raises.
  static bool Init();
  // Indices 0 to 47 on an empty registry; types already present are skipped.
  static void AddBaseType();
  // Applies the "Binding.BindingType" tables of the loaded modules: module
  // order, then a stable sort by SortingOrder; each pair enters BindTypes
  // (a type already there raises "已经有{0}键存在!, 添加失败!") and is
  // registered. A table that is not an IBindingType raises InvalidCastError.
  static void InitBindInterfaces();
  // Registers one type: "已经添加{0}键，不需要添加了!" when present; an
  // enumeration, its array or its list with the base binds (known once C++
  // code has instantiated them, see AddSerializeType<E>); a type of
  // BindTypes with its bind; otherwise "类型{0}尚未实现绑定类型,请使用工具生成绑定类型!".
  static void AddSerializeType(const Net::Type* type);
  static void AddSerializeType(std::span<const Net::Type* const> types);
  static void AddSerializeType(std::initializer_list<const Net::Type*> types) {
    AddSerializeType(std::span<const Net::Type* const>(types.begin(), types.size()));
  }
  template <typename T>
  static void AddSerializeType();
  // The type, its array and its list, in this order.
  static void AddSerializeType3(const Net::Type* type);
  template <typename T>
  static void AddSerializeType3();
  // A generic type alone, any other as its triple.
  static void AddSerializeType3s(std::span<const Net::Type* const> types);
  static void AddSerializeType3s(std::initializer_list<const Net::Type*> types) {
    AddSerializeType3s(std::span<const Net::Type* const>(types.begin(), types.size()));
  }
  // Keeps the base binds of enumeration E (instantiating E[] and List<E>),
  // so that a bind table's pairs for E, E[] and List<E> register with them.
  // A table's constructor calls it for its enumerations.
  template <typename E>
  static void KeepEnumBinds() {
    RememberEnum<E>();
  }
  // Adds a (type, bind) pair to BindTypes as a table would, with the same
  // duplicate rule, for binds made at run time. The type is not registered.
  static void AddBindType(const Net::Type* type, std::string name, BindFactory factory);

  // ---- lookups ----
  // Null when the index is not registered.
  static const Net::Type* IndexToType(uint16_t typeIndex);
  // Raises for an unregistered type.
  static uint16_t TypeToIndex(const Net::Type* type);

  // ---- RPC models ----
  // An empty array after a failure (logged).
  static Net::Array<uint8_t> SerializeModel(const Net::Share::RPCModel& model);
  // Reads from Position to Offset() + Count(); with isPush the segment goes
  // back to the pool after the parameters (and after an unknown index), never
  // after a failure.
  static Net::Share::FuncData DeserializeModel(const std::shared_ptr<Net::System::Segment>& segment,
                                               bool isPush = true);

  // ---- single values ----
  // A pooled segment, Position 0 and Count the bytes written; Count 0 after
  // a failure (logged). The caller pushes it.
  static std::shared_ptr<Net::System::Segment> SerializeObject(const Net::Object& value);
  template <typename T>
  static std::shared_ptr<Net::System::Segment> SerializeObject(const T& value);
  // The same with the bind of a declared type, for a value that may be null
  // (a null reference has no run-time type).
  static std::shared_ptr<Net::System::Segment> SerializeObject(const Net::Type* type, const Net::Object& value);
  // Writes at the caller's Position; after a failure (logged) Position goes
  // back to where it was and false is returned.
  template <typename T>
  static bool SerializeObject(const T& value, const std::shared_ptr<Net::System::Segment>& stream);
  // Raises for an unregistered type ("请注册或绑定:{0}类型后才能反序列化!")
  // and for a failing body; the segment is pushed (isPush) only after success.
  static Net::Object DeserializeObject(const Net::Type* type, const std::shared_ptr<Net::System::Segment>& segment,
                                       bool isPush = true);
  template <typename T>
  static T DeserializeObject(const std::shared_ptr<Net::System::Segment>& segment, bool isPush = true);

 public:
  // One snapshot of the four tables (internal).
  struct Tables;

 private:
  template <typename E>
  static void RememberEnum();
  template <typename T>
  static void RememberForms();
  static void RememberEnumBinds(const Net::Type* type, BindFactory value, BindFactory array, BindFactory list);
  static const Tables& Current();
  // The bind of a registered type; null when none.
  static const ISerialize<>* Find(const Tables& t, const Net::Type* type);
  [[noreturn]] static void ThrowNotRegistered(const Net::Type* type, bool decoding);
  static void LogEncodeFailure(const std::string& text, const std::exception_ptr& error);
  static std::shared_ptr<Net::System::Segment> TakeSegment();
  static void FinishEncode(Net::System::Segment& s, bool ok);
  static void Push(const std::shared_ptr<Net::System::Segment>& segment);
};

// ---- template bodies ----

template <typename E>
void NetConvertFast2::RememberEnum() {
  static_assert(std::is_enum_v<E>);
  (void)Net::TypeOf<Net::Array<E>>();
  (void)Net::TypeOf<Net::List<E>>();
  RememberEnumBinds(
      Net::TypeOf<E>(), [] { return std::make_shared<Binding::BaseBind<E>>(); },
      [] { return std::make_shared<Binding::BaseArrayBind<E>>(); },
      [] { return std::make_shared<Binding::BaseListBind<E>>(); });
}

template <typename T>
void NetConvertFast2::RememberForms() {
  if constexpr (std::is_enum_v<T>) {
    RememberEnum<T>();
  } else if constexpr (requires { typename T::value_type; }) {
    using E = typename T::value_type;
    if constexpr (std::is_enum_v<E> && (std::is_same_v<T, Net::Array<E>> || std::is_same_v<T, Net::List<E>>))
      RememberEnum<E>();
  }
}

template <typename T>
void NetConvertFast2::AddSerializeType() {
  RememberForms<T>();
  AddSerializeType(Net::TypeOf<T>());
}

template <typename T>
void NetConvertFast2::AddSerializeType3() {
  RememberForms<T>();
  (void)Net::TypeOf<Net::Array<T>>();
  (void)Net::TypeOf<Net::List<T>>();
  AddSerializeType3(Net::TypeOf<T>());
}

namespace detail {

// The type of a value as the encoders see it: its run-time type.
template <typename T>
const Net::Type* RuntimeTypeOf(const T& value) {
  if constexpr (Net::detail::IsSharedPtr<T>::value || std::is_same_v<T, Net::Object>) {
    return Net::Object::Box(value).GetType();
  } else {
    (void)value;
    return Net::TypeOf<T>();
  }
}

// The text of a value in the encoders' log line.
template <typename T>
std::string ValueText(const T& value) {
  if constexpr (requires { value.ToString(); })
    return std::string(value.ToString());
  else
    return Net::Object::Box(value).ToString();
}

// Writes through the typed interface when the bind has it, else boxed.
template <typename T>
void WriteBody(const ISerialize<>& bind, const T& value, Net::System::Segment& s) {
  if (auto typed = dynamic_cast<const ISerialize<T>*>(&bind))
    typed->Write(value, s);
  else
    bind.WriteValue(Net::Object::Box(value), s);
}

template <typename T>
T ReadBody(const ISerialize<>& bind, Net::System::Segment& s) {
  if (auto typed = dynamic_cast<const ISerialize<T>*>(&bind)) return typed->Read(s);
  return bind.ReadValue(s).template To<T>();
}

}  // namespace detail

template <typename T>
std::shared_ptr<Net::System::Segment> NetConvertFast2::SerializeObject(const T& value) {
  if constexpr (std::is_same_v<T, Net::Object>) {
    return SerializeObject(static_cast<const Net::Object&>(value));
  } else {
    const Tables& tables = Current();
    std::shared_ptr<Net::System::Segment> s = TakeSegment();
    bool ok = false;
    try {
      const Net::Type* type = detail::RuntimeTypeOf(value);
      const ISerialize<>* tb = Find(tables, type);
      if (tb == nullptr) ThrowNotRegistered(type, false);
      detail::WriteBody(*tb, value, *s);
      ok = true;
    } catch (...) {
      LogEncodeFailure(detail::ValueText(value), std::current_exception());
    }
    FinishEncode(*s, ok);
    return s;
  }
}

template <typename T>
bool NetConvertFast2::SerializeObject(const T& value, const std::shared_ptr<Net::System::Segment>& stream) {
  const Tables& tables = Current();
  const int32_t mark = stream->Position();
  try {
    const Net::Type* type = detail::RuntimeTypeOf(value);
    const ISerialize<>* tb = Find(tables, type);
    if (tb == nullptr) ThrowNotRegistered(type, false);
    if constexpr (std::is_same_v<T, Net::Object>)
      tb->WriteValue(value, *stream);
    else
      detail::WriteBody(*tb, value, *stream);
    return true;
  } catch (...) {
    LogEncodeFailure(detail::ValueText(value), std::current_exception());
    stream->Position(mark);
    return false;
  }
}

template <typename T>
T NetConvertFast2::DeserializeObject(const std::shared_ptr<Net::System::Segment>& segment, bool isPush) {
  if constexpr (std::is_same_v<T, Net::Object>) {
    static_assert(!std::is_same_v<T, Net::Object>, "name the type: DeserializeObject(type, segment)");
  } else {
    const Net::Type* type = Net::TypeOf<T>();
    const ISerialize<>* tb = Find(Current(), type);
    if (tb == nullptr) ThrowNotRegistered(type, true);
    T value = detail::ReadBody<T>(*tb, *segment);
    CheckWindow(*segment);
    if (isPush) Push(segment);
    return value;
  }
}

}  // namespace Net::Serialize
