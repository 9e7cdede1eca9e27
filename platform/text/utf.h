#pragma once
// UTF-8 <-> UTF-16 conversion. The one decoder of outside bytes: each maximal
// ill-formed subsequence becomes one U+FFFD (the Unicode standard's
// recommended practice), so the output is always well-formed.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace Net {

inline constexpr char32_t kReplacementChar = U'\uFFFD';

// Decodes UTF-8 into UTF-16, replacing ill-formed input.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::u16string Utf8ToUtf16(std::span<const uint8_t> utf8);

// Encodes UTF-16 into UTF-8; a lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view utf16);

// Returns UTF-8 text with every ill-formed subsequence replaced.
std::string RepairUtf8(std::string_view utf8);
std::string RepairUtf8(std::span<const uint8_t> utf8);

// True when the bytes are well-formed UTF-8.
bool IsValidUtf8(std::string_view utf8) noexcept;

// Number of UTF-16 code units the (repaired) UTF-8 text takes.
size_t Utf16Length(std::string_view utf8) noexcept;

// Appends the UTF-8 form of one code point (a surrogate or a value past
// U+10FFFF becomes U+FFFD).
void AppendUtf8(std::string& out, char32_t cp);

}  // namespace Net
