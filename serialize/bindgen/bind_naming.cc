#include "serialize/bindgen/bind_naming.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

#include "platform/core/errors.h"
#include "runtime/util/assembly_helper.h"
#include "runtime/util/type_extend.h"

namespace Net::Serialize::BindNaming {

namespace {

constexpr std::string_view kList = "System.Collections.Generic.List`1";
constexpr std::string_view kDictionary = "System.Collections.Generic.Dictionary`2";
constexpr std::string_view kMyDictionary = "Net.System.MyDictionary`2";

std::string Strip(std::string_view text, std::string_view drop) {
  std::string s;
  s.reserve(text.size());
  for (char c : text)
    if (drop.find(c) == std::string_view::npos) s.push_back(c);
  return s;
}

std::string_view DefinitionName(const Type* type) {
  const Type* def = type->GenericTypeDefinition();
  return def == nullptr ? std::string_view() : std::string_view(def->FullName());
}

std::string_view CodeSpelling(TypeCode code) {
  switch (code) {
    case TypeCode::Boolean:
      return "bool";
    case TypeCode::Char:
      return "char16_t";
    case TypeCode::SByte:
      return "int8_t";
    case TypeCode::Byte:
      return "uint8_t";
    case TypeCode::Int16:
      return "int16_t";
    case TypeCode::UInt16:
      return "uint16_t";
    case TypeCode::Int32:
      return "int32_t";
    case TypeCode::UInt32:
      return "uint32_t";
    case TypeCode::Int64:
      return "int64_t";
    case TypeCode::UInt64:
      return "uint64_t";
    case TypeCode::Single:
      return "float";
    case TypeCode::Double:
      return "double";
    case TypeCode::Decimal:
      return "Net::Decimal";
    case TypeCode::DateTime:
      return "Net::DateTime";
    case TypeCode::String:
      return "std::string";
    default:
      return {};
  }
}

}  // namespace

std::string TypeName(const Type* type) { return Strip(type->FullName(), ".+"); }

std::string CodeName(const Type* type) {
  return Strip(Helper::AssemblyHelper::GetCodeTypeName(type->FullName()), ".+<>");
}

std::string Demangle(const char* mangled) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> out(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  return status == 0 && out ? std::string(out.get()) : std::string(mangled);
}

bool IsTypeCoded(const Type* type) { return type->Code() != TypeCode::Object && type->Code() != TypeCode::Empty; }
bool IsList(const Type* type) { return DefinitionName(type) == kList; }
bool IsPlatformDictionary(const Type* type) { return DefinitionName(type) == kDictionary; }
bool IsMyDictionary(const Type* type) { return DefinitionName(type) == kMyDictionary; }

bool IsSharedClass(const Type* type) {
  if (!type->IsReferenceKind() || type->IsArray() || IsTypeCoded(type)) return false;
  return !IsList(type) && !IsPlatformDictionary(type) && type != Registry::ObjectType();
}

bool IsVector(const Type* type) {
  const std::string& n = type->FullName();
  return n == "Net.Vector2" || n == "Net.Vector3" || n == "Net.Vector4" || n == "Engine.Vector2" ||
         n == "Engine.Vector3" || n == "Engine.Vector4";
}

const Type* ItemType(const Type* type) {
  if (type->IsArray()) return type->ElementType();
  if (const Type* item = Helper::TypeExtend::GetArrayItemType(type)) return item;
  const auto& args = type->GenericArguments();
  return args.empty() ? nullptr : args.front();
}

std::string CppName(const Type* type) {
  if (!type->IsEnum()) {
    std::string_view code = CodeSpelling(type->Code());
    if (!code.empty()) return std::string(code);
  }
  if (type == Registry::ObjectType()) return "Net::Object";
  if (type->IsArray()) return "Net::Array<" + CppValue(type->ElementType()) + ">";
  const auto& args = type->GenericArguments();
  if (IsList(type)) return "Net::List<" + CppValue(args.at(0)) + ">";
  if (IsPlatformDictionary(type)) return "Net::Dictionary<" + CppValue(args.at(0)) + ", " + CppValue(args.at(1)) + ">";
  if (IsMyDictionary(type))
    return "Net::System::MyDictionary<" + CppValue(args.at(0)) + ", " + CppValue(args.at(1)) + ">";
  std::string name = Demangle(type->CppType().name());
  if (name.find("(anonymous namespace)") != std::string::npos || name.find('{') != std::string::npos ||
      name.find("::<") != std::string::npos)
    throw GeneralError("cannot name " + type->FullName() + " from a generated header: " + name);
  // Rooted, so that the module's own namespace inside Binding cannot hide it.
  return "::" + name;
}

std::string CppValue(const Type* type) {
  std::string name = CppName(type);
  return IsSharedClass(type) ? "std::shared_ptr<" + name + ">" : name;
}

}  // namespace Net::Serialize::BindNaming
