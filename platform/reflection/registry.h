#pragma once
// The type registry: one process-wide table of registered types, filled
// explicitly, module by module, in declaration order.
//
//   Net::Registry::LoadModule("Game", [](Net::ModuleBuilder& m) {
//     m.Type<Unit>("Game.Unit").Field("id", &Unit::id);
//     m.Type<Player>("Game.Player").Base<Unit>().DefaultCtor().Wire()
//         .Field("hp", &Player::hp)
//         .Property("Level", &Player::GetLevel, &Player::SetLevel)
//         .Method("Move", &Player::Move, RPC{.hash = 7});
//   });
//
// A module's types become visible to other threads when its build function
// returns. A member of type Net::Array<X>, Net::List<X> or
// Net::Dictionary<K,V> registers that instance (in no module's type list).
// TypeOf<T>() gives the registered type of a C++ type, or null.

#include <concepts>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/core/array.h"
#include "platform/core/dictionary.h"
#include "platform/core/errors.h"
#include "platform/core/list.h"
#include "platform/reflection/type.h"
#include "platform/text/to_text.h"

namespace Net {

// The platform's not-serialized field flag: a field registered with this mark
// reports IsNotSerialized().
struct NotSerializedFlag {};
// The engine's load-time mark, on a parameterless static method.
struct LoadTimeMethod {};

// The base library's System.DBNull.
class DBNull {
 public:
  static const std::shared_ptr<DBNull>& Value();
  std::string ToString() const { return {}; }
};

class Registry {
 public:
  // Registers a code module, appended to the load order, from `build`. Its
  // types become visible when `build` returns; when it throws, nothing of
  // the module is kept and the exception passes on. One module may not
  // define one full name twice (InvalidOperationError); two modules may.
  static const Module& LoadModule(std::string_view name, const std::function<void(ModuleBuilder&)>& build);

  // Every module in load order; the base library ("System") first.
  static std::vector<const Module*> Modules();
  // The first module of that simple name; null when none.
  static const Module* FindModule(std::string_view simpleName);
  // The exact text among all registered types (instances and arrays too);
  // the first in load order wins. Null when none.
  static const Type* FindType(std::string_view fullName);
  // The registered type of a C++ type; null when none.
  static const Type* Find(std::type_index cpp);
  // The registered instance of a generic definition with these arguments.
  static const Type* FindInstance(const Type* definition, std::span<const Type* const> args);
  static const Type* ById(int32_t id);
  // Grows by one with every module loaded.
  static uint64_t Generation();

  // Creation from a name a peer sent or an unsigned file holds: only a
  // wire-constructible, non-abstract type that is (or derives from, or
  // implements) `required` (null: any), with a default constructor, is
  // made; anything else gives null before any constructor runs.
  static Object CreateFromWire(const Type* type, const Type* required);
  static Object CreateFromWire(std::string_view fullName, const Type* required);

