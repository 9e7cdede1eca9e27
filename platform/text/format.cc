/*
 * Expands composite patterns such as "{0,5:F2}" by one left-to-right scan over the pattern.
 * FormatArgsTo copies literal runs, folds doubled braces, parses each item and hands its format
 * text to FormatArg::AppendTo, which switches on the stored kind. Padding comes last, measured on
 * the text the argument just wrote. Output goes straight into the caller's string, so text written
 * before a FormatError is thrown stays there.
 */
#include "platform/text/format.h"

#include "platform/core/errors.h"
#include "platform/settings/text_settings.h"
#include "platform/text/utf.h"

namespace Net {
namespace {

constexpr const char* kBadPattern = "Input string was not in a correct format.";
constexpr const char* kBadIndex =
    "Index (zero based) must be greater than or equal to zero and less than the size of the "
    "argument list.";
// Tested after each digit, so the index peaks at 9999999 before it is rejected and int32_t cannot
// overflow.
constexpr int32_t kIndexLimit = 1000000;

[[noreturn]] void BadPattern() { throw FormatError(kBadPattern); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

void FormatArg::AppendTo(std::string& out, std::string_view format) const {
  switch (kind_) {
    case Kind::Null:
      return;
    case Kind::Bool:
      out += b_ ? "True" : "False";
      return;
    case Kind::Char:
      out.push_back(ch_);
      return;
    case Kind::Int: {
      const bool negative = i_.value < 0;
      uint64_t bits = static_cast<uint64_t>(i_.value);
      // Negating in uint64_t gives 2^63 for the smallest int64_t, where signed negation would
      // overflow.
      const uint64_t magnitude = negative ? uint64_t{0} - bits : bits;
      // Cuts the sign-extended bits back to the argument's own width for hex output: int8_t -1
      // becomes 0xFF. Width 8 is left out because a 64-bit shift by 64 is undefined.
      if (i_.width < 8) bits &= (uint64_t{1} << (8 * i_.width)) - 1;
      detail::AppendIntegerNumber(out, magnitude, negative, bits, i_.width, format);
      return;
    }
    case Kind::UInt:
      detail::AppendIntegerNumber(out, u_, false, u_, 8, format);
      return;
    case Kind::Double:
      AppendNumber(out, d_, format);
      return;
    case Kind::Float:
      AppendNumber(out, f_, format);
      return;
    case Kind::Text:
      out.append(s_.data, s_.size);
      return;
    case Kind::Custom:
      c_.write(out, c_.value, format);
      return;
  }
}

void FormatArgsTo(std::string& out, std::string_view pattern, std::span<const FormatArg> args) {
  const size_t n = pattern.size();
  size_t i = 0;
  while (i < n) {
    const char c = pattern[i];
    if (c == '}') {
      if (i + 1 < n && pattern[i + 1] == '}') {
        out.push_back('}');
        i += 2;
        continue;
      }
      BadPattern();
    }
    if (c != '{') {
      size_t j = i;
      while (j < n && pattern[j] != '{' && pattern[j] != '}') ++j;
      out.append(pattern.substr(i, j - i));
      i = j;
      continue;
    }
    if (i + 1 < n && pattern[i + 1] == '{') {
      out.push_back('{');
      i += 2;
      continue;
    }
    // An item: {index[,alignment][:format]}
    ++i;
    if (i >= n || !IsDigit(pattern[i])) BadPattern();
    int32_t index = 0;
    while (i < n && IsDigit(pattern[i])) {
      index = index * 10 + (pattern[i] - '0');
      if (index >= kIndexLimit) BadPattern();
      ++i;
    }
    while (i < n && pattern[i] == ' ') ++i;
    bool left = false;
    int64_t width = 0;
    if (i < n && pattern[i] == ',') {
      ++i;
      while (i < n && pattern[i] == ' ') ++i;
      if (i < n && pattern[i] == '-') {
        left = true;
        ++i;
      }
      if (i >= n || !IsDigit(pattern[i])) BadPattern();
      const int64_t cap = TextSettings::FormatAlignmentCap.Get();
      while (i < n && IsDigit(pattern[i])) {
        width = width * 10 + (pattern[i] - '0');
        // Also tested per digit, so a long run of digits is rejected before it can overflow.
        if (width > cap) BadPattern();
        ++i;
      }
      while (i < n && pattern[i] == ' ') ++i;
    }
    std::string_view format;
    if (i < n && pattern[i] == ':') {
      const size_t start = ++i;
      while (i < n && pattern[i] != '}') {
        if (pattern[i] == '{') BadPattern();
        ++i;
      }
      format = pattern.substr(start, i - start);
    }
    if (i >= n || pattern[i] != '}') BadPattern();
    ++i;
    // Checked once the whole item has parsed, so a malformed item reports the pattern message even
    // when its index is too large.
    if (static_cast<size_t>(index) >= args.size()) throw FormatError(kBadIndex);
    // Kept as an offset because appending may reallocate the string.
    const size_t start = out.size();
    args[static_cast<size_t>(index)].AppendTo(out, format);
    if (width > 0) {
      const size_t len = Utf16Length(std::string_view(out).substr(start));
      // Longer text is left whole: width 2 with "12345" adds nothing, while width 5 with "42" adds
      // 3 spaces.
      if (len < static_cast<size_t>(width)) {
        const size_t pad = static_cast<size_t>(width) - len;
        if (left)
          out.append(pad, ' ');
        else
          out.insert(start, pad, ' ');
      }
    }
  }
}

std::string FormatArgs(std::string_view pattern, std::span<const FormatArg> args) {
  std::string out;
  FormatArgsTo(out, pattern, args);
  return out;
}

}  // namespace Net
