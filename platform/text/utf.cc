/*
 * Converts between UTF-8 and UTF-16, and validates, repairs and measures UTF-8. The UTF-8 readers
 * share DecodeOne, which advances the caller's index and turns ill-formed input into U+FFFD, so
 * they agree on where a bad sequence ends. Validation and repair also skip or copy ASCII in whole
 * runs through AsciiRun. Ill-formed input does not raise an error: it is replaced, or reported as
 * false by IsValidUtf8.
 */
#include "platform/text/utf.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__ARM_NEON) && defined(__aarch64__)
#include <arm_neon.h>
#endif

namespace Net {
namespace {

// Whether the 32 bytes at p are all ASCII.
inline bool Ascii32(const uint8_t* p) noexcept {
#if defined(__SSE2__)
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
  // The mask gathers the top bit of each byte, which is clear in ASCII. Joining the halves with OR
  // lets one test cover all 32 bytes.
  return _mm_movemask_epi8(_mm_or_si128(a, b)) == 0;
#elif defined(__ARM_NEON) && defined(__aarch64__)
  const uint8x16_t a = vld1q_u8(p);
  const uint8x16_t b = vld1q_u8(p + 16);
  return vmaxvq_u8(vorrq_u8(a, b)) < 0x80;
#else
  uint64_t w[4];
  // Copying avoids an unaligned or wrongly typed read through p.
  std::memcpy(w, p, 32);
  return ((w[0] | w[1] | w[2] | w[3]) & 0x8080808080808080ull) == 0;
#endif
}

// The length of the run of ASCII bytes at s[i..n), found 32 bytes per step
// (SSE2, NEON or four 8-byte words), then 8, then bytewise.
size_t AsciiRun(const uint8_t* s, size_t n, size_t i) noexcept {
  constexpr uint64_t kHigh = 0x8080808080808080ull;
  const size_t start = i;
  while (i + 32 <= n && Ascii32(s + i)) i += 32;
  while (i + 8 <= n) {
    uint64_t w;
    std::memcpy(&w, s + i, 8);
    // Some byte in this word is not ASCII; the bytewise loop below finds which one.
    if ((w & kHigh) != 0) break;
    i += 8;
  }
  while (i < n && s[i] < 0x80) ++i;
  return i - start;
}

// Decodes one code point at s[i], advancing i past it. Ill-formed input
// yields kReplacementChar and advances past the maximal subpart: the longest
// prefix that could start a well-formed sequence, or one byte.
char32_t DecodeOne(const uint8_t* s, size_t n, size_t& i) noexcept {
  // The caller guarantees i < n; there is no check here.
  uint8_t b0 = s[i];
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  size_t need;
  char32_t cp;
  uint8_t lo = 0x80, hi = 0xBF;  // bounds of the second byte
  // C0 and C1 are left out because they could only encode values below 0x80, which take one byte.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    cp = b0 & 0x0F;
    // For example, E0 80 80 would be a second spelling of U+0000.
    if (b0 == 0xE0) lo = 0xA0;  // no overlong forms
    if (b0 == 0xED) hi = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    cp = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;  // no overlong forms
    if (b0 == 0xF4) hi = 0x8F;  // nothing past U+10FFFF
  } else {
    ++i;  // stray continuation byte, C0, C1, F5..FF
    return kReplacementChar;
  }
  ++i;
  for (size_t k = 0; k < need; ++k) {
    // Input ended inside a sequence: the bytes read so far count as one error.
    if (i >= n) return kReplacementChar;
    uint8_t b = s[i];
    uint8_t l = k == 0 ? lo : 0x80, h = k == 0 ? hi : 0xBF;
    // In E2 82 41 the first two bytes become a single U+FFFD, and i stays on 41, so the letter A
    // is kept.
    if (b < l || b > h) return kReplacementChar;  // b starts the next sequence
    // E2 82 AC builds up as 0x2, 0x82, 0x20AC.
    cp = (cp << 6) | (b & 0x3F);
    ++i;
  }
  return cp;
}

void AppendUtf16(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out.push_back(static_cast<char16_t>(cp));
  } else {
    // U+1F600 leaves 0xF600, whose upper ten bits give D83D and lower ten DE00.
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

}  // namespace

void AppendUtf8(std::string& out, char32_t cp) {
  // Surrogates and values past U+10FFFF have no UTF-8 form, so replacing them first keeps the
  // output well-formed.
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = kReplacementChar;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::u16string Utf8ToUtf16(std::span<const uint8_t> utf8) {
  std::u16string out;
  // Enough for any input: one to three bytes yield one unit, four yield two, and each error
  // consumes at least one byte.
  out.reserve(utf8.size());
  const uint8_t* s = utf8.data();
  size_t n = utf8.size(), i = 0;
  while (i < n) {
    if (s[i] < 0x80) {
      out.push_back(s[i++]);
      continue;
    }
    AppendUtf16(out, DecodeOne(s, n, i));
  }
  return out;
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
  return Utf8ToUtf16(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size()));
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  // Only an estimate; a unit can need three bytes, and then the string grows.
  out.reserve(utf16.size() + utf16.size() / 2);
  for (size_t i = 0; i < utf16.size(); ++i) {
    char32_t u = utf16[i];
    if (u < 0x80) {
      out.push_back(static_cast<char>(u));
      continue;
    }
    // The test of i + 1 has to come before the reads of the next unit, as a high surrogate may be
    // the last one.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
      u = 0x10000 + ((u - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
      ++i;
    }
    AppendUtf8(out, u);  // a lone surrogate becomes U+FFFD here
  }
  return out;
}

std::string RepairUtf8(std::span<const uint8_t> utf8) {
  std::string out;
  out.reserve(utf8.size());
  const uint8_t* s = utf8.data();
  size_t n = utf8.size(), i = 0;
  while (i < n) {
    if (s[i] < 0x80) {
      // At least 1, since s[i] is ASCII, so the loop moves on.
      const size_t run = AsciiRun(s, n, i);
      out.append(reinterpret_cast<const char*>(s + i), run);
      i += run;
      continue;
    }
    size_t start = i;
    char32_t cp = DecodeOne(s, n, i);
    // DecodeOne returns the same value for an error and for a genuine U+FFFD, so the bytes EF BF
    // BD tell them apart.
    if (cp == kReplacementChar && !(i - start == 3 && s[start] == 0xEF && s[start + 1] == 0xBF && s[start + 2] == 0xBD))
      AppendUtf8(out, kReplacementChar);
    else
      out.append(reinterpret_cast<const char*>(s + start), i - start);
  }
  return out;
}

std::string RepairUtf8(std::string_view utf8) {
  return RepairUtf8(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size()));
}

bool IsValidUtf8(std::string_view utf8) noexcept {
  const auto* s = reinterpret_cast<const uint8_t*>(utf8.data());
  size_t n = utf8.size(), i = 0;
  while (i < n) {
    if (s[i] < 0x80) {
      i += AsciiRun(s, n, i);
      continue;
    }
    size_t start = i;
    char32_t cp = DecodeOne(s, n, i);
    // Length and lead byte suffice here: an EF sequence consumes three bytes only when it is
    // complete, and a failed one stops earlier.
    if (cp == kReplacementChar && !(i - start == 3 && s[start] == 0xEF)) return false;
  }
  return true;
}

size_t Utf16Length(std::string_view utf8) noexcept {
  const auto* s = reinterpret_cast<const uint8_t*>(utf8.data());
  size_t n = utf8.size(), i = 0, units = 0;
  while (i < n) {
    if (s[i] < 0x80) {
      ++i;
      ++units;
      continue;
    }
    // An ill-formed sequence counts as one unit, so the total matches the length of what
    // Utf8ToUtf16 produces.
    units += DecodeOne(s, n, i) >= 0x10000 ? 2 : 1;
  }
  return units;
}

}  // namespace Net
