#pragma once
// File transfer pieces that client and server share: the payloads of
// command 30 (one chunk) and 31 (its acknowledgement), the check that turns
// a sent file name into a path inside a download folder, and the two
// transfer tables.
//
// Readers keep to the payload window: every field of a chunk ends at
// index + count, so a chunk cut short inside a frame with more entries is
// refused, never completed from the bytes behind it. Writers use the pool's
// segment kind (BufferPool::Version), as the readers do.
//
// Threads: the free functions are pure. IncomingFiles has one user at a
// time (the connection's receiving thread); OutgoingFiles locks itself,
// since the caller of SendFile and the receiving thread meet in it.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "net/protocol/protocol_records.h"
#include "platform/core/array.h"

namespace Net::Share {

namespace FileMessages {
// A chosen folder that does not exist, a received name that is refused.
inline constexpr const char* Missing =
    "文件不存在! 或者文件路径字符串编码错误! 提示:可以使用Notepad++查看, 编码是ANSI,不是UTF8";
inline constexpr const char* Malformed = "文件数据段无效, 已丢弃!";
}  // namespace FileMessages

// One chunk as read; `data` points into the buffer given to ReadFileChunk.
struct FileChunk {
  uint32_t id = 0;
  uint64_t total = 0;
  std::string name;
  std::span<const uint8_t> data;
};

// The chunk in buffer[index, index + count), or nothing when a field runs
// past the window or n exceeds the bytes left. Never throws on the bytes.
std::optional<FileChunk> ReadFileChunk(const Net::Array<uint8_t>& buffer, int32_t index, int32_t count);
// The transfer id of an acknowledgement, or nothing when it runs past the window.
std::optional<uint32_t> ReadFileAck(const Net::Array<uint8_t>& buffer, int32_t index, int32_t count);

Net::Array<uint8_t> WriteFileChunk(uint32_t id, uint64_t total, std::string_view name,
                                   std::span<const uint8_t> data);
Net::Array<uint8_t> WriteFileAck(uint32_t id);
// At least the payload bytes of a chunk with this name and n data bytes.
int64_t FileChunkBound(std::string_view name, int64_t n) noexcept;
// The exact payload bytes of that chunk in the pool's segment kind.
int64_t FileChunkSize(uint32_t id, uint64_t total, std::string_view name, uint32_t n);

// A new transfer id: a process-wide counter, never 0.
int32_t NextFileTransferId() noexcept;

// The last component of a sent name (split at '/' and '\'), or nothing when
// that is empty, "." or "..", or holds a control character.
std::optional<std::string> ReceivedFileComponent(std::string_view sentName);
// `folder`/"{0}{1}.temp" with the name's last component and the first
// number from 1 for which no such file exists, joined with CheckedJoin; or
// nothing when the name is refused.
std::optional<std::filesystem::path> DefaultReceivePath(const std::filesystem::path& folder,
                                                        std::string_view sentName);

// The incoming transfers of one connection, keyed by the sender's id.
class IncomingFiles {
 public:
  enum class Status {
    Acknowledge,  // written; more is due: answer with 31
    Complete,     // written and complete: the entry left the table
    NoPath,       // the path chooser gave nothing (folder missing or name refused)
    OverCap,      // the announced total passes NetSettings::ReceivedFileCap
    TooMany,      // NetSettings::MaxIncomingFiles transfers are open already
    PastTotal,    // the data would take the file past its announced total
    IOFailed,     // the file could not be opened or written
  };
  struct Result {
    Status status = Status::NoPath;
    std::shared_ptr<FileData> file;  // Acknowledge and Complete
    std::string error;               // IOFailed: the reason
  };
  // For a new transfer: the path for the sent name, or nothing to drop it.
  using ChoosePath = std::function<std::optional<std::filesystem::path>(const std::string& sentName)>;

  IncomingFiles() = default;
  IncomingFiles(const IncomingFiles&) = delete;
  IncomingFiles& operator=(const IncomingFiles&) = delete;
  ~IncomingFiles() { CloseAll(); }

  // The log text of a refusal (no peer prefix): every status but
  // Acknowledge and Complete.
  static std::string Describe(const Result& result, const FileChunk& chunk);

  // Writes one chunk. A new transfer opens its file for reading and writing,
  // truncated. A refused chunk changes nothing but, for a transfer already
  // open, leaves it open. Complete leaves the stream open at position 0.
  Result Receive(const FileChunk& chunk, const ChoosePath& choosePath);
  size_t Count() const noexcept { return files_.size(); }
  // Closes and forgets every open transfer; partial files stay on disk.
  void CloseAll() noexcept;

 private:
  std::unordered_map<uint32_t, std::shared_ptr<FileData>> files_;
};

// The outgoing transfers of one connection, keyed by this side's id.
class OutgoingFiles {
 public:
  struct Chunk {
    Net::Array<uint8_t> payload;  // the command-30 payload
    bool last = false;            // the entry left the table and its stream is closed
    float progress = 0;           // position / length × 100 after this chunk (100 for an empty file)
  };

  OutgoingFiles() = default;
  OutgoingFiles(const OutgoingFiles&) = delete;
  OutgoingFiles& operator=(const OutgoingFiles&) = delete;
  ~OutgoingFiles() { CloseAll(); }

  void Add(std::shared_ptr<FileData> file);
  std::shared_ptr<FileData> Find(int32_t id) const;
  // Reads the next chunk of `file` (bufferSize bytes, or the rest); the
  // last one removes the transfer and closes its stream. IOError from the
  // stream passes to the caller.
  Chunk Next(FileData& file);
  // Removes and closes one transfer.
  void Remove(int32_t id) noexcept;
  size_t Count() const;
  void CloseAll() noexcept;

 private:
  mutable std::mutex lock_;
  std::unordered_map<int32_t, std::shared_ptr<FileData>> files_;
};

}  // namespace Net::Share
