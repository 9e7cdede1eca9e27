#pragma once
// NetConvertBinary: the reflection serializer. Writes and reads values of
// registered types by walking their public members, with presence bitmaps
// (docs/WIRE.md, "Reflected body"). Three payload forms: the model payload
// (SerializeModel), the name-first payload (Serialize(func, pars)) and the
// single value (SerializeObject, Serialize(obj, ...)).
//
// Every type that travels as a top-level value (or, unless `ignore`, as a
// nested object) has a 16-bit index in a process-wide table that starts with
// 79 built-in entries; both ends register the same types in the same order.
// The table's first use calls Net::Serialize::SerializeTypesModule().
//
// Threads: the tables are immutable snapshots published atomically, so any
// thread may encode and decode while another registers (a registration or
// a first-use member list copies the tables under one writer lock and
// publishes the copy; old snapshots are retired, never freed). Member lists
// of types registered here are built at registration; those of types a
// codec meets first are built once per type under the writer lock.
//
// Decoders read only inside their window (index to index + count, or a
// segment's Offset() to Offset() + Count()); a value running past it, a
// count larger than the bytes left, or nesting deeper than
// SerializeSettings::MaxDepth is a decoding failure.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <typeindex>
#include <vector>

#include "collections/my_dictionary.h"
#include "platform/core/array.h"
#include "platform/reflection/registry.h"
#include "runtime/buffers/net_convert_base.h"
#include "runtime/buffers/segment.h"
#include "serialize/rpc_model.h"

namespace Net::Serialize {

// The mark that keeps a field or property out of the member walk (and out
// of generated binds).
struct NonSerialized {};

// One walked member, or the pseudo-member that stands for a whole value of
// an array, generic or built-in primitive type.
class Member {
 public:
  Member() = default;
  virtual ~Member() = default;
  Member(const Member&) = default;
  Member& operator=(const Member&) = default;

  std::string name;
  bool IsPrimitive = false;
  bool IsEnum = false;
  bool IsArray = false;
  bool IsGenericType = false;
  const Net::Type* Type = nullptr;
  Net::TypeCode TypeCode = Net::TypeCode::Empty;
  const Net::Type* ItemType = nullptr;
  const Net::Type* ItemType1 = nullptr;
  bool IsPrimitive1 = false;
  bool IsPrimitive2 = false;
  Net::Array<const Net::Type*> ItemTypes;
  Net::Object defaultV;
  std::function<Net::Object(const Net::Object&)> getValue;
  std::function<void(const Net::Object&, const Net::Object&)> setValue;

  // The base gives obj itself.
  virtual Net::Object GetValue(const Net::Object& obj) const;
  // The base replaces obj by v.
  virtual void SetValue(Net::Object& obj, const Net::Object& v) const;
  // Hooks that do nothing.
  virtual void GetValueCall(const Net::Object& callSite);
  virtual void SetValueCall(const Net::Object& callSite);

  // "{0} {1}": name and Type.
  std::string ToString() const;

  // The registry member this descriptor walks; null for a pseudo-member.
  const Net::MemberInfo* info = nullptr;
  // In-place access for fields of the common kinds (numbers, strings, byte
  // arrays, nested structs): the field's offset in its declaring type and
  // the walker's kind code; -1 and 0 when the member goes through the
  // registry's boxed accessors.
  int32_t fieldOffset = -1;
  uint8_t fieldSlot = 0;
  // info->DeclaringType(), kept here for the walker.
  const Net::Type* declaringType = nullptr;
};

// A field or property of a walked type: GetValue calls getValue on obj,
// SetValue calls setValue with obj and v (a boxed struct changes in place).
class FPMember : public Member {
 public:
  Net::Object GetValue(const Net::Object& obj) const override;
  void SetValue(Net::Object& obj, const Net::Object& v) const override;
};

using MemberList = std::vector<std::shared_ptr<const Member>>;

class NetConvertBinary : public NetConvertBase {
 public:
  // The tables of one snapshot.
  struct Tables {
    System::MyDictionary<uint16_t, const Net::Type*> serializeTypes;
    System::MyDictionary<const Net::Type*, uint16_t> serializeType1s;
    System::MyDictionary<const Net::Type*, std::vector<std::string>> serializeOnly;
    System::MyDictionary<const Net::Type*, std::vector<std::string>> serializeIgnore;
    std::type_index nonSerialized = typeid(NonSerialized);
    System::MyDictionary<const Net::Type*, std::shared_ptr<const MemberList>> map;
    // The same as serializeType1s and map, by Type::Id(), for the codecs'
    // hot path (-1 and null where absent).
    std::vector<int32_t> indexById;
    std::vector<const Net::Type*> typesByIndex;
    std::vector<std::shared_ptr<const MemberList>> membersById;
  };
  // The current snapshot (valid for the life of the process).
  static const Tables& Current();

