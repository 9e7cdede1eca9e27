/*
 * Keeps one process-wide table of run-time type descriptions and uses them to find types, read and
 * write members, invoke methods and handle collections. A registration builds its types in a
 * Staging that just the registering thread can see; Publish then enters them all in the shared
 * maps under one exclusive lock. Registrations run one at a time under reg_mu, while lookups take
 * index_mu shared, and reg_mu is the outer lock of the two. Lookups in the registry first go
 * through Ensure, which loads the "System" module ahead of any other. Objects pair a type with
 * storage, and member access asks the type to turn that storage into the address of the declaring
 * type.
 */
#include "platform/reflection/registry.h"

#include <algorithm>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include "platform/time/date_time.h"
#include "platform/time/decimal.h"
#include "platform/time/time_span.h"

namespace Net {

// ---- RegistryAccess: the registry's writes into types and modules ----

struct RegistryAccess {
  static Module* NewModule(std::string_view name) {
    auto* m = new Module();  // never freed
    m->name_ = std::string(name);
    return m;
  }
  // The index is the module's position in State::modules, so it is known only at publication.
  static void SetModuleIndex(Module* m, int32_t i) { m->index_ = i; }
  // Flattens the interfaces: own ones first, then the base's without repeats, so own [IList] and
  // base [IList, IDictionary] give [IList, IDictionary]. The base must be finished earlier.
  // Publish goes in creation order, so a base from the same staging has to be created before its
  // derived type.
  static void FinishInterfaces(Type* t) {
    std::vector<const Type*> all = t->interfaces_;
    if (t->base_ != nullptr) {
      for (const Type* i : t->base_->all_interfaces_)
        if (std::find(all.begin(), all.end(), i) == all.end()) all.push_back(i);
    }
    t->all_interfaces_ = std::move(all);
  }
  static void SetCode(const Type* t, TypeCode c) { const_cast<Type*>(t)->code_ = c; }
  static Type* New(std::type_index cpp) { return new Type(cpp); }  // freed only if never published
  static void Free(Type* t) { delete t; }
  static void Free(Module* m) { delete m; }
  static void RegisterBaseLibrary(ModuleBuilder& m);
  static const Type* MakeInstance(const detail::InstanceSpec& spec);
};

namespace {

constexpr const char* kCastText = "Specified cast is not valid.";
constexpr const char* kCountText = "Parameter count mismatch.";
constexpr const char* kIndexText = "Index was outside the bounds of the array.";

// Types that one registration has created but other threads can't find yet. `created` keeps
// creation order, which Publish relies on, and `by_cpp` lets types under construction refer to
// each other.
struct Staging {
  Module* module = nullptr;  // null: instances made outside a module
  std::vector<Type*> created;
  std::unordered_map<std::type_index, Type*> by_cpp;
};

// Together with std::equal_to<>, is_transparent lets by_name be searched with a string_view
// without building a std::string. Strings are hashed as views, so stored keys and search keys
// agree.
struct StringHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

struct State {
  // Guards by_cpp, by_name, modules and by_id. Build callbacks run without it, since they do
  // lookups that take it themselves.
  std::shared_mutex index_mu;
  std::unordered_map<std::type_index, const Type*> by_cpp;
  // Types in different modules may share a full name; they are kept in order of publication and
  // FindType returns the first.
  std::unordered_map<std::string, std::vector<const Type*>, StringHash, std::equal_to<>> by_name;
  std::vector<const Module*> modules;
  // Indexed by Type::Id(). A slot is null where the id went to a type that was freed after a
  // failed registration.
  std::vector<const Type*> by_id;

  // Recursive because a build callback may need another type, and WithRegistration then locks it
  // again on the same thread.
  std::recursive_mutex reg_mu;  // one registration at a time
  // `started` is read and written under reg_mu; `ready` is the flag that Ensure can test without a
  // lock.
  bool started = false;
  std::atomic<bool> ready{false};
  std::atomic<int32_t> next_id{0};
  std::atomic<uint64_t> generation{0};