  static const Type* ObjectType();  // System.Object
  static const Type* TypeType();    // System.Type (C++ const Net::Type*)
  static const Type* StringType();  // System.String
  static const Type* VoidType();    // System.Void
  static const Type* DBNullType();  // System.DBNull
};

namespace detail {

struct NoCpp {};  // the C++ type of types that have none (definitions)

// Lookup by C++ type: published types, then this thread's module in the
// making. `published` tells whether the result may be cached.
const Type* LookupCpp(std::type_index cpp, bool& published);
// Runs `make` under the registration lock, inside this thread's module in
// the making or, outside one, in a staging published right after. `make`
// first looks the type up again, then creates it.
const Type* WithRegistration(const std::function<const Type*(ModuleBuilder&)>& make);

[[noreturn]] void ThrowInvalidCast();
[[noreturn]] void ThrowNotRegistered(const char* cppName);

template <typename T>
struct IsHandle : std::false_type {};
template <typename E>
struct IsHandle<Array<E>> : std::true_type {};
template <typename E>
struct IsHandle<List<E>> : std::true_type {};
template <typename K, typename V, typename H, typename Q>
struct IsHandle<Dictionary<K, V, H, Q>> : std::true_type {};

template <typename V>
constexpr bool kIsStringLike = std::is_same_v<V, std::string> || std::is_same_v<V, std::string_view> ||
                               std::is_same_v<V, const char*> || std::is_same_v<V, char*> ||
                               (std::is_array_v<V> && std::is_same_v<std::remove_extent_t<V>, char>);

// The C++ type whose registered type stands for T.
template <typename T>
struct Canon {
  using type = T;
};
template <>
struct Canon<std::optional<std::string>> {
  using type = std::string;
};
template <>
struct Canon<std::string_view> {
  using type = std::string;
};
template <typename U>
struct Canon<std::shared_ptr<U>> {
  using type = std::remove_cv_t<U>;
};
template <>
struct Canon<Type*> {
  using type = const Type*;
};

// Kinds whose C++ value can stand for null.
template <typename V>
constexpr bool kNullable = std::is_same_v<V, Object> || std::is_same_v<V, std::optional<std::string>> ||
                           IsSharedPtr<V>::value || IsHandle<V>::value || std::is_same_v<V, const Type*>;

template <typename T>
const Type* AutoInstance();

}  // namespace detail

// The registered type of T (shared_ptr<X> gives X's; optional<string> and
// string_view give System.String). Arrays, lists, dictionaries and pointers
// of registered types register on first use. Null when T is not registered.
template <typename T>
const Type* TypeOf() {
  using C = typename detail::Canon<std::remove_cvref_t<T>>::type;
  static std::atomic<const Type*> cache{nullptr};
  if (const Type* t = cache.load(std::memory_order_acquire)) return t;
  bool published = false;
  const Type* t = detail::LookupCpp(std::type_index(typeid(C)), published);
  if (t == nullptr) {
    t = detail::AutoInstance<C>();
    if (t != nullptr) detail::LookupCpp(std::type_index(typeid(C)), published);
  }
  if (t != nullptr && published) cache.store(t, std::memory_order_release);
  return t;
}

// ---- Marks ----

template <typename M>
void Marks::AddViews(Entry& e, const M* p) {
  e.views.emplace_back(std::type_index(typeid(M)), static_cast<const void*>(p));
  if constexpr (requires { typename M::MarkBase; }) {
    using B = typename M::MarkBase;
    static_assert(std::is_base_of_v<B, M>, "MarkBase must be a base of the mark");
    AddViews<B>(e, static_cast<const B*>(p));
  }
}

template <typename M>
void Marks::Add(M mark) {
  auto owner = std::make_shared<const M>(std::move(mark));
  Entry e;
  AddViews<M>(e, owner.get());
  e.owner = std::move(owner);
  entries_.push_back(std::move(e));
}

// ---- Object ----

namespace detail {

template <typename X>
Object BoxShared(const std::shared_ptr<X>& p) {
  if (p == nullptr) return {};
  using U = std::remove_cv_t<X>;
  const Type* s = TypeOf<U>();
  if constexpr (std::is_polymorphic_v<U>) {
    bool published = false;
    const Type* d = LookupCpp(std::type_index(typeid(*p)), published);
    if (d != nullptr && d != s && (s == nullptr || d->IsAssignableTo(s))) {
      void* most = const_cast<void*>(dynamic_cast<const void*>(p.get()));
      return Object::FromStorage(d, std::shared_ptr<void>(p, most));
    }
  }
  if (s == nullptr) ThrowNotRegistered(typeid(U).name());
  return Object::FromStorage(s, std::shared_ptr<void>(p, const_cast<void*>(static_cast<const void*>(p.get()))));
}

template <typename V>
bool ReadNumberAs(const Object& o, V& out) {
  // Enum <-> underlying: same representation, same underlying type.
  const Type* t = o.GetType();
  const Type* want = TypeOf<V>();
  if (want == nullptr) return false;
  const Type* a = t->IsEnum() ? t->EnumUnderlyingType() : t;
  const Type* b = want->IsEnum() ? want->EnumUnderlyingType() : want;
  if (a == nullptr || a != b || !(t->IsEnum() || want->IsEnum())) return false;
  std::memcpy(&out, o.Raw(), sizeof(V));
  return true;
}

}  // namespace detail

template <typename T>
Object Object::Box(const T& value) {
  using V = std::remove_cvref_t<T>;
  if constexpr (std::is_same_v<V, Object>) {
    return value;
  } else if constexpr (std::is_same_v<V, std::nullptr_t>) {
    return {};
  } else if constexpr (std::is_same_v<V, std::optional<std::string>>) {
    return value.has_value() ? Box(*value) : Object();
  } else if constexpr (detail::kIsStringLike<V>) {
    if constexpr (std::is_pointer_v<V>) {
      if (value == nullptr) return {};
    }
    return FromStorage(Registry::StringType(), std::make_shared<std::string>(std::string_view(value)));
  } else if constexpr (detail::IsSharedPtr<V>::value) {
    return detail::BoxShared(value);
  } else if constexpr (std::is_same_v<V, const Type*> || std::is_same_v<V, Type*>) {
    if (value == nullptr) return {};
    return FromStorage(Registry::TypeType(), std::make_shared<const Type*>(value));
  } else {
    if constexpr (detail::IsHandle<V>::value) {
      if (value.IsNull()) return {};
    }
    const Type* t = TypeOf<V>();
    if (t == nullptr) detail::ThrowNotRegistered(typeid(V).name());
    return FromStorage(t, std::make_shared<V>(value));
  }
}

template <typename T>
auto Object::As() const {
  using V = std::remove_cvref_t<T>;
  if constexpr (detail::kNullable<V>) {
    if (IsNull() || !Is<V>()) return V();
    return To<V>();
  } else {
    if (IsNull() || !Is<V>()) return std::optional<V>();
    return std::optional<V>(To<V>());
  }
}

template <typename T>
bool Object::Is() const {
  using V = std::remove_cvref_t<T>;
  if (IsNull()) return false;
  if constexpr (std::is_same_v<V, Object>) {
    return true;
  } else if constexpr (std::is_same_v<V, std::optional<std::string>> || std::is_same_v<V, std::string>) {
    return type_ == Registry::StringType();
  } else if constexpr (detail::IsSharedPtr<V>::value) {
    const Type* want = TypeOf<typename V::element_type>();
    return want != nullptr && AddressAs(want) != nullptr;
  } else if constexpr (std::is_same_v<V, const Type*>) {
    return type_ == Registry::TypeType();
  } else {
    if (type_->CppType() == std::type_index(typeid(V))) return true;
    if constexpr (std::is_enum_v<V> || std::is_integral_v<V>) {
      V tmp{};
      return detail::ReadNumberAs(*this, tmp);
    }
    return false;
  }
}

template <typename T>
T Object::To() const {
  using V = std::remove_cvref_t<T>;
  if constexpr (std::is_same_v<V, Object>) {
    return *this;
  } else if constexpr (std::is_same_v<V, std::optional<std::string>>) {
    if (IsNull()) return std::nullopt;
    if (type_ != Registry::StringType()) detail::ThrowInvalidCast();
    return *static_cast<const std::string*>(Raw());
  } else if constexpr (std::is_same_v<V, std::string>) {
    if (IsNull()) detail::ThrowNullReference();
    if (type_ != Registry::StringType()) detail::ThrowInvalidCast();
    return *static_cast<const std::string*>(Raw());
  } else if constexpr (detail::IsSharedPtr<V>::value) {
    using X = typename V::element_type;
    if (IsNull()) return nullptr;
    const Type* want = TypeOf<std::remove_cv_t<X>>();
    void* a = want != nullptr ? AddressAs(want) : nullptr;
    if (a == nullptr) detail::ThrowInvalidCast();
    return V(ptr_, static_cast<X*>(a));
  } else if constexpr (std::is_same_v<V, const Type*>) {
    if (IsNull()) return nullptr;
    if (type_ != Registry::TypeType()) detail::ThrowInvalidCast();
    return *static_cast<const Type* const*>(Raw());
  } else if constexpr (detail::IsHandle<V>::value) {
    if (IsNull()) return V();
    if (type_->CppType() != std::type_index(typeid(V))) detail::ThrowInvalidCast();
    return *static_cast<const V*>(Raw());
  } else {
    if (IsNull()) detail::ThrowNullReference();
    if (type_->CppType() == std::type_index(typeid(V))) return *static_cast<const V*>(Raw());
    if constexpr (std::is_enum_v<V> || std::is_integral_v<V>) {
      V out{};
      if (detail::ReadNumberAs(*this, out)) return out;
    }
    detail::ThrowInvalidCast();
  }
}

namespace detail {

// Converts one boxed argument or value for a C++ parameter or member of type V.
template <typename V>
V ArgAs(const Object& o, ArgMode mode) {
  if constexpr (std::is_same_v<V, std::string>) {
    if (o.IsNull()) return std::string();
  } else if constexpr (!kNullable<V>) {
    if (o.IsNull() && mode == ArgMode::Strict) {
      if constexpr (std::is_default_constructible_v<V>) return V{};
    }
  }
  return o.To<V>();
}

template <typename Sig>
struct BindHelper;
template <typename R, typename... A>
struct BindHelper<R(A...)> {
  static std::function<R(A...)> Make(const std::any& typed, void* self, Object keep) {
    auto f = std::any_cast<std::function<R(void*, A...)>>(&typed);
    if (f == nullptr) ThrowInvalidCast();
    return [fn = *f, self, keep = std::move(keep)](A... a) -> R { return fn(self, std::forward<A>(a)...); };
  }
};

// Function traits of member and static function pointers.
template <typename F>
struct FnTraits;
#define BRENNICK_FN_TRAITS(QUAL)                   \
  template <typename C, typename R, typename... A> \
  struct FnTraits<R (C::*)(A...) QUAL> {           \
    using Class = C;                               \
    using Ret = R;                                 \
    static constexpr bool kStatic = false;         \
    using Args = std::tuple<A...>;                 \
  };
BRENNICK_FN_TRAITS()
BRENNICK_FN_TRAITS(const)
BRENNICK_FN_TRAITS(noexcept)
BRENNICK_FN_TRAITS(const noexcept)
#undef BRENNICK_FN_TRAITS
template <typename R, typename... A>
struct FnTraits<R (*)(A...)> {
  using Class = void;
  using Ret = R;
  static constexpr bool kStatic = true;
  using Args = std::tuple<A...>;
};
template <typename R, typename... A>
struct FnTraits<R (*)(A...) noexcept> : FnTraits<R (*)(A...)> {};

template <typename R, typename F>
Object CallAndBox(F&& f) {
  if constexpr (std::is_void_v<R>) {
    f();
    return {};
  } else {
    return Object::Box(f());
  }
}

template <typename T>
std::shared_ptr<void> MakeDefaultBox() {
  if constexpr (std::is_default_constructible_v<T>)
    return std::make_shared<T>();
  else
    return nullptr;
}

// Value equality: the type's own ==, or its registered fields one by one.
bool FieldsEqual(const Type& t, const void* a, const void* b);
size_t FieldsHash(const Type& t, const void* a);

template <typename T>
TypeOps MakeValueOps() {
  TypeOps ops;
  ops.make_default = &MakeDefaultBox<T>;
  ops.equals = [](const Type& t, const void* a, const void* b) -> bool {
    if constexpr (std::equality_comparable<T>)
      return *static_cast<const T*>(a) == *static_cast<const T*>(b);
    else
      return FieldsEqual(t, a, b);
  };
  ops.hash = [](const Type& t, const void* a) -> size_t {
    if constexpr (requires(const T& v) { std::hash<T>{}(v); })
      return std::hash<T>{}(*static_cast<const T*>(a));
    else
      return FieldsHash(t, a);
  };
  ops.to_text = [](std::string& out, const void* p) { AppendText(out, *static_cast<const T*>(p)); };
  return ops;
}

template <typename T>
TypeOps MakeClassOps() {
  TypeOps ops;
  ops.to_text = [](std::string& out, const void* p) { AppendText(out, *static_cast<const T*>(p)); };
  return ops;
}

template <typename H>
TypeOps MakeHandleOps() {
  TypeOps ops;
  ops.equals = [](const Type&, const void* a, const void* b) -> bool {
    return *static_cast<const H*>(a) == *static_cast<const H*>(b);
  };
  ops.hash = [](const Type&, const void* a) -> size_t {
    return std::hash<const void*>{}(static_cast<const H*>(a)->Identity());
  };
  ops.to_text = [](std::string& out, const void* p) { AppendText(out, *static_cast<const H*>(p)); };
  return ops;
}

}  // namespace detail

template <typename Sig>
std::function<Sig> MethodInfo::Bind(const Object& target) const {
  return detail::BindHelper<Sig>::Make(typed_, Self(target), static_ ? Object() : target);
}

// ---- Registration ----

class ModuleBuilder {
 public:
  // A class: held by std::shared_ptr, boxed by reference.
  template <typename T>
  TypeBuilder<T> Type(std::string_view fullName);
  // A value type: boxed by copy.
  template <typename T>
  TypeBuilder<T> Struct(std::string_view fullName);
  template <typename E>
  TypeBuilder<E> Enum(std::string_view fullName);
  template <typename I>
  TypeBuilder<I> Interface(std::string_view fullName);
  // A generic definition ("Game.Box`1"); made on demand by TypeBuilder::Args.
  Net::Type* GenericDefinition(std::string_view fullName, TypeKind of = TypeKind::Class);

