#pragma once
// The C++ templates of the bind source generator. Each is cut at "{Split}";
// the placeholders are replaced in the generator's order: {TYPENAME} and
// {TYPE} in the whole template first, {SIZE} next, then per member
// {BITPOS}, {FIELDINDEX}, {FIELDNAME}, {SETTER}, {Condition}, {READTYPE},
// {BINDTYPE}, {DICTIONARY}, {KEYTYPE} and {VALUETYPE}. The C++ additions:
// {NAMESPACE} (the module's namespace inside Binding), {BINDINCLUDES} (the
// generated files this one calls, included after the declarations so that
// binds may call each other in any order), {DEPTHGUARD} (the nesting guard
// of types that can hold themselves), {SETTER} (a field assignment or a
// property's setter) and {READCHECK} (the count check before the segment's
// own list read, which would take a negative count for an empty list).

#include <string_view>

namespace Net::Serialize::BindTemplates {

// The type bind: nine pieces (see Fast2BuildMethod::BuildNew).
extern const std::string_view kTypeBind;
// The bodies of the array and list binds, appended to the type's file.
extern const std::string_view kArrayBind;
extern const std::string_view kGenericBind;
// A one-argument collection's bind, in a file of its own.
extern const std::string_view kCollectionBind;
// A map type's bind, in a file of its own.
extern const std::string_view kDictionaryBind;

}  // namespace Net::Serialize::BindTemplates
