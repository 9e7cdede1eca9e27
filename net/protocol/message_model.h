#pragma once
// A message whose parameters travel as type names and JSON texts.
// MessageModel(cmd, func, args) writes each non-null argument as a
// Parameter: its registered full type name and its value as JSON (fields
// and readable properties of classes and structs, arrays and lists as JSON
// arrays, dictionaries as objects keyed by the keys' text, enumerations as
// numbers). GetPars() reads them back.
//
// The type names and texts may come from outside, so GetPars creates only
// what is safe to create: a name is looked up with AssemblyHelper::GetType;
// primitives, enumerations, System.String and System.DBNull are read, and
// arrays, lists and dictionaries whose element and argument types pass the
// same rule; any other class or struct is made only when it is registered
// wire-constructible (Registry::CreateFromWire), so no other constructor
// ever runs. A name that fails the rule counts as not found and gives a
// null parameter. A malformed text, a value that does not fit its type, or
// nesting deeper than SerializeSettings::MaxDepth is a SerializationError.
//
// Plain records; no locks.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/array.h"
#include "platform/reflection/type.h"

namespace Net::Share {

class Parameter {
 public:
  std::string typeName;  // the full type name
  std::string jsonStr;   // the value as JSON text

  Parameter() = default;
  Parameter(std::string typeName_, std::string jsonStr_)
      : typeName(std::move(typeName_)), jsonStr(std::move(jsonStr_)) {}
};

class MessageModelBase {
 public:
  uint8_t cmd = 0;
  std::optional<std::string> func;
  Net::Array<std::shared_ptr<Parameter>> pars;

  virtual ~MessageModelBase() = default;
  // One object per parameter (null for a null parameter or one not found);
  // null when `pars` is null or empty.
  Net::Array<Net::Object> GetPars() const;
};

class MessageModel : public MessageModelBase {
 public:
  MessageModel() = default;
  // Each non-null argument becomes a Parameter; a null one stays null. A
  // value nested deeper than SerializeSettings::MaxDepth (a cycle of
  // references included) is a SerializationError.
  MessageModel(uint8_t cmd, std::optional<std::string> func, const Net::Array<Net::Object>& args);
};

// The JSON text of a value, as MessageModel writes it.
std::string ToJsonText(const Net::Object& value);
// The value of `type` read from a JSON text under GetPars' rule; null when
// the type fails the rule.
Net::Object FromJsonText(const Net::Type* type, std::string_view json);

}  // namespace Net::Share
