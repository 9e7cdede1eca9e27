#pragma once
// FormatArg: one "any value" argument of the launcher's text toolkit, built on
// the stack. Null, int32, uint64, float and double keep their kind (the
// toolkit writes them digit by digit); texts are viewed; every other value
// carries its text form.

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/text/to_text.h"
#include "platform/text/utf.h"

struct FormatArg {
  enum class Kind : uint8_t { Null, Int32, UInt64, Float, Double, Text, Other };

  Kind kind = Kind::Null;
  int32_t i32 = 0;
  uint64_t u64 = 0;
  float f32 = 0;
  double f64 = 0;
  std::u16string_view text;  // Text: a view of the caller's text; Other: of `owned`
  std::u16string owned;

  FormatArg() = default;
  FormatArg(std::nullptr_t) {}                           // NOLINT
  FormatArg(int32_t v) : kind(Kind::Int32), i32(v) {}    // NOLINT
  FormatArg(uint64_t v) : kind(Kind::UInt64), u64(v) {}  // NOLINT
  FormatArg(float v) : kind(Kind::Float), f32(v) {}      // NOLINT
  FormatArg(double v) : kind(Kind::Double), f64(v) {}    // NOLINT
  // A null (default-constructed) view is a null argument.
  FormatArg(std::u16string_view v) : kind(v.data() ? Kind::Text : Kind::Null), text(v) {}  // NOLINT
  FormatArg(const std::u16string& v) : kind(Kind::Text), text(v) {}                        // NOLINT
  FormatArg(const char16_t* v) {                                                           // NOLINT
    if (v) {
      kind = Kind::Text;
      text = v;
    }
  }
  // UTF-8 text and every other value: the value's text form.
  FormatArg(std::string_view v) : kind(Kind::Other), owned(Net::Utf8ToUtf16(v)) { text = owned; }  // NOLINT
  FormatArg(const std::string& v) : FormatArg(std::string_view(v)) {}                              // NOLINT
  FormatArg(const char* v) {                                                                       // NOLINT
    if (v) {
      kind = Kind::Other;
      owned = Net::Utf8ToUtf16(v);
      text = owned;
    }
  }
  template <typename T, typename = std::enable_if_t<!std::is_same_v<std::decay_t<T>, FormatArg> &&
                                                    !std::is_convertible_v<const T&, std::u16string_view> &&
                                                    !std::is_convertible_v<const T&, std::string_view>>>
  FormatArg(const T& v) : kind(Kind::Other), owned(Net::Utf8ToUtf16(Net::ToText(v))) {  // NOLINT
    text = owned;
  }

  FormatArg(const FormatArg& o) : kind(o.kind), i32(o.i32), u64(o.u64), f32(o.f32), f64(o.f64), owned(o.owned) {
    text = kind == Kind::Other ? std::u16string_view(owned) : o.text;
  }
  FormatArg& operator=(const FormatArg&) = delete;

  bool IsNull() const noexcept { return kind == Kind::Null; }
};
