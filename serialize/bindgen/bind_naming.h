#pragma once
// Names and C++ spellings of generated binds, and the member list a bind
// covers. Shared by the source generator (Fast2BuildMethod) and the binds
// built at run time from a type's description, so both see the same members
// in the same order with the same bits.
//
//   TypeName:  the registered full name without '.' and '+' ("GamePlayer");
//   CodeName:  the source name of a generic type without '.', '+', '<', '>';
//   CppName:   the C++ spelling of the type itself ("Game::Player",
//              "int32_t", "Net::List<int32_t>");
//   CppValue:  how a value of the type is held in C++: classes as
//              std::shared_ptr, everything else as CppName.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/reflection/registry.h"

namespace Net::Serialize::BindNaming {

std::string TypeName(const Type* type);
std::string CodeName(const Type* type);
// GeneralError with a message when the type has no C++ name that a
// generated header could use (an anonymous namespace, a local class).
std::string CppName(const Type* type);
std::string CppValue(const Type* type);
// The demangled C++ name of a type_index (GCC and Clang).
std::string Demangle(const char* mangled);

// A type whose type code is not Object (numbers, bool, char, decimal,
// DateTime, string, enumerations).
bool IsTypeCoded(const Type* type);
// Held in C++ as std::shared_ptr (classes that are not strings or handles).
bool IsSharedClass(const Type* type);
bool IsList(const Type* type);  // List`1 instances
bool IsPlatformDictionary(const Type* type);
bool IsMyDictionary(const Type* type);  // "Net.System.MyDictionary`2" instances
// Net.Vector2/3/4 and Engine.Vector2/3/4: present when any component is not 0.
bool IsVector(const Type* type);
// The element of an array, or the first argument of a one-argument generic.
const Type* ItemType(const Type* type);

}  // namespace Net::Serialize::BindNaming
