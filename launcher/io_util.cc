#include "launcher/io_util.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/core/errors.h"
#include "platform/files/files.h"
#include "platform/text/case_table.h"
#include "platform/text/utf.h"

namespace fs = std::filesystem;

namespace {

bool ReadAll(const fs::path& path, std::vector<uint8_t>& out) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Net::IOError("Could not open file '" + path.string() + "'.");
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) throw Net::IOError("Could not read file '" + path.string() + "'.");
  return true;
}

std::string Utf16Text(std::span<const uint8_t> b, bool bigEndian) {
  std::u16string units;
  units.reserve(b.size() / 2);
  for (size_t i = 0; i + 1 < b.size(); i += 2) {
    uint16_t u =
        bigEndian ? static_cast<uint16_t>((b[i] << 8) | b[i + 1]) : static_cast<uint16_t>(b[i] | (b[i + 1] << 8));
    units.push_back(static_cast<char16_t>(u));
  }
  std::string text = Net::Utf16ToUtf8(units);
  if (b.size() % 2 != 0) text += "\xEF\xBF\xBD";  // a cut last unit
  return text;
}

bool IsSkippedExtension(const fs::path& file) {
  const std::string ext = Net::ToLowerAscii(file.extension().string());
  return ext == ".meta" || ext == ".manifest";
}

}  // namespace

std::string IOUtil::GetFileText(std::string_view path) {
  std::vector<uint8_t> bytes;
  if (!ReadAll(fs::path(path), bytes)) return {};
  std::span<const uint8_t> b(bytes);
  if (b.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) return Net::RepairUtf8(b.subspan(3));
  if (b.size() >= 2 && b[0] == 0xFF && b[1] == 0xFE) return Utf16Text(b.subspan(2), false);
  if (b.size() >= 2 && b[0] == 0xFE && b[1] == 0xFF) return Utf16Text(b.subspan(2), true);
  return Net::RepairUtf8(b);
}

void IOUtil::CreateTextFile(std::string_view path, std::string_view content) {
  Net::AtomicReplace(fs::path(path), std::string_view(Net::RepairUtf8(content)));
}

Net::Array<uint8_t> IOUtil::GetFileBuffer(std::string_view path) {
  std::vector<uint8_t> bytes;
  if (!ReadAll(fs::path(path), bytes)) return {};
  return Net::Array<uint8_t>::FromVector(std::move(bytes));
}

void IOUtil::DeleteFile(std::string_view path) {
  std::error_code ec;
  const fs::path p(path);
  if (fs::is_regular_file(p, ec)) {
    if (!fs::remove(p, ec) && ec) throw Net::IOError("Could not delete file '" + p.string() + "': " + ec.message());
  }
}

void IOUtil::CopyDirectory(std::string_view source, std::string_view destination) {
  const fs::path src(source);
  std::string dest(destination);
  std::error_code ec;
  if (!fs::exists(fs::path(dest), ec)) {
    fs::create_directories(fs::path(dest));
    fs::permissions(fs::path(dest), fs::status(src).permissions(), fs::perm_options::replace, ec);
  }
  if (dest.empty() || dest.back() != fs::path::preferred_separator) dest.push_back(fs::path::preferred_separator);
  std::vector<fs::path> folders;
  for (const auto& entry : fs::directory_iterator(src)) {
    if (entry.is_directory()) {
      folders.push_back(entry.path());
      continue;
    }
    if (!entry.is_regular_file()) continue;
    const fs::path target = fs::path(dest) / entry.path().filename();
    if (fs::exists(target, ec)) continue;
    if (IsSkippedExtension(entry.path())) continue;
    fs::copy_file(entry.path(), target, fs::copy_options::overwrite_existing);
    fs::permissions(target,
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read,
                    fs::perm_options::replace, ec);
  }
  for (const auto& folder : folders) CopyDirectory(folder.string(), (fs::path(dest) / folder.filename()).string());
}
