#include "runtime/util/string_helper.h"

#include "platform/core/errors.h"
#include "platform/text/utf.h"

namespace Net::Helper {

namespace {

// FindHitCount and RemoveHit for UTF-8 and UTF-16 texts alike.
template <typename Char>
int32_t CountHits(std::basic_string_view<Char> text, Char value) noexcept {
  int32_t n = 0;
  for (Char c : text)
    if (c == value) ++n;
  return n;
}

template <typename Char>
void CutAtHit(std::basic_string<Char>& text, Char value, int32_t hitCount) {
  if (hitCount < 0) return;
  int32_t n = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != value) continue;
    if (n == hitCount) {
      text.erase(i);
      return;
    }
    ++n;
  }
}

}  // namespace

int32_t StringHelper::FindHitCount(std::string_view text, char value) noexcept { return CountHits(text, value); }

void StringHelper::RemoveHit(std::string& text, char value, int32_t hitCount) { CutAtHit(text, value, hitCount); }

// UTF-16 texts and character lists.

int32_t StringHelper::FindHitCount(std::u16string_view text, char16_t value) noexcept { return CountHits(text, value); }

void StringHelper::RemoveHit(std::u16string& text, char16_t value, int32_t hitCount) {
  CutAtHit(text, value, hitCount);
}

int32_t StringHelper::IndexOf(const List<char16_t>& chars, std::u16string_view text) {
  if (text.empty()) throw ArgumentError("text must not be empty.", "text");
  const int32_t n = chars.Count();
  const auto m = static_cast<int32_t>(text.size());
  for (int32_t i = 0; i + m <= n; ++i) {
    int32_t k = 0;
    while (k < m && chars[i + k] == text[static_cast<size_t>(k)]) ++k;
    if (k == m) return i;
  }
  return -1;
}

namespace {
void CheckRange(int32_t total, int32_t index, int32_t count) {
  if (index < 0) throw ArgumentOutOfRangeError("index");
  if (count < 0) throw ArgumentOutOfRangeError("count");
  if (count > total - index) throw ArgumentOutOfRangeError("count");
}
}  // namespace

void StringHelper::Remove(const List<char16_t>& chars, int32_t index, int32_t count) {
  CheckRange(chars.Count(), index, count);
  std::u16string rest;
  const int32_t n = chars.Count();
  for (int32_t i = 0; i < n; ++i)
    if (i < index || i >= index + count) rest.push_back(chars[i]);
  chars.Clear();
  for (char16_t c : rest) chars.Add(c);
}

std::u16string StringHelper::ToString(const List<char16_t>& chars) {
  std::u16string s;
  const int32_t n = chars.Count();
  s.reserve(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) s.push_back(chars[i]);
  return s;
}

List<char16_t> StringHelper::Substring(const List<char16_t>& chars, int32_t index, int32_t count) {
  CheckRange(chars.Count(), index, count);
  auto out = List<char16_t>::New(count);
  for (int32_t i = 0; i < count; ++i) out.Add(chars[index + i]);
  return out;
}

void StringHelper::CheckSqlString(std::u16string& value, int32_t length) {
  if (length < 0) throw ArgumentOutOfRangeError("length");
  std::u16string s;
  s.reserve(value.size() + 8);
  for (char16_t c : value) {
    if (c == u'\\') {
      s += u"\\\\";
    } else if (c == u'\'') {
      s += u"\\'";
    } else {
      s.push_back(c);
    }
  }
  if (s.size() > static_cast<size_t>(length)) {
    s.resize(static_cast<size_t>(length));
    size_t run = 0;
    while (run < s.size() && s[s.size() - 1 - run] == u'\\') ++run;
    if (run % 2 == 1) s.pop_back();
  }
  value = std::move(s);
}

void StringHelper::CheckSqlString(std::string& value, int32_t length) {
  std::u16string s = Utf8ToUtf16(value);
  CheckSqlString(s, length);
  value = Utf16ToUtf8(s);
}

}  // namespace Net::Helper
