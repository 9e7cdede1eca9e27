#pragma once
// File operations on full paths.

#include <string>
#include <string_view>

#include "platform/core/array.h"

class IOUtil {
 public:
  // The file as UTF-8 text; a byte-order mark (UTF-8, UTF-16 LE or BE) is
  // honoured and dropped; ill-formed bytes become U+FFFD. The empty text
  // when the file does not exist.
  static std::string GetFileText(std::string_view path);
  // Writes the content as UTF-8 without a byte-order mark by an atomic
  // replace: after a crash the file holds the old or the new content.
  // IOError when it cannot be written (the old file is kept).
  static void CreateTextFile(std::string_view path, std::string_view content);
  // The whole file; null when it does not exist.
  static Net::Array<uint8_t> GetFileBuffer(std::string_view path);
  static void DeleteFile(std::string_view path);
  // Copies the files of the source tree that the destination does not have
  // yet, skipping ".meta" and ".manifest" files (ignoring case).
  static void CopyDirectory(std::string_view source, std::string_view destination);
};
