#pragma once
// The type registry's core: Net::Type (one registered type), its members
// (MemberInfo for fields and properties, MethodInfo, ConstructorInfo), marks,
// code modules, and Net::Object, the boxed value. Registration and the
// typed templates (TypeOf<T>, Object::Box/To/As) are in registry.h.
//
// Types, members and modules are created at registration and never moved or
// freed, so a `const Type*` stays valid for the life of the process.

#include <any>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

namespace Net {

class Type;
class Module;
class MemberInfo;
class MethodInfo;
class ConstructorInfo;
class ModuleBuilder;
template <typename T>
class TypeBuilder;

// The platform's type codes.
enum class TypeCode : int32_t {
  Empty = 0,
  Object = 1,
  DBNull = 2,
  Boolean = 3,
  Char = 4,
  SByte = 5,
  Byte = 6,
  Int16 = 7,
  UInt16 = 8,
  Int32 = 9,
  UInt32 = 10,
  Int64 = 11,
  UInt64 = 12,
  Single = 13,
  Double = 14,
  Decimal = 15,
  DateTime = 16,
  String = 18,
};
// "Int32", "Object", ...
std::string_view TypeCodeName(TypeCode code);

enum class TypeKind : uint8_t {
  Void,
  Primitive,  // bool, char16_t, the integers, float, double
  Enum,
  Struct,  // value kinds boxed by copy, Decimal, DateTime, TimeSpan included
  Class,   // held by shared reference; String, Object, lists and dictionaries too
  Interface,
  Array,
  Pointer,
  GenericDefinition,
};

enum class CollectionKind : uint8_t { None, Array, List, Dictionary };

enum class Visibility : uint8_t { Public, Protected, Private };

// Member filters, as the peers' reflection has them.
enum class BindingFlags : uint32_t {
  Default = 0,
  DeclaredOnly = 2,
  Instance = 4,
  Static = 8,
  Public = 16,
  NonPublic = 32,
};
constexpr BindingFlags operator|(BindingFlags a, BindingFlags b) {
  return static_cast<BindingFlags>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
constexpr bool HasFlag(BindingFlags set, BindingFlags f) {
  return (static_cast<uint32_t>(set) & static_cast<uint32_t>(f)) != 0;
}
inline constexpr BindingFlags kPublicInstance = BindingFlags::Public | BindingFlags::Instance;
inline constexpr BindingFlags kAllInstance = BindingFlags::Public | BindingFlags::NonPublic | BindingFlags::Instance;

// A boxed value: null, or a value with its registered type. Value kinds are
// held by copy in a box that copies of the Object share (a member set through
// the registry changes the box); classes, arrays, lists and dictionaries are
// held by shared reference. Equality and hash: identity for reference kinds,
// the value's own for value kinds and strings.
class Object {
 public:
  Object() noexcept = default;
  Object(std::nullptr_t) noexcept {}  // NOLINT: null converts implicitly, as in the peers

  // Box a C++ value (registry.h).
  template <typename T>
  static Object Box(const T& value);

  bool IsNull() const noexcept { return type_ == nullptr; }
  explicit operator bool() const noexcept { return type_ != nullptr; }
  // The value's registered (most-derived) type; null for null.
  const Type* GetType() const noexcept { return type_; }

  // Exact for value kinds (enum <-> underlying allowed): NullReferenceError on
  // null, InvalidCastError otherwise. Classes accept derived types; reference
  // kinds give null for null.
  template <typename T>
  T To() const;
  // As To, but null (an empty optional for value kinds) instead of an error.
  template <typename T>
  auto As() const;
  // Whether To<T> would succeed on a non-null value.
  template <typename T>
  bool Is() const;

  bool Equals(const Object& other) const;
  size_t GetHashCode() const;
  // Address-based hash for reference kinds, the value hash otherwise.
  size_t IdentityHash() const { return GetHashCode(); }
  bool ReferenceEquals(const Object& other) const noexcept;
  friend bool operator==(const Object& a, const Object& b) { return a.Equals(b); }
  friend bool operator==(const Object& a, std::nullptr_t) noexcept { return a.IsNull(); }

  // The value's text (Net::ToText of the value; the type name for types
  // without one); "" for null.
  std::string ToString() const;

  // The storage viewed as `as` (the type itself, a base or an interface),
  // through the casts made at registration; null when not assignable.
  void* AddressAs(const Type* as) const;
  // The storage of the box or instance (of GetType()).
  void* Raw() const noexcept { return ptr_.get(); }
  const std::shared_ptr<void>& Holder() const noexcept { return ptr_; }

  // Builds an Object from storage of `type`; for the registry's own use.
  static Object FromStorage(const Type* type, std::shared_ptr<void> storage) noexcept {
    Object o;
    if (type != nullptr && storage != nullptr) {
      o.type_ = type;
      o.ptr_ = std::move(storage);
    }
    return o;
  }

 private:
  const Type* type_ = nullptr;
  std::shared_ptr<void> ptr_;
};

struct ObjectHash {
  size_t operator()(const Object& o) const { return o.GetHashCode(); }
};

// Marks: typed objects on types, members and methods, found by their type.
// A mark type may name its own base with `using MarkBase = Base;`; a mark is
// then also found as each base up the chain (Rpc as RPC).
class Marks {
 public:
  template <typename M>
  const M* Find() const {
    return static_cast<const M*>(Find(std::type_index(typeid(M))));
  }
  const void* Find(std::type_index type) const;
  template <typename M>
  bool Has() const {
    return Find<M>() != nullptr;
  }
  bool Has(std::type_index type) const { return Find(type) != nullptr; }
  size_t Count() const noexcept { return entries_.size(); }
  // The exact type of each mark, in the order given.
  std::vector<std::type_index> Types() const;

  template <typename M>
  void Add(M mark);

 private:
  struct Entry {
    std::shared_ptr<const void> owner;
    std::vector<std::pair<std::type_index, const void*>> views;  // exact type first
  };
  template <typename M>
  static void AddViews(Entry& e, const M* p);
  std::vector<Entry> entries_;
};

// Resolves a member's C++ type to its registered type on first use.
class LazyType {
 public:
  LazyType() = default;
  explicit LazyType(const Type* (*resolve)()) : resolve_(resolve) {}
  LazyType(const LazyType& o) noexcept : resolve_(o.resolve_), cached_(o.cached_.load(std::memory_order_acquire)) {}
  LazyType& operator=(const LazyType& o) noexcept {
    resolve_ = o.resolve_;
    cached_.store(o.cached_.load(std::memory_order_acquire), std::memory_order_release);
    return *this;
  }
  const Type* Get() const;

 private:
  const Type* (*resolve_)() = nullptr;
  mutable std::atomic<const Type*> cached_{nullptr};
};

enum class MemberKind : uint8_t { Field, Property, Method, Constructor };

// A field or a property.
class MemberInfo {
 public:
  const std::string& Name() const noexcept { return name_; }
  MemberKind Kind() const noexcept { return kind_; }
  bool IsField() const noexcept { return kind_ == MemberKind::Field; }
  bool IsProperty() const noexcept { return kind_ == MemberKind::Property; }
  Visibility GetVisibility() const noexcept { return visibility_; }
  bool IsPublic() const noexcept { return visibility_ == Visibility::Public; }
  bool IsStatic() const noexcept { return false; }
  const Type* DeclaringType() const noexcept { return declaring_; }
  // The member's type (fields) or the property's type.
  const Type* MemberType() const { return type_.Get(); }
  bool CanRead() const noexcept { return static_cast<bool>(get_); }
  bool CanWrite() const noexcept { return static_cast<bool>(set_); }
  // Properties registered here take no index.
  bool IsIndexed() const noexcept { return false; }
  // The platform's not-serialized field flag (the NotSerializedFlag mark).
  bool IsNotSerialized() const noexcept { return not_serialized_; }
  const Marks& GetMarks() const noexcept { return marks_; }
  template <typename M>
  const M* GetMark() const {
    return marks_.Find<M>();
  }

  // Boxed get. The target must be of the declaring type or derived from it
  // (NullReferenceError on null, InvalidCastError otherwise).
  Object GetValue(const Object& target) const;
  // Boxed set, in place on a boxed struct. The value must be of the member's
  // type (InvalidCastError); null sets a value kind to its default.
  void SetValue(const Object& target, const Object& value) const;

  // Get/set on storage already of the declaring type.
  Object GetAt(const void* self) const;
  void SetAt(void* self, const Object& value) const;

  // The C++ member pointer of a field, when it is `V T::*`; else null.
  template <typename T, typename V>
  V T::*FieldPointer() const {
    if (auto p = std::any_cast<V T::*>(&member_pointer_)) return *p;
    return nullptr;
  }
  // What a mark's MakeFieldAccessor made for this member at registration.
  const std::any& Accessor() const noexcept { return accessor_; }
  // A field's byte offset inside storage of its declaring type and its exact
  // C++ type, for codecs that read fields in place; -1 and void for
  // properties and for fields of polymorphic types.
  int32_t FieldOffset() const noexcept { return field_offset_; }
  std::type_index FieldCppType() const noexcept { return field_cpp_; }

  std::string ToString() const;

 private:
  template <typename U>
  friend class TypeBuilder;
  friend class ModuleBuilder;
  friend struct RegistryAccess;
  std::string name_;
  MemberKind kind_ = MemberKind::Field;
  Visibility visibility_ = Visibility::Public;
  bool not_serialized_ = false;
  const Type* declaring_ = nullptr;
  LazyType type_;
  Marks marks_;
  std::function<Object(const void*)> get_;
  std::function<void(void*, const Object&)> set_;
  std::any member_pointer_;
  std::any accessor_;
  int32_t field_offset_ = -1;
  std::type_index field_cpp_ = typeid(void);
};

// Converts boxed arguments: strict (the reflection call: null gives a value
// kind its default) or typed (a cast: null for a value kind is an error).
enum class ArgMode : uint8_t { Strict, Typed };

class MethodInfo {
 public:
  const std::string& Name() const noexcept { return name_; }
  Visibility GetVisibility() const noexcept { return visibility_; }
  bool IsPublic() const noexcept { return visibility_ == Visibility::Public; }
  bool IsStatic() const noexcept { return static_; }
  const Type* DeclaringType() const noexcept { return declaring_; }
  const Type* ReturnType() const { return return_.Get(); }
  int32_t ParameterCount() const noexcept { return static_cast<int32_t>(params_.size()); }
  std::vector<const Type*> ParameterTypes() const;
  const Marks& GetMarks() const noexcept { return marks_; }
  template <typename M>
  const M* GetMark() const {
    return marks_.Find<M>();
  }

  // The strict invoker: TargetParameterCountError unless exactly
  // ParameterCount() arguments, InvalidCastError for a wrong type. The
  // target is ignored for static methods.
  Object Invoke(const Object& target, std::span<const Object> args) const;
  Object Invoke(const Object& target, std::initializer_list<Object> args) const {
    return Invoke(target, std::span<const Object>(args.begin(), args.size()));
  }
  // The typed call: reads the first ParameterCount() arguments; more are
  // ignored, fewer raise IndexOutOfRangeError, a wrong type InvalidCastError;
  // null passes for reference kinds only.
  Object Call(const Object& target, std::span<const Object> args) const;

  // A typed delegate of the method's exact signature (decayed parameter
  // types) bound to `target`; InvalidCastError when Sig is not it.
  template <typename Sig>
  std::function<Sig> Bind(const Object& target) const;

  // The peers' signature text: "Void Move(Int32, System.String)".
  std::string SignatureText() const;
  std::string ToString() const { return SignatureText(); }

 private:
  template <typename U>
  friend class TypeBuilder;
  friend class ModuleBuilder;
  friend struct RegistryAccess;
  void* Self(const Object& target) const;
  std::string name_;
  Visibility visibility_ = Visibility::Public;
  bool static_ = false;
  const Type* declaring_ = nullptr;
  LazyType return_;
  std::vector<LazyType> params_;
  Marks marks_;
  std::function<Object(void*, std::span<const Object>, ArgMode)> invoke_;
  std::any typed_;  // std::function<R(void*, A...)>
};

class ConstructorInfo {
 public:
  const Type* DeclaringType() const noexcept { return declaring_; }
  int32_t ParameterCount() const noexcept { return static_cast<int32_t>(params_.size()); }
  std::vector<const Type*> ParameterTypes() const;
  // Strict, as MethodInfo::Invoke; the new value or instance.
  Object Invoke(std::span<const Object> args) const;
  Object Invoke(std::initializer_list<Object> args) const {
    return Invoke(std::span<const Object>(args.begin(), args.size()));
  }

 private:
  template <typename U>
  friend class TypeBuilder;
  friend class ModuleBuilder;
  friend struct RegistryAccess;
  const Type* declaring_ = nullptr;
  std::vector<LazyType> params_;
  std::function<Object(std::span<const Object>)> make_;
};

// Operations made from the C++ storage type at registration.
struct TypeOps {
  std::shared_ptr<void> (*make_default)() = nullptr;  // value kinds
  bool (*equals)(const Type&, const void*, const void*) = nullptr;
  size_t (*hash)(const Type&, const void*) = nullptr;
  const void* (*identity)(const void*) = nullptr;  // handles: the shared block
  void (*to_text)(std::string&, const void*) = nullptr;
};

// Collection operations of arrays, lists and dictionaries (made per instance).
struct CollectionOps {
  int32_t (*count)(const void*) = nullptr;
  Object (*get)(const void*, int32_t) = nullptr;
  void (*set)(const void*, int32_t, const Object&) = nullptr;
  void (*add)(const void*, const Object&) = nullptr;
  Object (*make)(int32_t) = nullptr;
  std::vector<std::pair<Object, Object>> (*pairs)(const void*) = nullptr;
  void (*add_pair)(const void*, const Object&, const Object&) = nullptr;
};

class Type {
 public:
  // The peers' text: "System.Int32", "Outer+Inner", "List`1[System.Int32]", "X[]".
  const std::string& FullName() const noexcept { return full_name_; }
  // The simple name: "Int32", "Inner", "List`1", "Int32[]".
  const std::string& Name() const noexcept { return name_; }
  const std::string& Namespace() const noexcept { return namespace_; }
  TypeKind Kind() const noexcept { return kind_; }
  // Enums give their underlying type's code; null has Empty.
  TypeCode Code() const noexcept { return code_; }
  // Dense id, unique per type; also the hash code.
  int32_t Id() const noexcept { return id_; }
  size_t GetHashCode() const noexcept { return static_cast<size_t>(id_); }
  std::type_index CppType() const noexcept { return cpp_; }
  // The module whose type list holds it; null for instances, arrays, pointers.
  const Module* GetModule() const noexcept { return module_; }

  bool IsValueType() const noexcept {
    return kind_ == TypeKind::Primitive || kind_ == TypeKind::Enum || kind_ == TypeKind::Struct ||
           kind_ == TypeKind::Pointer;
  }
  bool IsPrimitive() const noexcept { return kind_ == TypeKind::Primitive; }
  bool IsEnum() const noexcept { return kind_ == TypeKind::Enum; }
  bool IsClass() const noexcept { return kind_ == TypeKind::Class || kind_ == TypeKind::Array; }
  bool IsInterface() const noexcept { return kind_ == TypeKind::Interface; }
  bool IsArray() const noexcept { return kind_ == TypeKind::Array; }
  bool IsPointer() const noexcept { return kind_ == TypeKind::Pointer; }
  bool IsVoid() const noexcept { return kind_ == TypeKind::Void; }
  // A generic instance (List`1[System.Int32]).
  bool IsGenericType() const noexcept { return definition_ != nullptr || kind_ == TypeKind::GenericDefinition; }
  bool IsGenericTypeDefinition() const noexcept { return kind_ == TypeKind::GenericDefinition; }
  bool IsAbstract() const noexcept { return abstract_ || kind_ == TypeKind::Interface; }
  bool IsPublic() const noexcept { return visibility_ == Visibility::Public; }
  bool IsNested() const noexcept { return nested_; }
  bool IsWireConstructible() const noexcept { return wire_; }
  // Held by shared reference (strings excepted: they compare by value).
  bool IsReferenceKind() const noexcept {
    return kind_ == TypeKind::Class || kind_ == TypeKind::Interface || kind_ == TypeKind::Array;
  }
  CollectionKind Collection() const noexcept { return collection_; }

  const Type* BaseType() const noexcept { return base_; }
  // Every interface: its own in declaration order, then its bases' (no repeats).
  const std::vector<const Type*>& Interfaces() const noexcept { return all_interfaces_; }
  const Type* ElementType() const noexcept { return element_; }
  const Type* GenericTypeDefinition() const noexcept { return definition_; }
  const std::vector<const Type*>& GenericArguments() const noexcept { return generic_args_; }
  int32_t GenericArity() const noexcept { return arity_; }
  const Type* EnumUnderlyingType() const noexcept { return underlying_; }

  // Same type, a base, or an implemented interface.
  bool IsAssignableTo(const Type* target) const noexcept;
  bool IsSubclassOf(const Type* base) const noexcept;

  // Members. Own members in declaration order, then the direct base's, and so
  // on up; base types' private members are left out; DeclaredOnly stops at the
  // type itself. GetMembers lists methods, then properties, then fields.
  std::vector<const MemberInfo*> GetFields(BindingFlags flags = kPublicInstance) const;
  std::vector<const MemberInfo*> GetProperties(BindingFlags flags = kPublicInstance) const;
  std::vector<const MethodInfo*> GetMethods(BindingFlags flags = kPublicInstance) const;
  struct AnyMember {
    const MemberInfo* member = nullptr;  // a field or property, or
    const MethodInfo* method = nullptr;  // a method
  };
  std::vector<AnyMember> GetMembers(BindingFlags flags = kPublicInstance) const;
  const MemberInfo* GetField(std::string_view name, BindingFlags flags = kPublicInstance) const;
  const MemberInfo* GetProperty(std::string_view name, BindingFlags flags = kPublicInstance) const;
  // Field first, then property.
  const MemberInfo* GetMember(std::string_view name, BindingFlags flags = kPublicInstance) const;
  const MethodInfo* GetMethod(std::string_view name, BindingFlags flags = kPublicInstance) const;
  const MethodInfo* GetMethod(std::string_view name, int32_t paramCount, BindingFlags flags = kPublicInstance) const;
  // Static methods, public and not.
  std::vector<const MethodInfo*> GetStaticMethods() const;

  const std::vector<const ConstructorInfo*>& Constructors() const noexcept { return ctors_; }
  const ConstructorInfo* GetConstructor(std::span<const Type* const> signature) const;
  const ConstructorInfo* GetConstructor(std::initializer_list<const Type*> signature) const {
    return GetConstructor(std::span<const Type* const>(signature.begin(), signature.size()));
  }
  const ConstructorInfo* DefaultConstructor() const { return GetConstructor({}); }
  // By the default constructor; InvalidOperationError when there is none.
  Object CreateInstance() const;

  // T{} boxed for value kinds; null otherwise.
  Object DefaultValue() const;

  const Marks& GetMarks() const noexcept { return marks_; }
  template <typename M>
  const M* GetMark() const {
    return marks_.Find<M>();
  }

  // Named constants (enum values, constant fields), in declaration order.
  const std::vector<std::pair<std::string, Object>>& Constants() const noexcept { return constants_; }
  // The first constant equal to the value (enum values also by number); null when none.
  const std::string* ConstantName(const Object& value) const;
  const std::string* ConstantName(int64_t value) const;

  // Collections (NotSupportedError for other types or operations).
  int32_t Count(const Object& collection) const;
  Object GetItem(const Object& collection, int32_t index) const;
  void SetItem(const Object& collection, int32_t index, const Object& value) const;
  void AddItem(const Object& collection, const Object& value) const;
  // A new array of n elements, or a new empty list or dictionary of capacity n.
  Object MakeCollection(int32_t n) const;
  std::vector<std::pair<Object, Object>> Pairs(const Object& dictionary) const;
  void AddPair(const Object& dictionary, const Object& key, const Object& value) const;

  // How a signature prints it: "Int32", "Void", "Inner", "System.String".
  std::string SignatureName() const;
  std::string ToString() const { return full_name_; }

  const TypeOps& Ops() const noexcept { return ops_; }
  // The address of `as` inside storage of this type; null when not assignable.
  void* CastTo(void* storage, const Type* as) const;

 private:
  friend class Registry;
  template <typename U>
  friend class TypeBuilder;
  friend class ModuleBuilder;
  friend struct RegistryAccess;
  explicit Type(std::type_index cpp) : cpp_(cpp) {}
  void SetFullName(std::string full);
  // This type, then its bases up the chain (only this one for DeclaredOnly).
  std::vector<const Type*> Levels(BindingFlags flags) const;

  std::string full_name_, name_, namespace_;
  TypeKind kind_ = TypeKind::Class;
  TypeCode code_ = TypeCode::Object;
  CollectionKind collection_ = CollectionKind::None;
  Visibility visibility_ = Visibility::Public;
  bool abstract_ = false, nested_ = false, wire_ = false;
  int32_t id_ = 0;
  int32_t arity_ = 0;
  std::type_index cpp_;
  const Module* module_ = nullptr;
  const Type* base_ = nullptr;
  std::vector<const Type*> interfaces_;      // own, declared
  std::vector<const Type*> all_interfaces_;  // own then inherited
  struct Cast {
    const Type* to;
    void* (*fn)(void*);
  };
  std::vector<Cast> casts_;  // to the direct base and own interfaces
  const Type* element_ = nullptr;
  const Type* definition_ = nullptr;
  std::vector<const Type*> generic_args_;
  const Type* underlying_ = nullptr;
  std::vector<std::unique_ptr<MemberInfo>> fields_, properties_;
  std::vector<std::unique_ptr<MethodInfo>> methods_;
  std::vector<std::unique_ptr<ConstructorInfo>> ctor_store_;
  std::vector<const ConstructorInfo*> ctors_;
  Marks marks_;
  std::vector<std::pair<std::string, Object>> constants_;
  TypeOps ops_;
  CollectionOps coll_;
};

// One code module: a simple name and its types in registration order.
class Module {
 public:
  const std::string& Name() const noexcept { return name_; }
  const std::vector<const Type*>& Types() const noexcept { return types_; }
  // The module's own type of that full name; null when none.
  const Type* GetType(std::string_view fullName) const;
  // Position in the load order (0: the base library).
  int32_t Index() const noexcept { return index_; }

 private:
  friend class Registry;
  friend class ModuleBuilder;
  friend struct RegistryAccess;
  std::string name_;
  int32_t index_ = 0;
  std::vector<const Type*> types_;
};

}  // namespace Net
