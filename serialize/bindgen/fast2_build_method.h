#pragma once
// Fast2BuildMethod: the bind source generator. It reads registered type
// descriptions and writes the C++ source of NetConvertFast2's binds for
// them: per type its bind, array bind and list bind, the side files of
// collection and map members, and the module's bind table. DynamicBuild
// registers binds built from the descriptions at run time instead.
//
// Every emitted file is header-only and `#pragma once`, starts with the
// include lines of Options().includes, and puts its classes into the
// namespace Binding::<Options().cppNamespace>, where ordinary lookup still
// finds the framework's Binding::<Name> binds. Registered names stay as the
// bind names: "Binding.<Name>" for binds, the bare name for dictionary binds.
//
// Development-time tooling: single-threaded, and nothing in the running
// framework calls it. It catches nothing: file, naming and registration
// failures reach the caller.

#include <cstdint>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/reflection/registry.h"

namespace Net::Serialize {

// An insertion-ordered set of types (the generator's "set's order").
class TypeSet {
 public:
  bool Add(const Type* type);
  bool Contains(const Type* type) const { return seen_.count(type) != 0; }
  const std::vector<const Type*>& Items() const noexcept { return items_; }
  size_t Count() const noexcept { return items_.size(); }

 private:
  std::vector<const Type*> items_;
  std::unordered_set<const Type*> seen_;
};

// How a member is written and read, one value per row of the generator's
// member-type table (enumeration arrays and lists go through the base binds,
// since C++ cannot read them as their underlying integers).
enum class MemberRow : uint8_t {
  Bool,
  DateTime,
  String,
  Enum,
  Number,      // char, the integers, float, double, decimal
  ValueArray,  // array of a type-coded element
  EnumArray,
  ObjectArray,
  ValueList,  // List of a type-coded element
  EnumList,
  ObjectList,
  Collection,  // another one-argument generic
  Map,         // a two-argument generic
  Vector,      // Net/Engine Vector2, 3, 4
  Struct,
  Class,
};

class Fast2BuildMethod {
 public:
  // The member descriptor, with the generator's fields; `Info` and
  // `Row` are the C++ additions that both kinds of binds read.
  class Member {
   public:
    std::string Name;
    bool IsPrimitive = false;  // the type code is not Object
    bool IsEnum = false;
    bool IsArray = false;
    bool IsGenericType = false;
    const Net::Type* Type = nullptr;
    Net::TypeCode TypeCode = Net::TypeCode::Empty;
    const Net::Type* ItemType = nullptr;   // array element, first generic argument
    const Net::Type* ItemType1 = nullptr;  // second argument of a two-argument generic
    const MemberInfo* Info = nullptr;
    MemberRow Row = MemberRow::Class;
  };

  // What the emitted files need beyond the descriptions.
  struct EmitOptions {
    std::string cppNamespace = "Game";  // inside Binding
    std::vector<std::string> includes;  // headers that declare the types
  };
  static EmitOptions& Options();

  // The members of t's bind: public instance fields (serField) then
  // read-write unindexed properties (serProperty), in registration order,
  // without NonSerialized ones and those named in `ignores`.
  static std::vector<Member> GetMembers(const Net::Type* type, bool serField, bool serProperty,
                                        const std::vector<std::string>& ignores);
  static MemberRow RowOf(const Net::Type* memberType);
  // Whether a value of t can hold another t, through any chain of members,
  // elements or map values. The binds of such types hold a DepthGuard.
  static bool CanHoldItself(const Net::Type* type);

  // The text of t's bind. With a save path, writes the side files of
  // collection and map members there; map types join `types` when given.
  static std::string BuildNew(const Net::Type* type, bool serField, bool serProperty,
                              const std::vector<std::string>& ignores, const std::string& savePath, TypeSet* types);
  // Writes the bind to savePath//TYPENAME + "Bind.h", replacing the file.
  static void Build(const Net::Type* type, const std::string& savePath);
  static void Build(const Net::Type* type, const std::string& savePath, bool serField, bool serProperty,
                    const std::vector<std::string>& ignores, TypeSet* types);
  static std::string BuildArray(const Net::Type* type);
  static std::string BuildGeneric(const Net::Type* type);
  // Append to savePath//TYPENAME + "Bind.h".
  static void BuildArray(const Net::Type* type, const std::string& savePath);
  static void BuildGeneric(const Net::Type* type, const std::string& savePath);
  // The bind of a one-argument collection type other than List.
  static std::string BuildGenericAll(const Net::Type* type);
  static std::string BuildDictionary(const Net::Type* type, std::string& fileTypeName);
  static std::string GetDictionaryBindTypeName(const Net::Type* type);
  // Writes savePath//"BindingType.h": the table and RegisterBinds.
  static void BuildBindingType(const TypeSet& types, const std::string& savePath);

  // Registers description-driven binds of each type (type, array, list)
  // and then the types with NetConvertFast2; no compiler, no file. A
  // problem logs "编译错误：" and one line each and gives false with the
  // registry untouched. An index outside 0 to 8 raises IndexOutOfRangeError.
  static bool DynamicBuild(std::span<const Net::Type* const> types);
  static bool DynamicBuild(int32_t compilerOptionsIndex, std::span<const Net::Type* const> types);
  // The compiler-option table of the in-memory build (0 to 8).
  static const std::vector<std::string>& CompilerOptions();

  // The path of a generated file: savePath + "//" + name + ".h".
  static std::string FilePath(const std::string& savePath, const std::string& name);
};

}  // namespace Net::Serialize
