#include "platform/files/file_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include "platform/core/errors.h"

namespace Net {

FileStream::FileStream(const std::filesystem::path& path, Mode mode, bool truncate) : path_(path) {
  int flags = O_CLOEXEC;
  if (mode == Mode::Read) {
    flags |= O_RDONLY;
  } else {
    flags |= O_RDWR | O_CREAT;
    if (truncate) flags |= O_TRUNC;
  }
  fd_ = ::open(path.c_str(), flags, 0644);
  if (fd_ < 0) Fail("open", errno);
  struct stat st {};
  if (::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    Fail("open", EISDIR);
  }
}

FileStream::~FileStream() { Close(); }

void FileStream::Fail(const char* what, int error) const {
  throw IOError(std::string(what) + " '" + path_.string() + "': " + std::generic_category().message(error));
}

void FileStream::CheckOpen() const {
  if (fd_ < 0) throw IOError("'" + path_.string() + "': the stream is closed");
}

size_t FileStream::Read(std::span<uint8_t> buffer) {
  CheckOpen();
  size_t got = 0;
  while (got < buffer.size()) {
    const ssize_t n = ::pread(fd_, buffer.data() + got, buffer.size() - got, position_);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail("read", errno);
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
    position_ += n;
  }
  return got;
}

void FileStream::Write(std::span<const uint8_t> bytes) {
  CheckOpen();
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, position_);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail("write", errno);
    }
    done += static_cast<size_t>(n);
    position_ += n;
  }
}

void FileStream::Position(int64_t position) {
  CheckOpen();
  if (position < 0) Fail("seek", EINVAL);
  position_ = position;
}

int64_t FileStream::Length() const {
  CheckOpen();
  struct stat st {};
  if (::fstat(fd_, &st) != 0) Fail("stat", errno);
  return static_cast<int64_t>(st.st_size);
}

void FileStream::Close() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void FileStream::Delete(const std::filesystem::path& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT)
    throw IOError("delete '" + path.string() + "': " + std::generic_category().message(errno));
}

}  // namespace Net