  // RegisterBaseLibrary sets these while its types are still staged. Other threads may read them
  // once they have seen `ready`.
  const Type* object_type = nullptr;
  const Type* type_type = nullptr;
  const Type* string_type = nullptr;
  const Type* void_type = nullptr;
  const Type* dbnull_type = nullptr;
};

// Built on first use, and kept for good so that lookups made while static objects are being
// destroyed still work.
State& S() {
  static State* s = new State();  // never destroyed
  return *s;
}

// Set while a build callback runs on this thread. Lookups use it to find types not yet published,
// and WithRegistration uses it to join the open registration.
thread_local Staging* t_staging = nullptr;

void Ensure();

// The caller holds reg_mu. The exclusive lock covers the whole loop, so readers see either none or
// all of a registration's types.
void Publish(Staging& st) {
  State& s = S();
  std::unique_lock g(s.index_mu);
  for (Type* t : st.created) {
    RegistryAccess::FinishInterfaces(t);
    // The first Type for a C++ type keeps the mapping; a later one is still found by name and id.
    // NoCpp is a shared marker for types without a C++ counterpart, so mapping it would tie it to
    // an arbitrary one of them.
    if (t->CppType() != std::type_index(typeid(detail::NoCpp))) s.by_cpp.try_emplace(t->CppType(), t);
    s.by_name[t->FullName()].push_back(t);
    // With 5 slots and id 7, the table grows to 8 and slots 5 and 6 start out null.
    if (static_cast<size_t>(t->Id()) >= s.by_id.size()) s.by_id.resize(static_cast<size_t>(t->Id()) + 1, nullptr);
    s.by_id[static_cast<size_t>(t->Id())] = t;
  }
  if (st.module != nullptr) {
    // Taken before the push_back, so the first module gets index 0.
    RegistryAccess::SetModuleIndex(st.module, static_cast<int32_t>(s.modules.size()));
    s.modules.push_back(st.module);
    // Instances made outside a module don't raise the generation; a new module does.
    s.generation.fetch_add(1, std::memory_order_acq_rel);
  }
}

// Runs `f` with `st` as this thread's staging. When it throws, nothing of the
// staging was published, so its types (and module) are freed.
template <typename F>
auto InStaging(Staging& st, F&& f) {
  // Must be cleared on both ways out, and before `st` goes away. A pointer left behind would make
  // later lookups on this thread read a dead Staging.
  t_staging = &st;
  try {
    // The result is stored so that t_staging can be cleared before returning, which means `f` has
    // to return a value; LoadModuleLocked returns a dummy 0 for this.
    auto r = f();
    t_staging = nullptr;
    return r;
  } catch (...) {
    t_staging = nullptr;
    for (Type* t : st.created) RegistryAccess::Free(t);
    // The module is null for instances made outside one, and deleting null does nothing.
    RegistryAccess::Free(st.module);
    throw;
  }
}

// The caller holds reg_mu. Loads can't be nested, because a staging has room for one module.
// Publication comes after the build has returned, so other threads don't see a half-built module.
const Module& LoadModuleLocked(std::string_view name, const std::function<void(ModuleBuilder&)>& build) {
  if (t_staging != nullptr) throw InvalidOperationError("A module is already being registered on this thread.");
  auto* mod = RegistryAccess::NewModule(name);
  Staging st;
  st.module = mod;
  ModuleBuilder mb(mod, &st);
  InStaging(st, [&] {
    build(mb);
    return 0;
  });
  Publish(st);
  return *mod;
}

// False means the type is unknown, and `out` is then left untouched.
bool HookTypeName(std::type_index type, std::string& out) {
  bool published = false;
  const Type* t = detail::LookupCpp(type, published);
  if (t == nullptr) return false;
  out = t->FullName();
  return true;
}

// Also false for a type that isn't an enum and for a value without a named constant.
bool HookEnumName(std::type_index type, int64_t value, std::string& out) {
  bool published = false;
  const Type* t = detail::LookupCpp(type, published);
  if (t == nullptr || !t->IsEnum()) return false;
  const std::string* name = t->ConstantName(value);
  if (name == nullptr) return false;
  out = *name;
  return true;
}

void Ensure() {
  State& s = S();
  // Pairs with the release store at the end: a thread that sees `ready` also sees the base library
  // pointers written before it. Other threads arriving during the first load wait on reg_mu.
  if (s.ready.load(std::memory_order_acquire)) return;
  std::lock_guard g(s.reg_mu);
  if (s.started) return;  // re-entry while the base library registers
  // Set before the load because the build callback does lookups that call Ensure again. Without
  // it, the inner call would try to load the module a second time.
  s.started = true;
  LoadModuleLocked("System", [](ModuleBuilder& m) { RegistryAccess::RegisterBaseLibrary(m); });
  try {
    SetToTextHooks(&HookTypeName, &HookEnumName);
  } catch (const GeneralError&) {
    // Someone installed other hooks first; theirs stay.
  }
  s.ready.store(true, std::memory_order_release);
}

// A primitive, enum or pointer value widened to 64 bits.
bool NumberOf(const Object& o, int64_t& out) {
  const Type* t = o.GetType();
  if (t == nullptr || !(t->IsPrimitive() || t->IsEnum())) return false;
  const void* p = o.Raw();
  // The code decides how the storage is read, so it must match the stored width. Codes without an
  // integer form here, such as Single or Decimal, give false.
  switch (t->Code()) {
    case TypeCode::Boolean:
      out = *static_cast<const bool*>(p) ? 1 : 0;
      return true;
    case TypeCode::Char:
      out = *static_cast<const char16_t*>(p);
      return true;
    case TypeCode::SByte:
      out = *static_cast<const int8_t*>(p);
      return true;
    case TypeCode::Byte:
      out = *static_cast<const uint8_t*>(p);
      return true;
    case TypeCode::Int16:
      out = *static_cast<const int16_t*>(p);
      return true;
    case TypeCode::UInt16:
      out = *static_cast<const uint16_t*>(p);
      return true;
    case TypeCode::Int32:
      out = *static_cast<const int32_t*>(p);
      return true;
    case TypeCode::UInt32:
      out = *static_cast<const uint32_t*>(p);
      return true;
    case TypeCode::Int64:
      out = *static_cast<const int64_t*>(p);
      return true;
    case TypeCode::UInt64:
      // Keeps the 64 bits as they are, so 18446744073709551615 comes out as -1 and later
      // comparisons are on the bit pattern.
      out = static_cast<int64_t>(*static_cast<const uint64_t*>(p));
      return true;
    default:
      return false;
  }
}

}  // namespace

void RegistryAccess::RegisterBaseLibrary(ModuleBuilder& m) {
  State& s = S();
  // Object goes first, because String and Type below take s.object_type as their base.
  s.object_type = m.Type<Object>("System.Object").Get();
  // Object is the root. The walks in Levels, IsSubclassOf and IsAssignableTo stop at a null base.
  const_cast<Type*>(s.object_type)->base_ = nullptr;
  s.void_type = m.NewType(std::type_index(typeid(void)), "System.Void", TypeKind::Void, true);
  SetCode(m.Struct<bool>("System.Boolean").Get(), TypeCode::Boolean);
  SetCode(m.Struct<char16_t>("System.Char").Get(), TypeCode::Char);
  SetCode(m.Struct<int8_t>("System.SByte").Get(), TypeCode::SByte);
  SetCode(m.Struct<uint8_t>("System.Byte").Get(), TypeCode::Byte);
  SetCode(m.Struct<int16_t>("System.Int16").Get(), TypeCode::Int16);
  SetCode(m.Struct<uint16_t>("System.UInt16").Get(), TypeCode::UInt16);
  SetCode(m.Struct<int32_t>("System.Int32").Get(), TypeCode::Int32);
  SetCode(m.Struct<uint32_t>("System.UInt32").Get(), TypeCode::UInt32);
  SetCode(m.Struct<int64_t>("System.Int64").Get(), TypeCode::Int64);
  SetCode(m.Struct<uint64_t>("System.UInt64").Get(), TypeCode::UInt64);
  SetCode(m.Struct<float>("System.Single").Get(), TypeCode::Single);
  SetCode(m.Struct<double>("System.Double").Get(), TypeCode::Double);
  SetCode(m.Struct<Decimal>("System.Decimal").Get(), TypeCode::Decimal);
  SetCode(m.Struct<DateTime>("System.DateTime").Get(), TypeCode::DateTime);
  m.Struct<TimeSpan>("System.TimeSpan");

  // Reported as a class with Object as its base, yet compared, hashed and printed by the value
  // operations of std::string.
  Type* str = m.NewType(std::type_index(typeid(std::string)), "System.String", TypeKind::Class, true);
  str->ops_ = detail::MakeValueOps<std::string>();
  str->code_ = TypeCode::String;
  str->base_ = s.object_type;
  s.string_type = str;

  auto dbnull = m.Type<DBNull>("System.DBNull");
  SetCode(dbnull.Get(), TypeCode::DBNull);
  s.dbnull_type = dbnull.Get();

  // The C++ type here is the pointer itself, so storage holds a `const Type*` and the functions
  // below dereference twice. Two values are equal when they point to the same description.
  Type* type = m.NewType(std::type_index(typeid(const Type*)), "System.Type", TypeKind::Class, true);
  type->abstract_ = true;
  type->base_ = s.object_type;
  type->ops_.equals = [](const Type&, const void* a, const void* b) {
    return *static_cast<const Type* const*>(a) == *static_cast<const Type* const*>(b);
  };
  type->ops_.hash = [](const Type&, const void* a) { return (*static_cast<const Type* const*>(a))->GetHashCode(); };
  type->ops_.to_text = [](std::string& out, const void* p) {
    out += (*static_cast<const Type* const*>(p))->FullName();
  };
  s.type_type = type;

  // The digits after the backtick give the arity: 1 for List, 2 for Dictionary.
  m.GenericDefinition("System.Collections.Generic.List`1", TypeKind::Class);
  m.GenericDefinition("System.Collections.Generic.Dictionary`2", TypeKind::Class);
  m.GenericDefinition("System.Collections.Generic.IList`1", TypeKind::Interface);
  m.GenericDefinition("System.Collections.Generic.IDictionary`2", TypeKind::Interface);
}

const Type* RegistryAccess::MakeInstance(const detail::InstanceSpec& spec) {
  return detail::WithRegistration([&](ModuleBuilder& mb) -> const Type* {
    bool published = false;
    // Checked while reg_mu is held, so when two threads ask for the same C++ type, the second
    // finds what the first has published instead of creating another.
    if (const Type* t = detail::LookupCpp(spec.cpp, published)) return t;
    // Created outside the module's own list: Module::GetType won't find it, but the registry will
    // by name, id or C++ type.
    Type* t = mb.NewType(spec.cpp, spec.fullName, spec.kind, false);
    t->collection_ = spec.collection;
    t->element_ = spec.element;
    t->definition_ = spec.definition;
    t->generic_args_ = spec.args;
    // Arguments count towards the arity only when the instance comes from a generic definition.
    t->arity_ = spec.definition != nullptr ? static_cast<int32_t>(spec.args.size()) : 0;
    t->ops_ = spec.ops;
    t->coll_ = spec.coll;
    if (spec.kind == TypeKind::Class) t->base_ = S().object_type;
    if (spec.kind == TypeKind::Pointer) t->code_ = TypeCode::Object;
    if (spec.iface_definition != nullptr) {
      // The name is the definition's followed by the arguments, such as
      // System.Collections.Generic.IDictionary`2[System.String,System.Int32]. FindInstance builds
      // names the same way, so the two must change together.
      std::string name = spec.iface_definition->FullName() + "[";
      for (size_t i = 0; i < spec.args.size(); ++i) {
        if (i > 0) name += ",";
        name += spec.args[i]->FullName();
      }
      name += "]";
      // Found by name because the interface has no C++ type of its own. Collections with the same
      // interface definition and arguments thus share one interface Type, which IsAssignableTo
      // needs since it compares pointers.
      const Type* iface = mb.Lookup(name);
      if (iface == nullptr) {
        Type* it = mb.NewType(std::type_index(typeid(detail::NoCpp)), name, TypeKind::Interface, false);
        it->definition_ = spec.iface_definition;
        it->generic_args_ = spec.args;
        it->arity_ = static_cast<int32_t>(spec.args.size());
        it->abstract_ = true;
        iface = it;
      }
      // Enters all_interfaces_ when Publish calls FinishInterfaces.
      t->interfaces_.push_back(iface);
    }
    return t;
  });
}

// ---- detail ----

namespace detail {

// Looks in the published map first, then in this thread's staging. `published` tells the caller
// whether the pointer is permanent: a staged type is returned with false, since it is freed if the
// build throws, so such a pointer must not be cached.
const Type* LookupCpp(std::type_index cpp, bool& published) {
  Ensure();
  State& s = S();
  {
    std::shared_lock g(s.index_mu);
    auto it = s.by_cpp.find(cpp);
    if (it != s.by_cpp.end()) {
      published = true;
      return it->second;
    }
  }
  published = false;
  if (t_staging != nullptr) {
    auto it = t_staging->by_cpp.find(cpp);
    if (it != t_staging->by_cpp.end()) return it->second;
  }
  return nullptr;
}

// Runs `make` under reg_mu and returns its type. The result may still be unpublished if a build is
// already open on this thread.
const Type* WithRegistration(const std::function<const Type*(ModuleBuilder&)>& make) {
  Ensure();
  State& s = S();
  std::lock_guard g(s.reg_mu);
  if (t_staging != nullptr) {
    // Joins the open registration, so the new type is published or freed together with everything
    // else in it.
    ModuleBuilder mb(t_staging->module, t_staging);
    return make(mb);
  }
  Staging st;
  ModuleBuilder mb(nullptr, &st);
  const Type* r = InStaging(st, [&] { return make(mb); });
  // If `make` returned an existing type, the staging is empty and this changes nothing.
  Publish(st);
  return r;
}

const Type* MakeInstance(const InstanceSpec& spec) { return RegistryAccess::MakeInstance(spec); }

const Type* BaseLibraryType(std::string_view fullName) {
  Ensure();
  const Module* base = nullptr;
  {
    std::shared_lock g(S().index_mu);
    // The first module is the base library, since LoadModule calls Ensure before it registers
    // anything else.
    if (!S().modules.empty()) base = S().modules.front();
  }
  if (base != nullptr) return base->GetType(fullName);
  // While the base library itself registers.
  if (t_staging != nullptr) {
    for (Type* t : t_staging->created)
      if (t->FullName() == fullName) return t;
  }
  return nullptr;
}

void ThrowInvalidCast() { throw InvalidCastError(kCastText); }
void ThrowNotRegistered(const char* cppName) {
  throw InvalidOperationError(std::string("Type not registered: ") + cppName);
}

// Compares the instance fields the type itself declares, private ones included, through their
// getters and Object::Equals. Inherited fields don't take part, and a type without fields has all
// its values equal. FieldsHash must use the same flags, or equal values could hash differently.
bool FieldsEqual(const Type& t, const void* a, const void* b) {
  for (const MemberInfo* f : t.GetFields(BindingFlags::Public | BindingFlags::NonPublic | BindingFlags::Instance |
                                         BindingFlags::DeclaredOnly)) {
    if (!f->GetAt(a).Equals(f->GetAt(b))) return false;
  }
  return true;
}

// Starts from the type id and folds in each field in order. Id 7 with field hashes 2 and 3 gives
// 7*31+2 = 219, then 219*31+3 = 6792; overflow wraps. Ids follow registration order, so the result
// may differ between runs and shouldn't be stored.
size_t FieldsHash(const Type& t, const void* a) {
  size_t h = static_cast<size_t>(t.Id());
  for (const MemberInfo* f : t.GetFields(BindingFlags::Public | BindingFlags::NonPublic | BindingFlags::Instance |
                                         BindingFlags::DeclaredOnly)) {
    h = h * 31 + f->GetAt(a).GetHashCode();
  }
  return h;
}

}  // namespace detail

// ---- ModuleBuilder ----

Type* ModuleBuilder::NewType(std::type_index cpp, std::string_view fullName, TypeKind kind, bool inModule) {
  auto* st = static_cast<Staging*>(staging_);
  // Names must be unique within a module; the same name in another module is accepted.
  if (inModule && module_ != nullptr) {
    for (const Net::Type* t : module_->types_) {
      // An instance is named after its definition until its arguments are given.
      if (t->FullName() == fullName && !t->IsGenericTypeDefinition())
        throw InvalidOperationError("Type registered twice in module " + module_->Name() + ": " +
                                    std::string(fullName));
    }
  }
  Net::Type* t = RegistryAccess::New(cpp);
  // Relaxed order is enough, as the id only has to be unique. Ids of failed registrations aren't
  // reused.
  t->id_ = S().next_id.fetch_add(1, std::memory_order_relaxed);
  t->kind_ = kind;
  t->SetFullName(std::string(fullName));
  if (inModule && module_ != nullptr) {
    t->module_ = module_;
    module_->types_.push_back(t);
  }
  // From here on InStaging frees the type if the build throws. The caller fills in base,
  // operations and code before publication.
  st->created.push_back(t);
  if (cpp != std::type_index(typeid(detail::NoCpp))) st->by_cpp.try_emplace(cpp, t);
  return t;
}

// `of` decides just whether the definition is abstract; its kind is GenericDefinition either way.
// The arity is read from the digits after the last backtick, so `12 gives 1, then 1*10+2 = 12, and
// a name without a backtick gives 0.
Type* ModuleBuilder::GenericDefinition(std::string_view fullName, TypeKind of) {
  Net::Type* t = NewType(std::type_index(typeid(detail::NoCpp)), fullName, TypeKind::GenericDefinition, true);
  auto tick = fullName.rfind('`');
  int32_t arity = 0;
  if (tick != std::string_view::npos) {
    for (size_t i = tick + 1; i < fullName.size() && fullName[i] >= '0' && fullName[i] <= '9'; ++i)
      arity = arity * 10 + (fullName[i] - '0');
  }
  t->arity_ = arity;
  t->abstract_ = of == TypeKind::Interface;
  return t;
}

// Takes the type off the module's list only. It stays in the staging, so it is still published, or
// freed on failure.
void ModuleBuilder::RemoveFromModule(Net::Type* t) {
  if (module_ != nullptr) {
    auto& v = module_->types_;
    v.erase(std::remove(v.begin(), v.end(), t), v.end());
  }
  t->module_ = nullptr;
}

// Prefers a type from the current registration to a published one of the same name;
// Registry::FindType looks in the opposite order.
const Type* ModuleBuilder::Lookup(std::string_view fullName) const {
  auto* st = static_cast<Staging*>(staging_);
  for (Net::Type* t : st->created)
    if (t->FullName() == fullName) return t;
  return Registry::FindType(fullName);
}

// ---- Registry ----

const Module& Registry::LoadModule(std::string_view name, const std::function<void(ModuleBuilder&)>& build) {
  // Called before the build so that the base library is complete and holds index 0. If `build`
  // throws, the error reaches the caller and nothing is published.
  Ensure();
  std::lock_guard g(S().reg_mu);
  return LoadModuleLocked(name, build);
}

// Returns a copy, so callers can walk it without holding the lock.
std::vector<const Module*> Registry::Modules() {
  Ensure();
  std::shared_lock g(S().index_mu);
  return S().modules;
}

const Module* Registry::FindModule(std::string_view simpleName) {
  for (const Module* m : Modules())
    if (m->Name() == simpleName) return m;
  return nullptr;
}

// Unknown names give null. Types still being built are found just on the thread that builds them.
const Type* Registry::FindType(std::string_view fullName) {
  Ensure();
  {
    std::shared_lock g(S().index_mu);
    auto it = S().by_name.find(fullName);
    if (it != S().by_name.end()) return it->second.front();
  }
  if (t_staging != nullptr) {
    for (Type* t : t_staging->created)
      if (t->FullName() == fullName) return t;
  }
  return nullptr;
}

// Drops the published flag, so inside a build callback the result may be a type that is still
// staged.
const Type* Registry::Find(std::type_index cpp) {
  bool published = false;
  return detail::LookupCpp(cpp, published);
}

// Finds an instance that is already registered and doesn't create one. A wrong number of arguments
// or a null argument gives null.
const Type* Registry::FindInstance(const Type* definition, std::span<const Type* const> args) {
  if (definition == nullptr || !definition->IsGenericTypeDefinition() ||
      static_cast<int32_t>(args.size()) != definition->GenericArity())
    return nullptr;
  std::string name = definition->FullName() + "[";
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == nullptr) return nullptr;
    if (i > 0) name += ",";
    name += args[i]->FullName();
  }
  name += "]";
  const Type* t = FindType(name);
  // Definitions in different modules can share a name, so a match by name must also come from this
  // very definition.
  return t != nullptr && t->GenericTypeDefinition() == definition ? t : nullptr;
}