  // This module's type of that name, or a registered one; null when none.
  const Net::Type* Lookup(std::string_view fullName) const;
  const Module& GetModule() const noexcept { return *module_; }

  // For the registry's own use.
  ModuleBuilder(Module* module, void* staging) : module_(module), staging_(staging) {}
  Net::Type* NewType(std::type_index cpp, std::string_view fullName, TypeKind kind, bool inModule);
  void RemoveFromModule(Net::Type* t);
  Module* MutableModule() noexcept { return module_; }

 private:
  Module* module_;
  void* staging_;
};

// A field wrapper: a type that names its value type with
// `using ReflectedValue = V;` and offers `V Get() const` and `void Set(V)`.
// Such a field is registered as a field of type V, read through Get and
// written through Set; FieldPointer<T, W>() still gives the wrapper's
// pointer, and a mark's MakeFieldAccessor<T, W> receives it.
template <typename W>
concept ReflectedWrapper = requires(const W& cw, W& w) {
  typename W::ReflectedValue;
  { cw.Get() } -> std::convertible_to<typename W::ReflectedValue>;
  w.Set(std::declval<typename W::ReflectedValue>());
};

template <typename T>
class TypeBuilder {
 public:
  TypeBuilder(ModuleBuilder& m, Type* t) : m_(m), t_(t) {}

