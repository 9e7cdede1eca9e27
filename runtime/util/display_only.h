#pragma once
// Inspector marks for member registration (Field("hp", &T::hp, DisplayOnly{})).
// The editor drawers that honour them are not part of the framework; the
// marks only travel with the members in the type registry.

#include <string>

namespace Net {

// Stands for the engine's base of inspector marks; each mark is also found
// as this base.
struct PropertyAttribute {};

// Shows a field read-only, optionally under its own label.
struct DisplayOnly : PropertyAttribute {
  using MarkBase = PropertyAttribute;
  std::string text;
  DisplayOnly() = default;
  explicit DisplayOnly(std::string text_) : text(std::move(text_)) {}
};

// Edits an enumeration field as a set of flags.
struct EnumFlags : PropertyAttribute {
  using MarkBase = PropertyAttribute;
};

}  // namespace Net