// Null for an id out of range, not yet published, or lost to a failed registration.
const Type* Registry::ById(int32_t id) {
  Ensure();
  std::shared_lock g(S().index_mu);
  if (id < 0 || static_cast<size_t>(id) >= S().by_id.size()) return nullptr;
  return S().by_id[static_cast<size_t>(id)];
}

// A caller can keep this number with cached results and drop them when it has changed. Loading the
// base library counts as the first step.
uint64_t Registry::Generation() {
  Ensure();
  return S().generation.load(std::memory_order_acquire);
}

// Creates an object for a type chosen by incoming data. A refused type gives an empty Object,
// where Type::CreateInstance throws; errors from the constructor itself still pass through.
Object Registry::CreateFromWire(const Type* type, const Type* required) {
  if (type == nullptr || !type->IsWireConstructible() || type->IsAbstract() || type->IsGenericTypeDefinition())
    return {};
  // Tested before construction, so no constructor runs for a type the caller can't use.
  if (required != nullptr && !type->IsAssignableTo(required)) return {};
  const ConstructorInfo* c = type->DefaultConstructor();
  if (c == nullptr) return {};
  return c->Invoke(std::span<const Object>());
}

// An unknown name becomes a null type and so an empty Object.
Object Registry::CreateFromWire(std::string_view fullName, const Type* required) {
  return CreateFromWire(FindType(fullName), required);
}