  const Type* Get() const noexcept { return t_; }

  template <typename B>
  TypeBuilder& Base() {
    static_assert(std::is_base_of_v<B, T> && !std::is_same_v<B, T>, "not a base of the type");
    const Type* b = TypeOf<B>();
    if (b == nullptr) detail::ThrowNotRegistered(typeid(B).name());
    t_->base_ = b;
    t_->casts_.push_back({b, [](void* p) -> void* { return static_cast<B*>(static_cast<T*>(p)); }});
    return *this;
  }
  template <typename I>
  TypeBuilder& Interface() {
    static_assert(std::is_base_of_v<I, T> && !std::is_same_v<I, T>, "not a base of the type");
    const Type* i = TypeOf<I>();
    if (i == nullptr) detail::ThrowNotRegistered(typeid(I).name());
    if (!i->IsInterface()) throw InvalidOperationError("Not an interface: " + i->FullName());
    t_->interfaces_.push_back(i);
    t_->casts_.push_back({i, [](void* p) -> void* { return static_cast<I*>(static_cast<T*>(p)); }});
    return *this;
  }
  // The arguments of a generic instance: "Game.Box`1" becomes
  // "Game.Box`1[System.Int32]", the definition is made when missing, and the
  // instance leaves the module's type list.
  template <typename... A>
  TypeBuilder& Args() {
    const Type* args[] = {TypeOf<A>()...};
    std::string full = t_->full_name_ + "[";
    for (size_t i = 0; i < sizeof...(A); ++i) {
      if (args[i] == nullptr) throw InvalidOperationError("Generic argument not registered: " + t_->full_name_);
      if (i > 0) full += ",";
      full += args[i]->FullName();
    }
    full += "]";
    m_.RemoveFromModule(t_);
    const Type* def = m_.Lookup(t_->full_name_);
    if (def == nullptr || !def->IsGenericTypeDefinition()) {
      def = m_.GenericDefinition(t_->full_name_, t_->kind_);
    }
    t_->definition_ = def;
    t_->generic_args_.assign(std::begin(args), std::end(args));
    t_->arity_ = static_cast<int32_t>(sizeof...(A));
    t_->SetFullName(std::move(full));
    return *this;
  }

