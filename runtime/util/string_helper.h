#pragma once
// Net::Helper::StringHelper: small text operations. The type lookup uses
// FindHitCount and RemoveHit to cut a generic type name at the bracket that
// closes its argument list.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/list.h"

namespace Net::Helper {

struct StringHelper {
  // The number of occurrences of `value` in `text`.
  static int32_t FindHitCount(std::string_view text, char value) noexcept;
  // Cuts `text` at the occurrence of `value` numbered `hitCount` (from 0):
  // that character and all after it are removed. Nothing when there are not
  // that many occurrences.
  static void RemoveHit(std::string& text, char value, int32_t hitCount);

  // Text operations on UTF-16 texts and character lists.
  static int32_t FindHitCount(std::u16string_view text, char16_t value) noexcept;
  static void RemoveHit(std::u16string& text, char16_t value, int32_t hitCount);
  // Position in chars of the first complete occurrence of text, or -1. An
  // empty text is an ArgumentError; a null list a NullReferenceError.
  static int32_t IndexOf(const List<char16_t>& chars, std::u16string_view text);
  // Removes count characters from index; a bad range is an
  // ArgumentOutOfRangeError.
  static void Remove(const List<char16_t>& chars, int32_t index, int32_t count);
  static std::u16string ToString(const List<char16_t>& chars);
  // A new list of the count characters from index; a bad range is an
  // ArgumentOutOfRangeError.
  static List<char16_t> Substring(const List<char16_t>& chars, int32_t index, int32_t count);
  // Escapes value for a single-quoted SQL literal: '\' doubled, '\'' before
  // every quote, then cut to `length` UTF-16 units without leaving an open
  // escape at the end. Valid only for SQL dialects where a backslash escapes
  // inside literals (MySQL's default mode, not standard SQL), and no defence
  // against injection: use parameterised queries. The framework never calls it.
  static void CheckSqlString(std::u16string& value, int32_t length);
  static void CheckSqlString(std::string& value, int32_t length);
};

}  // namespace Net::Helper
