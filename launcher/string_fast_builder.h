#pragma once
// StringFastBuilder: an own UTF-16 character buffer with append, replace,
// change detection and a cached result text. Main thread only; no lock.

#include <any>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "launcher/format_arg.h"
#include "platform/core/errors.h"

class StringFastBuilder {
 public:
  explicit StringFastBuilder(int32_t initialCapacity = 32);

  bool IsEmpty() const noexcept { return m_bufferPos == 0; }
  // The cached text, made anew only after a change; the same object is
  // returned until the content changes.
  const std::u16string& ToString();

  bool IsModified(int32_t newControlValue);
  // False when `newControlValue` equals the last value given (same type and
  // equal by the type's own ==); otherwise stores it and returns true.
  template <typename T>
  bool IsModified(const T& newControlValue) {
    if (m_valueControl.has_value() && m_valueControl.type() == typeid(T) &&
        std::any_cast<const T&>(m_valueControl) == newControlValue)
      return false;
    m_valueControl = newControlValue;
    return true;
  }

  // Empties the content, appends `str` and caches it as the result text.
  void Set(std::u16string_view str);
  void Set(const std::u16string& str) { Set(std::u16string_view(str)); }
  void Set(const char16_t* str) {
    if (!str) {
      Clear();
      throw Net::ArgumentNullError("str");
    }
    Set(std::u16string_view(str));
  }
  void Set(const FormatArg& str);
  void Set(const FormatArg& str1, const FormatArg& str2);
  void Set(const FormatArg& str1, const FormatArg& str2, const FormatArg& str3);
  void Set(const FormatArg& str1, const FormatArg& str2, const FormatArg& str3, const FormatArg& str4);
  void Set(std::span<const FormatArg> str);

  StringFastBuilder& Clear() noexcept {
    m_bufferPos = 0;
    m_isStringGenerated = false;
    return *this;
  }
  StringFastBuilder& Append(std::u16string_view value);
  StringFastBuilder& Append(const std::u16string& value) { return Append(std::u16string_view(value)); }
  StringFastBuilder& Append(const char16_t* value) {
    if (!value) throw Net::ArgumentNullError("value");
    return Append(std::u16string_view(value));
  }
  StringFastBuilder& Append(const FormatArg& value);
  StringFastBuilder& Append(uint64_t value);
  StringFastBuilder& Append(int32_t value);
  StringFastBuilder& Append(float valueF);
  // Replaces every occurrence of `oldStr` in one left-to-right pass; a null
  // (default) `newStr` view removes them.
  StringFastBuilder& Replace(std::u16string_view oldStr, std::u16string_view newStr);
  void ReallocateIFN(int32_t nbCharsToAdd);

  // The content, for readers that need no text object.
  std::u16string_view View() const noexcept { return {m_buffer.data(), static_cast<size_t>(m_bufferPos)}; }
  int32_t Capacity() const noexcept { return m_charsCapacity; }

 private:
  void AppendText(const FormatArg& value);

  std::u16string m_stringGenerated;
  bool m_isStringGenerated = false;
  std::vector<char16_t> m_buffer;
  int32_t m_bufferPos = 0;
  int32_t m_charsCapacity = 0;
  std::unique_ptr<std::vector<char16_t>> m_replacement;
  std::any m_valueControl;
  int32_t m_valueControlInt = INT32_MIN;
};

// The float text of the toolkit: at most seven significant digits below
// 1,000,000, no exponent; "NaN", "Infinity", "-Infinity"; magnitudes of 2^63
// and more in their exact integer digits. Writes into `out` (at least 54
// units) and returns the count.
int32_t WriteFloatText(float value, char16_t* out);
