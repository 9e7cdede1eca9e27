#pragma once
// MD5 texts: 32 upper-case hexadecimal digits.

#include <optional>
#include <string>
#include <string_view>

class EncryptUtil {
 public:
  // None for the empty text; otherwise the MD5 of its UTF-8 bytes.
  static std::optional<std::string> Md5(std::string_view text);
  // None for an empty path or a file that is missing or unreadable; the
  // file is read in chunks.
  static std::optional<std::string> GetFileMD5(std::string_view path);
};