const Type* Registry::ObjectType() {
  Ensure();
  return S().object_type;
}
const Type* Registry::TypeType() {
  Ensure();
  return S().type_type;
}
const Type* Registry::StringType() {
  Ensure();
  return S().string_type;
}
const Type* Registry::VoidType() {
  Ensure();
  return S().void_type;
}
const Type* Registry::DBNullType() {
  Ensure();
  return S().dbnull_type;
}

// Every caller gets the same instance. It is held through a leaked pointer, so it outlives static
// destruction.
const std::shared_ptr<DBNull>& DBNull::Value() {
  static const auto* v = new std::shared_ptr<DBNull>(std::make_shared<DBNull>());
  return *v;
}

// ---- Type ----

std::string_view TypeCodeName(TypeCode code) {
  switch (code) {
    case TypeCode::Empty:
      return "Empty";
    case TypeCode::Object:
      return "Object";
    case TypeCode::DBNull:
      return "DBNull";
    case TypeCode::Boolean:
      return "Boolean";
    case TypeCode::Char:
      return "Char";
    case TypeCode::SByte:
      return "SByte";
    case TypeCode::Byte:
      return "Byte";
    case TypeCode::Int16:
      return "Int16";
    case TypeCode::UInt16:
      return "UInt16";
    case TypeCode::Int32:
      return "Int32";
    case TypeCode::UInt32:
      return "UInt32";
    case TypeCode::Int64:
      return "Int64";
    case TypeCode::UInt64:
      return "UInt64";
    case TypeCode::Single:
      return "Single";
    case TypeCode::Double:
      return "Double";
    case TypeCode::Decimal:
      return "Decimal";
    case TypeCode::DateTime:
      return "DateTime";
    case TypeCode::String:
      return "String";
  }
  // Reached for values outside the enumerators. Leaving out a default case lets compilers that
  // check enum switches report a newly added code.
  return "Object";
}

