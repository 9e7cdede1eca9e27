#pragma once
// Number text for the math types' ToString forms, from the platform's
// number-text module and composite formatter.

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/format.h"
#include "platform/text/number_text.h"

namespace Net::MathText {

// One number under a standard or custom number format ("F1", "F5", ...).
template <typename T>
std::string Number(T value, std::string_view format) {
  return FormatNumber(value, format);
}

// Fills "{0}", "{1}" ... of `pattern` with the given texts.
inline std::string Compose(std::string_view pattern, std::initializer_list<std::string> args) {
  std::vector<FormatArg> list(args.begin(), args.end());
  return FormatArgs(pattern, std::span<const FormatArg>(list.data(), list.size()));
}

}  // namespace Net::MathText