  TypeBuilder& DefaultCtor() { return Ctor<>(); }
  template <typename... A>
  TypeBuilder& Ctor() {
    static_assert(!std::is_abstract_v<T>, "an abstract type has no constructor");
    auto c = std::make_unique<ConstructorInfo>();
    c->declaring_ = t_;
    (c->params_.emplace_back(&TypeOf<std::decay_t<A>>), ...);
    (void)std::initializer_list<int>{(TypeOf<std::decay_t<A>>(), 0)...};
    const Type* t = t_;
    c->make_ = [t](std::span<const Object> args) -> Object {
      return MakeWith<A...>(t, args, std::index_sequence_for<A...>{});
    };
    t_->ctors_.push_back(c.get());
    t_->ctor_store_.push_back(std::move(c));
    return *this;
  }

  // Wire-constructible: may be created from a name a peer sent.
  TypeBuilder& Wire() {
    t_->wire_ = true;
    return *this;
  }
  TypeBuilder& Abstract() {
    t_->abstract_ = true;
    return *this;
  }
  TypeBuilder& Access(Visibility v) {
    t_->visibility_ = v;
    return *this;
  }
  template <typename M>
  TypeBuilder& Mark(M mark) {
    t_->marks_.Add(std::move(mark));
    return *this;
  }
  // A named constant (enum value or constant field).
  template <typename V>
  TypeBuilder& Constant(std::string_view name, const V& value) {
    t_->constants_.emplace_back(std::string(name), Object::Box(value));
    return *this;
  }
  TypeBuilder& Value(std::string_view name, T value) requires std::is_enum_v<T> { return Constant(name, value); }

  // A field. Extras: a Visibility and any marks (NotSerializedFlag sets the
  // platform flag; a mark with MakeFieldAccessor<T, V> makes Accessor()).
  template <typename V, typename C, typename... X>
  requires std::is_same_v<C, T> TypeBuilder& Field(std::string_view name, V C::*p, X... extras) {
    using F = std::remove_cv_t<V>;
    if constexpr (ReflectedWrapper<F>) {
      // A wrapper field reads and writes its value type through Get/Set.
      using W = typename F::ReflectedValue;
      auto m = NewMember(MemberKind::Field, name, &TypeOf<W>);
      m->get_ = [p](const void* self) { return Object::Box((static_cast<const T*>(self)->*p).Get()); };
      if constexpr (!std::is_const_v<V>) {
        m->set_ = [p](void* self, const Object& v) {
          (static_cast<T*>(self)->*p).Set(detail::ArgAs<W>(v, ArgMode::Strict));
        };
      }
      m->member_pointer_ = p;
      (ApplyExtra<V>(*m, p, std::move(extras)), ...);
      t_->fields_.push_back(std::move(m));
      return *this;
    }
    auto m = NewMember(MemberKind::Field, name, &TypeOf<F>);
    m->get_ = [p](const void* self) { return Object::Box(static_cast<const T*>(self)->*p); };
    if constexpr (!std::is_const_v<V>) {
      m->set_ = [p](void* self, const Object& v) { static_cast<T*>(self)->*p = detail::ArgAs<F>(v, ArgMode::Strict); };
    }
    m->member_pointer_ = p;
    if constexpr (!std::is_polymorphic_v<T>) {
      // The member pointer applied to raw storage: no object is read.
      alignas(T) static unsigned char probe[sizeof(T)];
      const T* t = reinterpret_cast<const T*>(probe);
      m->field_offset_ = static_cast<int32_t>(reinterpret_cast<const unsigned char*>(std::addressof(t->*p)) - probe);
      m->field_cpp_ = std::type_index(typeid(F));
    }
    (ApplyExtra<V>(*m, p, std::move(extras)), ...);
    t_->fields_.push_back(std::move(m));
    return *this;
  }