// Splits a full name into namespace, short name and nesting. "Shop.Outer+Inner[System.Int32][]"
// first loses its trailing "[]", leaving the head "Shop.Outer+Inner"; the namespace is "Shop", the
// type is nested, and the short name is "Inner[]".
void Type::SetFullName(std::string full) {
  full_name_ = std::move(full);
  // A view into full_name_, so the member must already hold the new text and stay unchanged below.
  std::string_view f = full_name_;
  std::string suffix;
  while (!f.empty()) {
    if (f.size() >= 2 && f.ends_with("[]")) {
      f.remove_suffix(2);
      // Marks are taken off the end, so each goes in front of those already found: "Int32*[]"
      // yields "[]" and then "*[]".
      suffix.insert(0, "[]");
    } else if (f.ends_with('*')) {
      f.remove_suffix(1);
      suffix.insert(0, "*");
    } else {
      break;
    }
  }
  // Cutting at the first bracket keeps dots and plus signs inside generic arguments out of the
  // searches below.
  std::string_view head = f.substr(0, f.find('['));
  std::string_view outer = head.substr(0, head.find('+'));
  auto dot = outer.rfind('.');
  namespace_ = dot == std::string_view::npos ? std::string() : std::string(outer.substr(0, dot));
  nested_ = head.find('+') != std::string_view::npos;
  auto last = head.find_last_of("+.");
  name_ = std::string(last == std::string_view::npos ? head : head.substr(last + 1)) + suffix;
}

