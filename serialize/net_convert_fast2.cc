#include "serialize/net_convert_fast2.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/text/to_text.h"
#include "runtime/buffers/buffer_pool.h"
#include "runtime/buffers/segment_guard.h"
#include "runtime/logging/n_debug.h"
#include "serialize/serialize_types.h"

namespace Net::Serialize {

using Net::System::BufferPool;
using Net::System::Segment;
using Net::System::SegmentGuard;

struct NetConvertFast2::Tables {
  TypesTable types;
  Types1Table types1;
  Types2Table types2;
  BindTypesTable bindTypes;
  // The bind instances that types2 points to.
  std::vector<std::shared_ptr<ISerialize<>>> binds;

  Tables() = default;
  Tables(const Tables& o)
      : types(o.types), types1(o.types1), types2(o.types2), bindTypes(o.bindTypes), binds(o.binds) {}
};

namespace {

using Tables = NetConvertFast2::Tables;

struct EnumBinds {
  BindFactory value, array, list;
};

struct State {
  // Held by every registration; readers never take it.
  std::recursive_mutex lock;
  std::atomic<const Tables*> current{nullptr};
  // Every snapshot ever published, kept for the readers still on one.
  std::vector<std::unique_ptr<Tables>> retired;
  // The base binds of the enumerations that C++ code has instantiated.
  std::unordered_map<const Net::Type*, EnumBinds> enums;
  std::once_flag once;
  std::atomic<bool> firstFailed{false};
  std::exception_ptr firstError;
};

State& S() {
  static State* s = new State();  // never destroyed: readers may run during exit
  return *s;
}

void Publish(State& s, std::unique_ptr<Tables> work) {
  s.current.store(work.get(), std::memory_order_release);
  s.retired.push_back(std::move(work));
}

std::string NameOf(const Net::Type* type) { return type == nullptr ? std::string() : type->FullName(); }

void Register(Tables& t, const Net::Type* type, std::shared_ptr<ISerialize<>> bind) {
  // At 65536 types the index wraps to 0, which Types already holds.
  const auto index = static_cast<uint16_t>(t.types.Count());
  t.types.Add(index, type);
  t.types1.Add(type, index);
  t.types2.Add(type, TypeBind{bind.get(), index});
  t.binds.push_back(std::move(bind));
}

template <typename T>
void AddBase(Tables& t) {
  const Net::Type* types[] = {Net::TypeOf<T>(), Net::TypeOf<Net::Array<T>>(), Net::TypeOf<Net::List<T>>()};
  if (!t.types2.ContainsKey(types[0])) Register(t, types[0], std::make_shared<Binding::BaseBind<T>>());
  if (!t.types2.ContainsKey(types[1])) Register(t, types[1], std::make_shared<Binding::BaseArrayBind<T>>());
  if (!t.types2.ContainsKey(types[2])) Register(t, types[2], std::make_shared<Binding::BaseListBind<T>>());
}

void AddBaseTypeInto(Tables& t) {
  AddBase<uint8_t>(t);
  AddBase<int8_t>(t);
  AddBase<bool>(t);
  AddBase<int16_t>(t);
  AddBase<uint16_t>(t);
  AddBase<char16_t>(t);
  AddBase<int32_t>(t);
  AddBase<uint32_t>(t);
  AddBase<float>(t);
  AddBase<int64_t>(t);
  AddBase<uint64_t>(t);
  AddBase<double>(t);
  AddBase<std::string>(t);
  AddBase<Net::Decimal>(t);
  AddBase<Net::DateTime>(t);
  AddBase<std::shared_ptr<Net::DBNull>>(t);
}

[[noreturn]] void ThrowNoBind(const std::string& name) {
  throw GeneralError("类型" + name + "尚未实现绑定类型,请使用工具生成绑定类型!");
}

const EnumBinds* FindEnum(State& s, const Net::Type* e) {
  auto it = s.enums.find(e);
  return it == s.enums.end() ? nullptr : &it->second;
}

void AddSerializeTypeInto(State& s, Tables& t, const Net::Type* type) {
  if (type == nullptr) throw ArgumentNullError("type");
  if (t.types2.ContainsKey(type)) throw GeneralError("已经添加" + type->FullName() + "键，不需要添加了!");
  const auto& args = type->GenericArguments();
  BindFactory factory;
  if (type->IsArray() && type->ElementType() != nullptr && type->ElementType()->IsEnum()) {
    if (const EnumBinds* e = FindEnum(s, type->ElementType())) factory = e->array;
  } else if (type->IsGenericType() && args.size() == 1 && args[0]->IsEnum()) {
    if (const EnumBinds* e = FindEnum(s, args[0])) factory = e->list;
  } else if (type->IsEnum()) {
    if (const EnumBinds* e = FindEnum(s, type)) factory = e->value;
  } else {
    BindTypeEntry entry;
    if (t.bindTypes.TryGetValue(type, entry)) factory = entry.factory;
  }
  if (!factory) ThrowNoBind(type->FullName());
  std::shared_ptr<ISerialize<>> bind = factory();
  if (bind == nullptr) ThrowNoBind(type->FullName());
  Register(t, type, std::move(bind));
}

void AddBindTypeInto(Tables& t, const Net::Type* type, std::string name, BindFactory factory) {
  if (type == nullptr) throw ArgumentNullError("type");
  if (t.bindTypes.ContainsKey(type)) throw GeneralError("已经有" + type->FullName() + "键存在!, 添加失败!");
  t.bindTypes.Add(type, BindTypeEntry{std::move(name), std::move(factory)});
}

// A table pair's factory: the bind type made through the registry.
BindFactory RegistryFactory(const Net::Type* bindType) {
  return [bindType]() -> std::shared_ptr<ISerialize<>> {
    Net::Object o = bindType->CreateInstance();
    void* p = o.AddressAs(Net::TypeOf<ISerialize<>>());
    if (p == nullptr) throw InvalidCastError("Specified cast is not valid.");
    return std::shared_ptr<ISerialize<>>(o.Holder(), static_cast<ISerialize<>*>(p));
  };
}

void InitBindInterfacesInto(State& s, Tables& t) {
  struct Found {
    Net::Object holder;
    const IBindingType* table;
  };
  const Net::Type* iface = Net::TypeOf<IBindingType>();
  std::vector<Found> tables;
  for (const Net::Module* m : Net::Registry::Modules()) {
    const Net::Type* bt = m->GetType("Binding.BindingType");
    if (bt == nullptr) continue;
    Net::Object o = bt->CreateInstance();
    void* p = (iface != nullptr && bt->IsAssignableTo(iface)) ? o.AddressAs(iface) : nullptr;
    if (p == nullptr) throw InvalidCastError("Specified cast is not valid.");
    tables.push_back({std::move(o), static_cast<const IBindingType*>(p)});
  }
  std::stable_sort(tables.begin(), tables.end(),
                   [](const Found& a, const Found& b) { return a.table->SortingOrder() < b.table->SortingOrder(); });
  for (const Found& f : tables) {
    for (const auto& [type, bindType] : f.table->BindTypes()) {
      if (bindType == nullptr) throw ArgumentNullError("bindType");
      AddBindTypeInto(t, type, bindType->FullName(), RegistryFactory(bindType));
      AddSerializeTypeInto(s, t, type);
    }
  }
}

// Runs `change` on a copy of the current snapshot (or on empty tables) and
// publishes it, also after a failure: what was registered before it stays.
template <typename F>
void Change(State& s, bool fresh, F&& change) {
  std::lock_guard<std::recursive_mutex> g(s.lock);
  const Tables* cur = s.current.load(std::memory_order_acquire);
  auto work = (fresh || cur == nullptr) ? std::make_unique<Tables>() : std::make_unique<Tables>(*cur);
  try {
    change(*work);
  } catch (...) {
    Publish(s, std::move(work));
    throw;
  }
  Publish(s, std::move(work));
}

void InitInto(State& s) {
  (void)SerializeTypesModule();
  Change(s, true, [&](Tables& t) {
    AddBaseTypeInto(t);
    InitBindInterfacesInto(s, t);
  });
}

std::string ErrorText(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

}  // namespace

const NetConvertFast2::Tables& NetConvertFast2::Current() {
  State& s = S();
  std::call_once(s.once, [&s] {
    try {
      InitInto(s);
    } catch (...) {
      std::lock_guard<std::recursive_mutex> g(s.lock);
      s.firstError = std::current_exception();
      s.firstFailed.store(true, std::memory_order_release);
    }
  });
  if (s.firstFailed.load(std::memory_order_acquire)) {
    std::exception_ptr e;
    {
      std::lock_guard<std::recursive_mutex> g(s.lock);
      e = s.firstError;
    }
    if (e) std::rethrow_exception(e);
  }
  const Tables* t = s.current.load(std::memory_order_acquire);
  if (t == nullptr) {
    // Only after a failed first Init whose error was cleared meanwhile.
    std::lock_guard<std::recursive_mutex> g(s.lock);
    if (s.current.load(std::memory_order_acquire) == nullptr) Publish(s, std::make_unique<Tables>());
    t = s.current.load(std::memory_order_acquire);
  }
  return *t;
}

const NetConvertFast2::TypesTable& NetConvertFast2::Types() { return Current().types; }
const NetConvertFast2::Types1Table& NetConvertFast2::Types1() { return Current().types1; }
const NetConvertFast2::Types2Table& NetConvertFast2::Types2() { return Current().types2; }
const NetConvertFast2::BindTypesTable& NetConvertFast2::BindTypes() { return Current().bindTypes; }

bool NetConvertFast2::Init() {
  State& s = S();
  std::call_once(s.once, [] {});  // an explicit first Init replaces the automatic one
  std::lock_guard<std::recursive_mutex> g(s.lock);
  InitInto(s);
  s.firstFailed.store(false, std::memory_order_release);
  s.firstError = nullptr;
  return true;
}

void NetConvertFast2::AddBaseType() {
  (void)Current();
  Change(S(), false, [](Tables& t) { AddBaseTypeInto(t); });
}

void NetConvertFast2::InitBindInterfaces() {
  (void)Current();
  State& s = S();
  Change(s, false, [&s](Tables& t) { InitBindInterfacesInto(s, t); });
}

void NetConvertFast2::AddSerializeType(const Net::Type* type) {
  (void)Current();
  State& s = S();
  Change(s, false, [&](Tables& t) { AddSerializeTypeInto(s, t, type); });
}

void NetConvertFast2::AddSerializeType(std::span<const Net::Type* const> types) {
  (void)Current();
  State& s = S();
  Change(s, false, [&](Tables& t) {
    for (const Net::Type* type : types) AddSerializeTypeInto(s, t, type);
  });
}

namespace {

// The array and the list of `type`, as registered by C++ code; a form no
// code has made raises the no-bind text with the form's name.
const Net::Type* ArrayOf(const Net::Type* type) {
  const Net::Type* a = Net::Registry::FindType(type->FullName() + "[]");
  if (a == nullptr || !a->IsArray() || a->ElementType() != type) ThrowNoBind(type->FullName() + "[]");
  return a;
}
const Net::Type* ListOf(const Net::Type* type) {
  const Net::Type* def = Net::Registry::FindType("System.Collections.Generic.List`1");
  const Net::Type* args[] = {type};
  const Net::Type* l = def == nullptr ? nullptr : Net::Registry::FindInstance(def, args);
  if (l == nullptr) ThrowNoBind("System.Collections.Generic.List`1[" + type->FullName() + "]");
  return l;
}

void AddTripleInto(State& s, Tables& t, const Net::Type* type) {
  if (type == nullptr) throw ArgumentNullError("type");
  AddSerializeTypeInto(s, t, type);
  AddSerializeTypeInto(s, t, ArrayOf(type));
  AddSerializeTypeInto(s, t, ListOf(type));
}

}  // namespace

void NetConvertFast2::AddSerializeType3(const Net::Type* type) {
  (void)Current();
  State& s = S();
  Change(s, false, [&](Tables& t) { AddTripleInto(s, t, type); });
}

void NetConvertFast2::AddSerializeType3s(std::span<const Net::Type* const> types) {
  (void)Current();
  State& s = S();
  Change(s, false, [&](Tables& t) {
    for (const Net::Type* type : types) {
      if (type != nullptr && type->IsGenericType())
        AddSerializeTypeInto(s, t, type);
      else
        AddTripleInto(s, t, type);
    }
  });
}

void NetConvertFast2::AddBindType(const Net::Type* type, std::string name, BindFactory factory) {
  (void)Current();
  Change(S(), false, [&](Tables& t) { AddBindTypeInto(t, type, std::move(name), std::move(factory)); });
}

void NetConvertFast2::RememberEnumBinds(const Net::Type* type, BindFactory value, BindFactory array, BindFactory list) {
  if (type == nullptr) throw ArgumentNullError("type");
  State& s = S();
  std::lock_guard<std::recursive_mutex> g(s.lock);
  s.enums.try_emplace(type, EnumBinds{std::move(value), std::move(array), std::move(list)});
}

const Net::Type* NetConvertFast2::IndexToType(uint16_t typeIndex) {
  const Net::Type* type = nullptr;
  Current().types.TryGetValue(typeIndex, type);
  return type;
}

uint16_t NetConvertFast2::TypeToIndex(const Net::Type* type) {
  uint16_t index = 0;
  if (type != nullptr && Current().types1.TryGetValue(type, index)) return index;
  const std::string name = NameOf(type);
  throw GeneralError("没有注册[" + name + "]类为序列化对象, 请使用序列化生成工具生成" + name +
                     "绑定类! (如果是基类,请联系作者修复!谢谢)");
}

const ISerialize<>* NetConvertFast2::Find(const Tables& t, const Net::Type* type) {
  TypeBind tb;
  if (type == nullptr || !t.types2.TryGetValue(type, tb)) return nullptr;
  return tb.bind;
}

void NetConvertFast2::ThrowNotRegistered(const Net::Type* type, bool decoding) {
  throw GeneralError("请注册或绑定:" + NameOf(type) + (decoding ? "类型后才能反序列化!" : "类型后才能序列化!"));
}

void NetConvertFast2::LogEncodeFailure(const std::string& text, const std::exception_ptr& error) {
  NDebug::LogError("序列化:" + text + "出错 详细信息:" + ErrorText(error));
}

std::shared_ptr<Segment> NetConvertFast2::TakeSegment() { return BufferPool::Take(); }

void NetConvertFast2::FinishEncode(Segment& s, bool ok) {
  s.Count(ok ? s.Position() : 0);
  s.Position(0);
}

void NetConvertFast2::Push(const std::shared_ptr<Segment>& segment) { BufferPool::Push(segment); }

Net::Array<uint8_t> NetConvertFast2::SerializeModel(const Net::Share::RPCModel& model) {
  const Tables& t = Current();
  SegmentGuard guard = SegmentGuard::Take();
  Segment& s = *guard;
  try {
    const bool hasFunc = model.func.has_value() && !model.func->empty();
    uint8_t head = 0;
    if (hasFunc) head |= 0x01;
    if (model.methodHash != 0) head |= 0x02;
    s.WriteByte(head);
    if (hasFunc) s.Write(std::string_view(*model.func));
    if (model.methodHash != 0) s.Write(static_cast<uint16_t>(model.methodHash));
    if (model.pars.IsNull()) throw NullReferenceError("Object reference not set to an instance of an object.");
    const uint16_t nullIndex = TypeToIndex(Net::Registry::DBNullType());
    for (const Net::Object& par : model.pars) {
      if (par.IsNull()) {
        s.Write(nullIndex);
        continue;
      }
      const Net::Type* type = par.GetType();
      s.Write(TypeToIndex(type));
      const ISerialize<>* tb = Find(t, type);
      if (tb == nullptr) ThrowNotRegistered(type, false);
      tb->WriteValue(par, s);
    }
    const int32_t n = s.Position();
    Net::Array<uint8_t> out(n);
    if (n > 0) std::memcpy(out.data(), s.Buffer().data(), static_cast<size_t>(n));
    return out;
  } catch (...) {
    NDebug::LogError("序列化func:[" + model.func.value_or(std::string()) + "]hash:[" + ToText(model.methodHash) +
                     "]出错 详细信息:" + ErrorText(std::current_exception()));
    return Net::Array<uint8_t>(0);
  }
}

Net::Share::FuncData NetConvertFast2::DeserializeModel(const std::shared_ptr<Segment>& segment, bool isPush) {
  const Tables& t = Current();
  Net::Share::FuncData fd;
  Segment& s = *segment;
  try {
    // Each part is taken only once it is known to lie inside the window.
    const uint8_t head = s.ReadByte();
    CheckWindow(s);
    if (head & 0x01) {
      std::string name = s.ReadString();
      CheckWindow(s);
      fd.name = std::move(name);
    }
    if (head & 0x02) {
      const uint16_t hash = s.ReadUInt16();
      CheckWindow(s);
      fd.hash = hash;
    }
    const Net::Type* nullType = Net::Registry::DBNullType();
    const int64_t end = static_cast<int64_t>(s.Offset()) + s.Count();
    std::vector<Net::Object> pars;
    while (s.Position() < end) {
      const uint16_t index = s.ReadUInt16();
      CheckWindow(s);
      const Net::Type* type = nullptr;
      if (!t.types.TryGetValue(index, type) || type == nullptr) {
        fd.error = true;
        break;
      }
      if (type == nullType) {
        pars.emplace_back();
        continue;
      }
      const ISerialize<>* tb = Find(t, type);
      if (tb == nullptr) ThrowNotRegistered(type, true);
      pars.push_back(tb->ReadValue(s));
      CheckWindow(s);
    }
    fd.pars = Net::Array<Net::Object>::FromVector(std::move(pars));
  } catch (...) {
    NDebug::LogError("解析func:[" + fd.name.value_or(std::string()) + "]hash:[" + ToText(fd.hash) +
                     "]出错 详细信息:" + ErrorText(std::current_exception()));
    fd.error = true;
    fd.pars = nullptr;
    return fd;
  }
  if (isPush) Push(segment);
  return fd;
}

std::shared_ptr<Segment> NetConvertFast2::SerializeObject(const Net::Object& value) {
  const Tables& t = Current();
  std::shared_ptr<Segment> s = TakeSegment();
  bool ok = false;
  try {
    const Net::Type* type = value.GetType();
    const ISerialize<>* tb = Find(t, type);
    if (tb == nullptr) ThrowNotRegistered(type, false);
    tb->WriteValue(value, *s);
    ok = true;
  } catch (...) {
    LogEncodeFailure(value.ToString(), std::current_exception());
  }
  FinishEncode(*s, ok);
  return s;
}

std::shared_ptr<Segment> NetConvertFast2::SerializeObject(const Net::Type* type, const Net::Object& value) {
  const Tables& t = Current();
  std::shared_ptr<Segment> s = TakeSegment();
  bool ok = false;
  try {
    const ISerialize<>* tb = Find(t, type);
    if (tb == nullptr) ThrowNotRegistered(type, false);
    tb->WriteValue(value, *s);
    ok = true;
  } catch (...) {
    LogEncodeFailure(value.ToString(), std::current_exception());
  }
  FinishEncode(*s, ok);
  return s;
}

Net::Object NetConvertFast2::DeserializeObject(const Net::Type* type, const std::shared_ptr<Segment>& segment,
                                               bool isPush) {
  const Tables& t = Current();
  const ISerialize<>* tb = Find(t, type);
  if (tb == nullptr) ThrowNotRegistered(type, true);
  Net::Object value = tb->ReadValue(*segment);
  CheckWindow(*segment);
  if (isPush) Push(segment);
  return value;
}

}  // namespace Net::Serialize
