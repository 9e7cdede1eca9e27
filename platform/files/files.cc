#include "platform/files/files.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>

#include "platform/core/errors.h"

namespace Net {

namespace {

std::mutex g_hook_lock;
std::function<void(const std::filesystem::path&)> g_before_rename;
std::atomic<uint64_t> g_temp_counter{0};

[[noreturn]] void ThrowIo(std::string_view what, const std::filesystem::path& path, int err) {
  std::string m(what);
  m += " '";
  m += path.string();
  m += "': ";
  m += strerror(err);
  throw IOError(std::move(m));
}

// Closes a descriptor once.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  int Release() {
    int f = fd;
    fd = -1;
    return f;
  }
};

void WriteAll(int fd, std::span<const uint8_t> bytes, const std::filesystem::path& temp) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowIo("Could not write", temp, errno);
    }
    done += static_cast<size_t>(n);
  }
}

void SyncFolder(const std::filesystem::path& folder) {
  Fd dir{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (dir.fd < 0) ThrowIo("Could not open folder", folder, errno);
  // Some file systems cannot flush a folder; the rename itself has happened.
  if (::fsync(dir.fd) != 0 && errno != EINVAL && errno != ENOTSUP) ThrowIo("Could not flush folder", folder, errno);
}

}  // namespace

void AtomicReplace(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
  std::filesystem::path folder = path.parent_path();
  if (folder.empty()) folder = ".";
  std::string base = "." + path.filename().string() + "." + std::to_string(::getpid()) + ".";

  Fd file;
  std::filesystem::path temp;
  for (int attempt = 0; file.fd < 0; ++attempt) {
    temp = folder / (base + std::to_string(g_temp_counter.fetch_add(1)) + ".tmp");
    file.fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (file.fd < 0 && (errno != EEXIST || attempt >= 100)) ThrowIo("Could not create", temp, errno);
  }

  try {
    WriteAll(file.fd, bytes, temp);
    if (::fsync(file.fd) != 0) ThrowIo("Could not flush", temp, errno);
    if (::close(file.Release()) != 0) ThrowIo("Could not close", temp, errno);
    std::function<void(const std::filesystem::path&)> hook;
    {
      std::lock_guard<std::mutex> g(g_hook_lock);
      hook = g_before_rename;
    }
    if (hook) hook(temp);
    if (::rename(temp.c_str(), path.c_str()) != 0) ThrowIo("Could not replace", path, errno);
  } catch (const IOError&) {
    ::unlink(temp.c_str());
    throw;
  } catch (const std::exception& e) {
    ::unlink(temp.c_str());
    throw IOError(std::string("Could not replace '") + path.string() + "': " + e.what());
  }
  SyncFolder(folder);
}

void AtomicReplace(const std::filesystem::path& path, std::string_view text) {
  AtomicReplace(path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

std::optional<std::filesystem::path> CheckedJoin(const std::filesystem::path& folder, std::string_view name) {
  if (name.empty() || name.front() == '/') return std::nullopt;
  if (name.find('\0') != std::string_view::npos || name.find('\\') != std::string_view::npos) return std::nullopt;
  std::filesystem::path out = folder;
  size_t start = 0;
  while (true) {
    size_t end = name.find('/', start);
    std::string_view seg = name.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (seg.empty() || seg == "." || seg == "..") return std::nullopt;
    out /= std::filesystem::path(std::string(seg));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return out;
}

namespace files_testing {
void SetBeforeRenameHook(std::function<void(const std::filesystem::path& temp)> hook) {
  std::lock_guard<std::mutex> g(g_hook_lock);
  g_before_rename = std::move(hook);
}
}  // namespace files_testing

}  // namespace Net