bool Type::IsAssignableTo(const Type* target) const noexcept {
  if (target == nullptr) return false;
  if (target == this) return true;
  // Accepts interfaces too, whose base chain need not lead to Object. Void and pointers are the
  // exceptions.
  if (target == S().object_type) return kind_ != TypeKind::Void && kind_ != TypeKind::Pointer;
  for (const Type* b = base_; b != nullptr; b = b->base_)
    if (b == target) return true;
  // The list already includes the base's interfaces, so one search is enough. Types match by
  // pointer, with no conversion between instances of one definition.
  return std::find(all_interfaces_.begin(), all_interfaces_.end(), target) != all_interfaces_.end();
}

// Strict: a type isn't a subclass of itself, and a null argument gives false.
bool Type::IsSubclassOf(const Type* base) const noexcept {
  for (const Type* b = base_; b != nullptr; b = b->base_)
    if (b == base) return true;
  return false;
}

// Turns the address of this type's storage into that of `as`. A base may lie at another address
// inside the object, so the registered cast functions do each step. Direct casts are tried first,
// then paths through their targets: Circle to Shape to Drawable works if each step is registered.
// Null means there is no path; the casts must not form a cycle, or the search wouldn't end.
void* Type::CastTo(void* storage, const Type* as) const {
  if (storage == nullptr || as == nullptr) return nullptr;
  if (as == this) return storage;
  for (const Cast& c : casts_)
    if (c.to == as) return c.fn(storage);
  for (const Cast& c : casts_)
    if (void* r = c.to->CastTo(c.fn(storage), as)) return r;
  return nullptr;
}

// Position 0 is the type itself, followed by its bases from nearest to farthest. VisibleAt depends
// on that numbering.
std::vector<const Type*> Type::Levels(BindingFlags flags) const {
  std::vector<const Type*> v{this};
  if (!HasFlag(flags, BindingFlags::DeclaredOnly))
    for (const Type* b = base_; b != nullptr; b = b->base_) v.push_back(b);
  return v;
}

namespace {
bool VisibleAt(Visibility v, size_t level, BindingFlags flags) {
  // A private member shows only on the type that declares it; other non-public members are
  // inherited under the NonPublic flag.
  if (level > 0 && v == Visibility::Private) return false;
  return v == Visibility::Public ? HasFlag(flags, BindingFlags::Public) : HasFlag(flags, BindingFlags::NonPublic);
}
}  // namespace

// Without the Instance flag the result is empty. The type's own fields come before inherited ones,
// and a base field of the same name stays in the list.
std::vector<const MemberInfo*> Type::GetFields(BindingFlags flags) const {
  std::vector<const MemberInfo*> out;
  if (!HasFlag(flags, BindingFlags::Instance)) return out;
  auto levels = Levels(flags);
  for (size_t i = 0; i < levels.size(); ++i)
    for (const auto& f : levels[i]->fields_)
      if (VisibleAt(f->GetVisibility(), i, flags)) out.push_back(f.get());
  return out;
}

std::vector<const MemberInfo*> Type::GetProperties(BindingFlags flags) const {
  std::vector<const MemberInfo*> out;
  if (!HasFlag(flags, BindingFlags::Instance)) return out;
  auto levels = Levels(flags);
  for (size_t i = 0; i < levels.size(); ++i)
    for (const auto& f : levels[i]->properties_)
      if (VisibleAt(f->GetVisibility(), i, flags)) out.push_back(f.get());
  return out;
}

std::vector<const MethodInfo*> Type::GetMethods(BindingFlags flags) const {
  std::vector<const MethodInfo*> out;
  auto levels = Levels(flags);
  for (size_t i = 0; i < levels.size(); ++i) {
    for (const auto& m : levels[i]->methods_) {
      // Static methods come from the type itself only, even when the flags allow inherited
      // members; instance methods come from all levels.
      if (m->IsStatic() ? (i > 0 || !HasFlag(flags, BindingFlags::Static)) : !HasFlag(flags, BindingFlags::Instance))
        continue;
      if (VisibleAt(m->GetVisibility(), i, flags)) out.push_back(m.get());
    }
  }
  return out;
}

// Methods, then properties, then fields. Each entry has exactly one of its two pointers set.
std::vector<Type::AnyMember> Type::GetMembers(BindingFlags flags) const {
  std::vector<AnyMember> out;
  for (const MethodInfo* m : GetMethods(flags)) out.push_back({nullptr, m});
  for (const MemberInfo* p : GetProperties(flags)) out.push_back({p, nullptr});
  for (const MemberInfo* f : GetFields(flags)) out.push_back({f, nullptr});
  return out;
}

// The first match wins, so a field hides one of the same name in a base.
const MemberInfo* Type::GetField(std::string_view name, BindingFlags flags) const {
  for (const MemberInfo* f : GetFields(flags))
    if (f->Name() == name) return f;
  return nullptr;
}

