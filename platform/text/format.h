#pragma once
// The composite formatter: Net::Format("{0} of {1,5:F2}", a, b).
//
// Items are "{index[,alignment][:format]}"; spaces may follow the index and
// surround the alignment. "{{" and "}}" write one brace. The format text runs
// to the next '}' and may not hold '{'. Each argument is written by AppendText
// (to_text.h) under the item's format; a null argument writes nothing.
// Alignment pads with spaces to that many UTF-16 units, on the left (positive)
// or the right (negative).
//
// FormatError for a stray or unclosed brace, a bad index or alignment, an
// index past the arguments, an alignment magnitude over
// TextSettings::FormatAlignmentCap, or a bad number format.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/text/to_text.h"

namespace Net {

// One type-erased argument. Numbers, bools and characters are copied; text
// and other values are referred to, so the argument must not outlive them
// (use it within one call, as Format does).
class FormatArg {
 public:
  FormatArg() noexcept : kind_(Kind::Null) {}

  template <typename T>
  requires(!std::is_same_v<std::remove_cvref_t<T>, FormatArg>) FormatArg(const T& value)
  noexcept {  // NOLINT: implicit by design
    using V = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<V, bool>) {
      kind_ = Kind::Bool;
      b_ = value;
    } else if constexpr (detail::NumberInteger<V> && std::is_signed_v<V>) {
      kind_ = Kind::Int;
      i_.value = value;
      i_.width = sizeof(V);
    } else if constexpr (detail::NumberInteger<V>) {
      kind_ = Kind::UInt;
      u_ = value;
    } else if constexpr (std::is_same_v<V, double> || std::is_same_v<V, long double>) {
      kind_ = Kind::Double;
      d_ = static_cast<double>(value);
    } else if constexpr (std::is_same_v<V, float>) {
      kind_ = Kind::Float;
      f_ = value;
    } else if constexpr (std::is_same_v<V, std::nullptr_t>) {
      kind_ = Kind::Null;
    } else if constexpr (std::is_pointer_v<V> && std::is_same_v<std::remove_cv_t<std::remove_pointer_t<V>>, char>) {
      if (value == nullptr) {
        kind_ = Kind::Null;
      } else {
        SetText(std::string_view(value));
      }
    } else if constexpr (std::is_same_v<V, char>) {
      kind_ = Kind::Char;
      ch_ = value;
    } else if constexpr (detail::TextLike<V>) {
      SetText(std::string_view(value));
    } else if constexpr (detail::IsOptional<V>::value || detail::IsSharedPtr<V>::value) {
      if (!value) {
        kind_ = Kind::Null;
      } else {
        SetCustom(value);
      }
    } else {
      SetCustom(value);
    }
  }

  bool IsNull() const noexcept { return kind_ == Kind::Null; }
  // Appends the argument's text under `format` (no padding).
  void AppendTo(std::string& out, std::string_view format) const;

 private:
  enum class Kind : uint8_t { Null, Bool, Char, Int, UInt, Double, Float, Text, Custom };
  using Writer = void (*)(std::string& out, const void* value, std::string_view format);

  void SetText(std::string_view s) noexcept {
    kind_ = Kind::Text;
    s_.data = s.data();
    s_.size = s.size();
  }
  template <typename V>
  void SetCustom(const V& value) noexcept {
    kind_ = Kind::Custom;
    c_.value = &value;
    c_.write = [](std::string& out, const void* p, std::string_view format) {
      AppendText(out, *static_cast<const V*>(p), format);
    };
  }

  Kind kind_;
  union {
    bool b_;
    char ch_;
    struct {
      int64_t value;
      uint8_t width;
    } i_;
    uint64_t u_;
    double d_;
    float f_;
    struct {
      const char* data;
      size_t size;
    } s_;
    struct {
      const void* value;
      Writer write;
    } c_;
  };
};

// Appends the formatted pattern to `out`.
void FormatArgsTo(std::string& out, std::string_view pattern, std::span<const FormatArg> args);
std::string FormatArgs(std::string_view pattern, std::span<const FormatArg> args);

template <typename... A>
void FormatTo(std::string& out, std::string_view pattern, const A&... args) {
  const std::array<FormatArg, sizeof...(A)> list{FormatArg(args)...};
  FormatArgsTo(out, pattern, std::span<const FormatArg>(list.data(), list.size()));
}

template <typename... A>
std::string Format(std::string_view pattern, const A&... args) {
  std::string out;
  FormatTo(out, pattern, args...);
  return out;
}

}  // namespace Net
