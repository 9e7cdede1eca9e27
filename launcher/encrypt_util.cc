#include "launcher/encrypt_util.h"

#include <filesystem>

#include "platform/crypto/digest.h"
#include "platform/crypto/hex.h"

std::optional<std::string> EncryptUtil::Md5(std::string_view text) {
  if (text.empty()) return std::nullopt;
  auto d = Net::Md5(text);
  return Net::ToHexUpper(d);
}

std::optional<std::string> EncryptUtil::GetFileMD5(std::string_view path) {
  if (path.empty()) return std::nullopt;
  try {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(std::filesystem::path(path), ec)) return std::nullopt;
    auto d = Net::Md5OfFile(std::filesystem::path(path));
    return Net::ToHexUpper(d);
  } catch (...) {
    return std::nullopt;
  }
}