const MemberInfo* Type::GetProperty(std::string_view name, BindingFlags flags) const {
  for (const MemberInfo* f : GetProperties(flags))
    if (f->Name() == name) return f;
  return nullptr;
}

// A field is preferred to a property of the same name, even if the field is inherited.
const MemberInfo* Type::GetMember(std::string_view name, BindingFlags flags) const {
  if (const MemberInfo* f = GetField(name, flags)) return f;
  return GetProperty(name, flags);
}

// With overloads, this returns the first one listed at the nearest level; the version with
// paramCount tells them apart by number of parameters.
const MethodInfo* Type::GetMethod(std::string_view name, BindingFlags flags) const {
  for (const MethodInfo* m : GetMethods(flags))
    if (m->Name() == name) return m;
  return nullptr;
}

const MethodInfo* Type::GetMethod(std::string_view name, int32_t paramCount, BindingFlags flags) const {
  for (const MethodInfo* m : GetMethods(flags))
    if (m->Name() == name && m->ParameterCount() == paramCount) return m;
  return nullptr;
}

std::vector<const MethodInfo*> Type::GetStaticMethods() const {
  return GetMethods(BindingFlags::Static | BindingFlags::Public | BindingFlags::NonPublic | BindingFlags::DeclaredOnly);
}

const ConstructorInfo* Type::GetConstructor(std::span<const Type* const> signature) const {
  for (const ConstructorInfo* c : ctors_) {
    auto p = c->ParameterTypes();
    // Needs the same length and the same Type at each position; convertible types don't match.
    if (std::equal(p.begin(), p.end(), signature.begin(), signature.end())) return c;
  }
  return nullptr;
}

Object Type::CreateInstance() const {
  const ConstructorInfo* c = IsAbstract() ? nullptr : DefaultConstructor();
  if (c == nullptr) throw InvalidOperationError("No parameterless constructor defined for type '" + full_name_ + "'.");
  return c->Invoke(std::span<const Object>());
}

// Empty for reference types and for value types that have no default maker.
Object Type::DefaultValue() const {
  if (!IsValueType() || ops_.make_default == nullptr) return {};
  return Object::FromStorage(this, ops_.make_default());
}

// Equals needs the same type on both sides, so the numeric comparison is what lets a plain Int32 3
// match an enum constant with value 3. If several names share a value, the first is returned. The
// pointer leads into this type's own list.
const std::string* Type::ConstantName(const Object& value) const {
  int64_t want = 0;
  const bool numeric = NumberOf(value, want);
  for (const auto& [name, c] : constants_) {
    if (c.Equals(value)) return &name;
    int64_t have = 0;
    if (numeric && NumberOf(c, have) && have == want) return &name;
  }
  return nullptr;
}

const std::string* Type::ConstantName(int64_t value) const {
  for (const auto& [name, c] : constants_) {
    int64_t have = 0;
    if (NumberOf(c, have) && have == value) return &name;
  }
  return nullptr;
}

namespace {
// Shared checks for the collection calls, in a fixed order: unsupported operation, null object,
// wrong type. The type must match exactly, because the function table belongs to this one type and
// works on raw storage.
const void* CollectionStorage(const Type* t, const Object& o, bool supported) {
  if (!supported) throw NotSupportedError("Not supported by " + t->FullName() + ".");
  if (o.IsNull()) detail::ThrowNullReference();
  if (o.GetType() != t) detail::ThrowInvalidCast();
  return o.Raw();
}
}  // namespace

int32_t Type::Count(const Object& c) const {
  // Runs before the table entry is called, so a missing entry throws here instead of being called
  // through null.
  const void* h = CollectionStorage(this, c, coll_.count != nullptr);
  return coll_.count(h);
}
Object Type::GetItem(const Object& c, int32_t i) const {
  const void* h = CollectionStorage(this, c, coll_.get != nullptr);
  return coll_.get(h, i);
}
void Type::SetItem(const Object& c, int32_t i, const Object& v) const {
  const void* h = CollectionStorage(this, c, coll_.set != nullptr);
  coll_.set(h, i, v);
}
void Type::AddItem(const Object& c, const Object& v) const {
  const void* h = CollectionStorage(this, c, coll_.add != nullptr);
  coll_.add(h, v);
}
Object Type::MakeCollection(int32_t n) const {
  // There is no object to check yet, so only the table entry is tested.
  if (coll_.make == nullptr) throw NotSupportedError("Not supported by " + full_name_ + ".");
  return coll_.make(n);
}
std::vector<std::pair<Object, Object>> Type::Pairs(const Object& d) const {
  const void* h = CollectionStorage(this, d, coll_.pairs != nullptr);
  return coll_.pairs(h);
}
void Type::AddPair(const Object& d, const Object& k, const Object& v) const {
  const void* h = CollectionStorage(this, d, coll_.add_pair != nullptr);
  coll_.add_pair(h, k, v);
}

// Builds the name used in signatures, working inwards through arrays and pointers: an array of
// System.String gives "System.String[]". Primitive, void and nested types use the short name,
// others the full one.
std::string Type::SignatureName() const {
  if (kind_ == TypeKind::Array && element_ != nullptr) return element_->SignatureName() + "[]";
  if (kind_ == TypeKind::Pointer && element_ != nullptr) return element_->SignatureName() + "*";
  if (kind_ == TypeKind::Primitive || kind_ == TypeKind::Void || nested_) return name_;
  return full_name_;
}

// Searches only this module's list, so instances made outside a module aren't found.
const Type* Module::GetType(std::string_view fullName) const {
  for (const Type* t : types_)
    if (t->FullName() == fullName) return t;
  return nullptr;
}

// ---- Marks, LazyType ----