  // A read-write property from a getter and a setter.
  template <typename G, typename S, typename... X>
  requires std::is_member_function_pointer_v<S> TypeBuilder& Property(std::string_view name, G getter, S setter,
                                                                      X... extras) {
    using R = std::remove_cvref_t<std::invoke_result_t<G, T&>>;
    auto m = NewProperty<R>(name, getter);
    m->set_ = [setter](void* self, const Object& v) {
      std::invoke(setter, *static_cast<T*>(self), detail::ArgAs<R>(v, ArgMode::Strict));
    };
    (ApplyExtra<R>(*m, nullptr, std::move(extras)), ...);
    t_->properties_.push_back(std::move(m));
    return *this;
  }
  // A read-only property.
  template <typename G, typename... X>
  requires(std::is_member_function_pointer_v<G> &&
           !(std::is_member_function_pointer_v<X> || ...)) TypeBuilder& Property(std::string_view name, G getter,
                                                                                 X... extras) {
    using R = std::remove_cvref_t<std::invoke_result_t<G, T&>>;
    auto m = NewProperty<R>(name, getter);
    (ApplyExtra<R>(*m, nullptr, std::move(extras)), ...);
    t_->properties_.push_back(std::move(m));
    return *this;
  }

  // A method: a member function pointer, or a plain function pointer for a
  // static method. Extras: a Visibility and any marks.
  template <typename Fn, typename... X>
  TypeBuilder& Method(std::string_view name, Fn fn, X... extras) {
    using Tr = detail::FnTraits<Fn>;
    auto m = std::make_unique<MethodInfo>();
    m->name_ = std::string(name);
    m->declaring_ = t_;
    m->static_ = Tr::kStatic;
    m->return_ = LazyType(&TypeOf<std::decay_t<typename Tr::Ret>>);
    if constexpr (!std::is_void_v<typename Tr::Ret>) (void)TypeOf<std::decay_t<typename Tr::Ret>>();
    FillMethod(*m, fn, static_cast<typename Tr::Args*>(nullptr));
    (ApplyMethodExtra(*m, std::move(extras)), ...);
    t_->methods_.push_back(std::move(m));
    return *this;
  }

 private:
  template <typename... A, size_t... I>
  static Object MakeWith(const Type* t, std::span<const Object> args, std::index_sequence<I...>) {
    if (args.size() != sizeof...(A)) throw TargetParameterCountError("Parameter count mismatch.");
    (void)args;
    std::tuple<std::decay_t<A>...> vals{detail::ArgAs<std::decay_t<A>>(args[I], ArgMode::Strict)...};
    (void)vals;
    if (t->IsReferenceKind()) {
      auto p = std::make_shared<T>(std::get<I>(vals)...);
      return Object::FromStorage(t, std::shared_ptr<void>(p, static_cast<void*>(p.get())));
    }
    return Object::FromStorage(t, std::make_shared<T>(std::get<I>(vals)...));
  }

