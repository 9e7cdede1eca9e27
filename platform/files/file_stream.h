#pragma once
// Net::FileStream: one open file with a position, for file transfers.
// Opened for reading (the file must exist), or for reading and writing
// (created when missing, truncated on request); POSIX files are always
// shared with other openers. Reads and writes happen at Position and move
// it. Failures raise IOError with the path and the reason; a call on a
// closed stream is an IOError too. Folders are the caller's
// (std::filesystem::create_directories).
//
// Threads: one user at a time.

#include <cstdint>
#include <filesystem>
#include <span>

namespace Net {

class FileStream {
 public:
  enum class Mode { Read, ReadWrite };

  FileStream(const std::filesystem::path& path, Mode mode, bool truncate = false);
  ~FileStream();
  FileStream(const FileStream&) = delete;
  FileStream& operator=(const FileStream&) = delete;

  // Reads up to buffer.size() bytes; the count read, 0 at the end.
  size_t Read(std::span<uint8_t> buffer);
  // Writes all bytes.
  void Write(std::span<const uint8_t> bytes);
  int64_t Position() const noexcept { return position_; }
  // IOError for a negative position.
  void Position(int64_t position);
  int64_t Length() const;
  bool IsOpen() const noexcept { return fd_ >= 0; }
  const std::filesystem::path& Path() const noexcept { return path_; }
  void Close() noexcept;

  // Removes the file; a missing file is no error.
  static void Delete(const std::filesystem::path& path);

 private:
  [[noreturn]] void Fail(const char* what, int error) const;
  void CheckOpen() const;

  std::filesystem::path path_;
  int fd_ = -1;
  int64_t position_ = 0;
};

}  // namespace Net