const void* Marks::Find(std::type_index type) const {
  // One entry can be asked for under several types, each with its own pointer. The first entry
  // that offers the type wins.
  for (const Entry& e : entries_)
    for (const auto& [t, p] : e.views)
      if (t == type) return p;
  return nullptr;
}

std::vector<std::type_index> Marks::Types() const {
  std::vector<std::type_index> out;
  // Reports each entry under its first view, so an entry must have at least one.
  for (const Entry& e : entries_) out.push_back(e.views.front().first);
  return out;
}

// Resolves on first use, so a member can name a type that is registered later. Two threads may
// both run the resolver, which must therefore give the same Type each time.
const Type* LazyType::Get() const {
  const Type* t = cached_.load(std::memory_order_acquire);
  if (t != nullptr || resolve_ == nullptr) return t;
  t = resolve_();
  // Null isn't kept, so the next call tries again.
  if (t != nullptr) cached_.store(t, std::memory_order_release);
  return t;
}

// ---- Members ----

namespace {
std::string TypeSig(const Type* t) { return t != nullptr ? t->SignatureName() : std::string(kUnnamedTypeText); }

// Gives the address of the part of the target that `declaring` describes. A null target and a
// target of an unrelated type raise different errors.
void* TargetAs(const Object& target, const Type* declaring) {
  if (target.IsNull()) detail::ThrowNullReference();
  void* self = target.AddressAs(declaring);
  if (self == nullptr) detail::ThrowInvalidCast();
  return self;
}
}  // namespace

Object MemberInfo::GetValue(const Object& target) const {
  if (!get_) throw ArgumentError("Property get method not found.");
  return get_(TargetAs(target, declaring_));
}

void MemberInfo::SetValue(const Object& target, const Object& value) const {
  if (!set_) throw ArgumentError("Property set method not found.");
  set_(TargetAs(target, declaring_), value);
}

// Takes a raw address, which must already point to an object of the declaring type; unlike
// GetValue, it can't check that. FieldsEqual and FieldsHash use this path.
Object MemberInfo::GetAt(const void* self) const {
  if (!get_) throw ArgumentError("Property get method not found.");
  return get_(self);
}

void MemberInfo::SetAt(void* self, const Object& value) const {
  if (!set_) throw ArgumentError("Property set method not found.");
  set_(self, value);
}

std::string MemberInfo::ToString() const { return TypeSig(MemberType()) + " " + name_; }

// An entry is null if its type can't be resolved yet.
std::vector<const Type*> MethodInfo::ParameterTypes() const {
  std::vector<const Type*> out;
  for (const LazyType& p : params_) out.push_back(p.Get());
  return out;
}

void* MethodInfo::Self(const Object& target) const {
  // A static method ignores the target, so null may be passed.
  if (static_) return nullptr;
  return TargetAs(target, declaring_);
}

// Needs the exact number of arguments, tested before the target is looked at.
Object MethodInfo::Invoke(const Object& target, std::span<const Object> args) const {
  if (args.size() != params_.size()) throw TargetParameterCountError(kCountText);
  return invoke_(Self(target), args, ArgMode::Strict);
}

// Accepts extra arguments and passes them on. For two parameters, three arguments fail in Invoke
// but go through here, while one argument fails in both with different errors.
Object MethodInfo::Call(const Object& target, std::span<const Object> args) const {
  if (args.size() < params_.size()) throw IndexOutOfRangeError(kIndexText);
  return invoke_(Self(target), args, ArgMode::Typed);
}

// A void method Add taking two strings reads "Void Add(System.String, System.String)".
std::string MethodInfo::SignatureText() const {
  std::string s = TypeSig(ReturnType()) + " " + name_ + "(";
  for (size_t i = 0; i < params_.size(); ++i) {
    if (i > 0) s += ", ";
    s += TypeSig(params_[i].Get());
  }
  return s + ")";
}

std::vector<const Type*> ConstructorInfo::ParameterTypes() const {
  std::vector<const Type*> out;
  for (const LazyType& p : params_) out.push_back(p.Get());
  return out;
}

Object ConstructorInfo::Invoke(std::span<const Object> args) const {
  if (args.size() != params_.size()) throw TargetParameterCountError(kCountText);
  return make_(args);
}

// ---- Object ----

bool Object::ReferenceEquals(const Object& other) const noexcept {
  // The type is compared as well, since objects of different types can share an address, such as a
  // struct and its first field.
  return type_ == other.type_ && ptr_.get() == other.ptr_.get();
}

// Two nulls are equal, and different types never are, even for the same number. Types without
// their own comparison fall back to identity.
bool Object::Equals(const Object& other) const {
  if (IsNull() || other.IsNull()) return IsNull() == other.IsNull();
  if (type_ != other.type_) return false;
  if (type_->Ops().equals != nullptr) return type_->Ops().equals(*type_, Raw(), other.Raw());
  return ptr_.get() == other.ptr_.get();
}

// Follows Equals: the type's own hash if it has one, otherwise the address. A type that supplies
// its own equality must supply a matching hash too. Null gives 0.
size_t Object::GetHashCode() const {
  if (IsNull()) return 0;
  if (type_->Ops().hash != nullptr) return type_->Ops().hash(*type_, Raw());
  return std::hash<const void*>{}(Raw());
}

// Null gives an empty string, and a type without a text function gives its full name.
std::string Object::ToString() const {
  std::string s;
  if (IsNull()) return s;
  if (type_->Ops().to_text != nullptr)
    type_->Ops().to_text(s, Raw());
  else
    s = type_->FullName();
  return s;
}

void* Object::AddressAs(const Type* as) const {
  if (IsNull() || as == nullptr) return nullptr;
  // Any non-null object counts as Object, so its storage is returned as it is, without needing a
  // registered cast.
  if (as == Registry::ObjectType()) return Raw();
  return type_->CastTo(Raw(), as);
}

}  // namespace Net