  // ---- registration ----
  // Back to the built-in table; the exclusion mark becomes NonSerialized.
  static bool Init();
  // The 79 built-in types with their member lists, on top of what is there.
  static void AddSerializeBaseType();
  // Registers the type when it is not yet; no member lists, no failure on a repeat.
  static void AddBaseType(const Net::Type* type);
  template <typename T>
  static void AddBaseType() {
    AddBaseType(RequireType<T>());
  }
  // Registers the type with its lists and builds its member list now. A
  // registered type raises "已经添加{0}键，不需要添加了!" and changes nothing.
  static void AddSerializeType(const Net::Type* type, std::optional<std::vector<std::string>> onlyFields = std::nullopt,
                               std::vector<std::string> ignoreFields = {});
  template <typename T>
  static void AddSerializeType(std::optional<std::vector<std::string>> onlyFields = std::nullopt,
                               std::vector<std::string> ignoreFields = {}) {
    AddSerializeType(RequireType<T>(), std::move(onlyFields), std::move(ignoreFields));
  }
  static void AddNetworkType(std::span<const Net::Type* const> types);
  static void AddNetworkType(std::initializer_list<const Net::Type*> types) {
    AddNetworkType(std::span<const Net::Type* const>(types.begin(), types.size()));
  }
  template <typename T>
  static void AddNetworkType() {
    AddNetworkType({RequireType<T>()});
  }
  // Every public, top-level, concrete, non-generic type of the module that
  // declares `value`, skipping registered ones. ArgumentError for a type of
  // no module (arrays, generic instances).
  static void AddNetworkTypeAssembly(const Net::Type* value);
  static void AddNetworkAssembly(std::span<const Net::Module* const> assemblies);
  // T becomes the mark that excludes members.
  template <typename T>
  static void MakeNonSerializedAttribute() {
    MakeNonSerializedAttribute(std::type_index(typeid(T)));
  }
  static void MakeNonSerializedAttribute(std::type_index mark);
  // KeyNotFoundError "没有注册[{0}]类为序列化对象, ..." for an unregistered type.
  static uint16_t TypeToIndex(const Net::Type* type);
  // Null for an unknown index.
  static const Net::Type* IndexToType(uint16_t typeIndex);
  // The member list of a type (built and cached on first use).
  static std::shared_ptr<const MemberList> GetMembers(const Net::Type* type);

  // ---- model and name-first payloads ----
  // An empty array after a failure (logged).
  static Net::Array<uint8_t> SerializeModel(const Share::RPCModel& model, bool recordType = false);
  static Share::FuncData DeserializeModel(const Net::Array<uint8_t>& buffer, int32_t index, int32_t count,
                                          bool recordType = false, bool ignore = false);
  static Net::Array<uint8_t> Serialize(const std::optional<std::string>& func, const Net::Array<Net::Object>& pars);
  static Share::FuncData Deserialize(const Net::Array<uint8_t>& buffer, int32_t index, int32_t count,
                                     bool recordType = false, bool ignore = false);

  // ---- single values ----
  // Writes [index] and body at the segment's position and raises its
  // written length to the position; a null obj writes nothing. False after
  // a failure (logged), with position and written length as before.
  static bool SerializeObject(System::Segment& stream, const Net::Object& obj, bool recordType = false,
                              bool ignore = false);
  // The same into a pooled segment, position back to 0. After a failure
  // (logged): Count() 0 and Position() 0.
  static std::shared_ptr<System::Segment> SerializeObject(const Net::Object& obj, bool recordType = false,
                                                          bool ignore = false);
  // Index and body into a pooled segment, position after the bytes; null
  // for a null obj; after a failure, as the form above.
  static std::shared_ptr<System::Segment> Serialize(const Net::Object& obj, bool recordType, bool ignore);
  // [index when recordType, whose type replaces `type`] and a body; with
  // isPush the segment goes back to the pool. Failures reach the caller.
  static Net::Object DeserializeObject(const std::shared_ptr<System::Segment>& segment, const Net::Type* type,
                                       bool isPush, bool recordType = false, bool ignore = false);
  template <typename T>
  static T DeserializeObject(const std::shared_ptr<System::Segment>& segment, bool isPush, bool recordType = false,
                             bool ignore = false) {
    return DeserializeObject(segment, RequireType<T>(), isPush, recordType, ignore).template To<T>();
  }
  template <typename T>
  static T DeserializeObject(const Net::Array<uint8_t>& buffer, int32_t index, int32_t count, bool recordType = false,
                             bool ignore = false) {
    return DeserializeWindow(buffer, index, count, RequireType<T>(), recordType, ignore).template To<T>();
  }
  template <typename T>
  static T DeserializeObject(const std::shared_ptr<System::Segment>& segment, const Net::Type* type, bool isPush,
                             bool recordType = false, bool ignore = false) {
    return DeserializeObject(segment, type, isPush, recordType, ignore).template To<T>();
  }
  // An index and the body of its type; null when nothing is left or the
  // index is unknown. With isPush the segment goes back to the pool.
  static Net::Object Deserialize(const std::shared_ptr<System::Segment>& segment, bool isPush, bool recordType = false,
                                 bool ignore = false);

  // ---- bodies ----
  // The body of `target` as `type` (a null target: the all-absent body).
  static void WriteObject(System::Segment& segment, const Net::Type* type, const Net::Object& target, bool recordType,
                          bool ignore);
  // A body of `type`, inside the segment's window.
  static Net::Object ReadObject(System::Segment& segment, const Net::Type* type, bool recordType, bool ignore);

 private:
  template <typename T>
  static const Net::Type* RequireType() {
    const Net::Type* t = Net::TypeOf<T>();
    if (t == nullptr) ThrowUnregistered(typeid(T).name());
    return t;
  }
  [[noreturn]] static void ThrowUnregistered(const char* cppName);
  static Net::Object DeserializeWindow(const Net::Array<uint8_t>& buffer, int32_t index, int32_t count,
                                       const Net::Type* type, bool recordType, bool ignore);
};

}  // namespace Net::Serialize