  std::unique_ptr<MemberInfo> NewMember(MemberKind kind, std::string_view name, const Type* (*resolve)()) {
    auto m = std::make_unique<MemberInfo>();
    m->name_ = std::string(name);
    m->kind_ = kind;
    m->declaring_ = t_;
    m->type_ = LazyType(resolve);
    (void)resolve();  // registers array, list and dictionary instances now
    return m;
  }
  template <typename R, typename G>
  std::unique_ptr<MemberInfo> NewProperty(std::string_view name, G getter) {
    auto m = NewMember(MemberKind::Property, name, &TypeOf<R>);
    m->get_ = [getter](const void* self) {
      return Object::Box(std::invoke(getter, *const_cast<T*>(static_cast<const T*>(self))));
    };
    return m;
  }
  template <typename V, typename P, typename M>
  void ApplyExtra(MemberInfo& m, P p, M extra) {
    if constexpr (std::is_same_v<M, Visibility>) {
      m.visibility_ = extra;
    } else {
      if constexpr (std::is_same_v<M, NotSerializedFlag>) m.not_serialized_ = true;
      if constexpr (!std::is_same_v<P, std::nullptr_t>) {
        if constexpr (requires { M::template MakeFieldAccessor<T, V>(p); }) {
          m.accessor_ = M::template MakeFieldAccessor<T, V>(p);
        }
      }
      m.marks_.Add(std::move(extra));
    }
  }
  template <typename M>
  void ApplyMethodExtra(MethodInfo& m, M extra) {
    if constexpr (std::is_same_v<M, Visibility>)
      m.visibility_ = extra;
    else
      m.marks_.Add(std::move(extra));
  }
  template <typename Fn, typename... A>
  void FillMethod(MethodInfo& m, Fn fn, std::tuple<A...>*) {
    using Tr = detail::FnTraits<Fn>;
    using R = typename Tr::Ret;
    (m.params_.emplace_back(&TypeOf<std::decay_t<A>>), ...);
    (void)std::initializer_list<int>{(TypeOf<std::decay_t<A>>(), 0)...};
    m.invoke_ = [fn](void* self, std::span<const Object> args, ArgMode mode) -> Object {
      return InvokeWith<Fn, R, A...>(fn, self, args, mode, std::index_sequence_for<A...>{});
    };
    m.typed_ = std::function<R(void*, std::decay_t<A>...)>([fn](void* self, std::decay_t<A>... a) -> R {
      if constexpr (Tr::kStatic) {
        (void)self;
        return fn(a...);
      } else {
        return std::invoke(fn, *static_cast<T*>(self), a...);
      }
    });
  }
  template <typename Fn, typename R, typename... A, size_t... I>
  static Object InvokeWith(Fn fn, void* self, std::span<const Object> args, ArgMode mode, std::index_sequence<I...>) {
    using Tr = detail::FnTraits<Fn>;
    (void)args;
    (void)mode;
    (void)self;
    std::tuple<std::decay_t<A>...> vals{detail::ArgAs<std::decay_t<A>>(args[I], mode)...};
    (void)vals;
    return detail::CallAndBox<R>([&]() -> R {
      if constexpr (Tr::kStatic)
        return fn(std::get<I>(vals)...);
      else
        return std::invoke(fn, *static_cast<T*>(self), std::get<I>(vals)...);
    });
  }

  ModuleBuilder& m_;
  Type* t_;
};

template <typename T>
TypeBuilder<T> ModuleBuilder::Type(std::string_view fullName) {
  static_assert(!std::is_enum_v<T> && !std::is_arithmetic_v<T>, "use Struct or Enum");
  Net::Type* t = NewType(std::type_index(typeid(T)), fullName, TypeKind::Class, true);
  t->abstract_ = std::is_abstract_v<T>;
  t->ops_ = detail::MakeClassOps<T>();
  if (t->base_ == nullptr) t->base_ = Registry::ObjectType();
  return TypeBuilder<T>(*this, t);
}

template <typename T>
TypeBuilder<T> ModuleBuilder::Struct(std::string_view fullName) {
  static_assert(std::is_copy_constructible_v<T> && !std::is_abstract_v<T>, "a struct is boxed by copy");
  Net::Type* t = NewType(std::type_index(typeid(T)), fullName,
                         std::is_arithmetic_v<T> ? TypeKind::Primitive : TypeKind::Struct, true);
  t->ops_ = detail::MakeValueOps<T>();
  return TypeBuilder<T>(*this, t);
}

template <typename E>
TypeBuilder<E> ModuleBuilder::Enum(std::string_view fullName) {
  static_assert(std::is_enum_v<E>);
  const Net::Type* u = TypeOf<std::underlying_type_t<E>>();
  if (u == nullptr) detail::ThrowNotRegistered(typeid(E).name());
  Net::Type* t = NewType(std::type_index(typeid(E)), fullName, TypeKind::Enum, true);
  t->underlying_ = u;
  t->code_ = u->Code();
  t->ops_ = detail::MakeValueOps<E>();
  return TypeBuilder<E>(*this, t);
}

template <typename I>
TypeBuilder<I> ModuleBuilder::Interface(std::string_view fullName) {
  Net::Type* t = NewType(std::type_index(typeid(I)), fullName, TypeKind::Interface, true);
  t->abstract_ = true;
  t->ops_ = detail::MakeClassOps<I>();
  return TypeBuilder<I>(*this, t);
}

// ---- Instances made on first use: arrays, lists, dictionaries, pointers ----

namespace detail {

struct InstanceSpec {
  std::type_index cpp;
  std::string fullName;
  TypeKind kind;
  CollectionKind collection;
  const Type* element;
  const Type* definition;  // null for arrays and pointers
  std::vector<const Type*> args;
  const Type* iface_definition;  // the generic interface the collection implements
  TypeOps ops;
  CollectionOps coll;
};
const Type* MakeInstance(const InstanceSpec& spec);
const Type* BaseLibraryType(std::string_view fullName);

template <typename E>
CollectionOps ArrayOps() {
  CollectionOps c;
  c.count = [](const void* h) { return static_cast<const Array<E>*>(h)->Length(); };
  c.get = [](const void* h, int32_t i) { return Object::Box((*static_cast<const Array<E>*>(h))[i]); };
  c.set = [](const void* h, int32_t i, const Object& v) {
    (*static_cast<const Array<E>*>(h))[i] = ArgAs<E>(v, ArgMode::Strict);
  };
  c.make = [](int32_t n) { return Object::Box(Array<E>(n)); };
  return c;
}
template <typename E>
CollectionOps ListOps() {
  CollectionOps c;
  c.count = [](const void* h) { return static_cast<const List<E>*>(h)->Count(); };
  c.get = [](const void* h, int32_t i) { return Object::Box((*static_cast<const List<E>*>(h))[i]); };
  c.set = [](const void* h, int32_t i, const Object& v) {
    static_cast<const List<E>*>(h)->Set(i, ArgAs<E>(v, ArgMode::Strict));
  };
  c.add = [](const void* h, const Object& v) { static_cast<const List<E>*>(h)->Add(ArgAs<E>(v, ArgMode::Strict)); };
  c.make = [](int32_t n) { return Object::Box(List<E>::New(n)); };
  return c;
}
template <typename D, typename K, typename V>
CollectionOps DictionaryOps() {
  CollectionOps c;
  c.count = [](const void* h) { return static_cast<const D*>(h)->Count(); };
  c.make = [](int32_t n) { return Object::Box(D::New(n)); };
  c.pairs = [](const void* h) {
    std::vector<std::pair<Object, Object>> out;
    for (auto kv : *static_cast<const D*>(h)) out.emplace_back(Object::Box(kv.first), Object::Box(kv.second));
    return out;
  };
  c.add_pair = [](const void* h, const Object& k, const Object& v) {
    static_cast<const D*>(h)->Add(ArgAs<K>(k, ArgMode::Strict), ArgAs<V>(v, ArgMode::Strict));
  };
  return c;
}

template <typename T>
struct InstanceOf {
  static const Type* Make() { return nullptr; }
};
template <typename E>
struct InstanceOf<Array<E>> {
  static const Type* Make() {
    const Type* e = TypeOf<E>();
    if (e == nullptr) return nullptr;
    return MakeInstance({typeid(Array<E>),
                         e->FullName() + "[]",
                         TypeKind::Array,
                         CollectionKind::Array,
                         e,
                         nullptr,
                         {e},
                         BaseLibraryType("System.Collections.Generic.IList`1"),
                         MakeHandleOps<Array<E>>(),
                         ArrayOps<E>()});
  }
};
template <typename E>
struct InstanceOf<List<E>> {
  static const Type* Make() {
    const Type* e = TypeOf<E>();
    if (e == nullptr) return nullptr;
    const Type* def = BaseLibraryType("System.Collections.Generic.List`1");
    return MakeInstance({typeid(List<E>),
                         def->FullName() + "[" + e->FullName() + "]",
                         TypeKind::Class,
                         CollectionKind::List,
                         e,
                         def,
                         {e},
                         BaseLibraryType("System.Collections.Generic.IList`1"),
                         MakeHandleOps<List<E>>(),
                         ListOps<E>()});
  }
};
template <typename K, typename V, typename H, typename Q>
struct InstanceOf<Dictionary<K, V, H, Q>> {
  static const Type* Make() {
    using D = Dictionary<K, V, H, Q>;
    const Type* k = TypeOf<K>();
    const Type* v = TypeOf<V>();
    if (k == nullptr || v == nullptr) return nullptr;
    const Type* def = BaseLibraryType("System.Collections.Generic.Dictionary`2");
    return MakeInstance({typeid(D),
                         def->FullName() + "[" + k->FullName() + "," + v->FullName() + "]",
                         TypeKind::Class,
                         CollectionKind::Dictionary,
                         nullptr,
                         def,
                         {k, v},
                         BaseLibraryType("System.Collections.Generic.IDictionary`2"),
                         MakeHandleOps<D>(),
                         DictionaryOps<D, K, V>()});
  }
};
template <typename E>
struct InstanceOf<E*> {
  static const Type* Make() {
    if constexpr (std::is_same_v<std::remove_cv_t<E>, char> || std::is_same_v<std::remove_cv_t<E>, Type>) {
      return nullptr;
    } else {
      const Type* e = TypeOf<std::remove_cv_t<E>>();
      if (e == nullptr) return nullptr;
      return MakeInstance({typeid(E*),
                           e->FullName() + "*",
                           TypeKind::Pointer,
                           CollectionKind::None,
                           e,
                           nullptr,
                           {},
                           nullptr,
                           MakeValueOps<E*>(),
                           {}});
    }
  }
};

template <typename T>
const Type* AutoInstance() {
  return InstanceOf<T>::Make();
}

}  // namespace detail

}  // namespace Net
