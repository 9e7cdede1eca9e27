/*
 * Encodes and decodes the chunk and acknowledgement payloads of a file transfer, and drives the
 * tables that hold the transfers in progress. On the sending side, Next reads a piece of a
 * registered file and wraps it with WriteFileChunk. On the receiving side, ReadFileChunk decodes
 * the piece and Receive appends it to the file that the transfer id selects, opening that file on
 * the id's first chunk. DefaultReceivePath can supply the path for such a new file. Chunks carry
 * no offset, so those of one transfer must be handed to Receive in the order they were read.
 */
#include "net/protocol/file_transfer.h"

#include <atomic>
#include <cstring>
#include <system_error>

#include "net/net_settings.h"
#include "platform/core/errors.h"
#include "platform/files/file_stream.h"
#include "platform/files/files.h"
#include "platform/text/format.h"
#include "runtime/buffers/segment_guard.h"

namespace Net::Share {

namespace {

// A segment of the pool's kind over a copy of exactly the window, so no
// read can pass its end (segment reads are bounded by the array only).
std::shared_ptr<System::Segment> ExactWindow(const Net::Array<uint8_t>& buffer, int32_t index, int32_t count) {
  // The sum is taken in 64 bits because two large int32_t values could overflow before the
  // comparison with the array's length.
  if (buffer.IsNull() || index < 0 || count < 0 || int64_t{index} + count > buffer.Length()) return nullptr;
  auto copy = Net::Array<uint8_t>::FromSpan(
      std::span<const uint8_t>(buffer.data() + index, static_cast<size_t>(count)));
  // The segment starts at 0 of the copy, so its positions are relative to the window and not to
  // the caller's buffer.
  return System::UnpooledSegment(std::move(copy), 0, count);
}

// A fresh segment of the pool's kind now (a pooled one may be of the kind
// the pool had when it was made).
std::shared_ptr<System::Segment> Writer(int32_t size) {
  return System::UnpooledSegment(Net::Array<uint8_t>(size), 0, 0);
}

}  // namespace

// The fields are parsed from a private copy, but the returned data span points into the caller's
// buffer, which must therefore outlive the chunk.
std::optional<FileChunk> ReadFileChunk(const Net::Array<uint8_t>& buffer, int32_t index, int32_t count) {
  auto window = ExactWindow(buffer, index, count);
  if (!window) return std::nullopt;
  FileChunk chunk;
  uint32_t n = 0;
  try {
    chunk.id = window->ReadUInt32();
    chunk.total = window->ReadUInt64();
    chunk.name = window->ReadString();
    n = window->ReadUInt32();
  } catch (const GeneralError&) {
    return std::nullopt;
  }
  const int32_t used = window->Position();
  // The tests on used come first so that count - used cannot be negative when it is cast to
  // unsigned. With count 13 and used 11, n = 2 is accepted and n = 3 is refused.
  if (used < 0 || used > count || n > static_cast<uint32_t>(count - used)) return std::nullopt;
  // used counts from the start of the window, so index is added to get back to a place in the
  // caller's buffer.
  chunk.data = std::span<const uint8_t>(buffer.data() + index + used, n);
  return chunk;
}

std::optional<uint32_t> ReadFileAck(const Net::Array<uint8_t>& buffer, int32_t index, int32_t count) {
  auto window = ExactWindow(buffer, index, count);
  if (!window) return std::nullopt;
  try {
    return window->ReadUInt32();
  } catch (const GeneralError&) {
    return std::nullopt;
  }
}

int64_t FileChunkBound(std::string_view name, int64_t n) noexcept {
  // Compact id (5) and total (9), the string's marker and length (up to 5
  // packed), compact n (5), and room for the packed kind's record bytes.
  return 32 + static_cast<int64_t>(name.size()) + n;
}

Net::Array<uint8_t> WriteFileChunk(uint32_t id, uint64_t total, std::string_view name,
                                   std::span<const uint8_t> data) {
  auto guard = Writer(static_cast<int32_t>(FileChunkBound(name, static_cast<int64_t>(data.size()))));
  guard->Write(id);
  guard->Write(total);
  guard->Write(name);
  // The data length goes out right before the bytes, and the field order must stay the same as the
  // read order in ReadFileChunk.
  guard->Write(static_cast<uint32_t>(data.size()));
  if (!data.empty()) guard->Write(data.data(), static_cast<int32_t>(data.size()));
  return guard->ToArray();
}

// Encodes the four header fields for real and adds n, so the size is known without having the
// data. Id 300, total 2, name "A" and n = 2 give 11 + 2 = 13 in the plain kind.
int64_t FileChunkSize(uint32_t id, uint64_t total, std::string_view name, uint32_t n) {
  auto head = Writer(static_cast<int32_t>(FileChunkBound(name, 0)));
  head->Write(id);
  head->Write(total);
  head->Write(name);
  head->Write(n);
  head->Flush();
  return int64_t{head->Count()} + n;
}

Net::Array<uint8_t> WriteFileAck(uint32_t id) {
  auto guard = Writer(16);
  guard->Write(id);
  return guard->ToArray();
}

// Relaxed ordering is enough because only the uniqueness of each increment matters. After
// 0xFFFFFFFF the sum wraps to 0, the loop runs again and yields 1. Ids above 0x7FFFFFFF come back
// negative and regain their value when cast to uint32_t for the payload.
int32_t NextFileTransferId() noexcept {
  static std::atomic<uint32_t> next{0};
  uint32_t id;
  do {
    id = next.fetch_add(1, std::memory_order_relaxed) + 1;
  } while (id == 0);
  return static_cast<int32_t>(id);
}

std::optional<std::string> ReceivedFileComponent(std::string_view sentName) {
  const size_t cut = sentName.find_last_of("/\\");
  std::string_view last = cut == std::string_view::npos ? sentName : sentName.substr(cut + 1);
  if (last.empty() || last == "." || last == "..") return std::nullopt;
  // The loop variable is unsigned because, where char is signed, the bytes of a UTF-8 name would
  // be negative and fall below 0x20.
  for (unsigned char c : last)
    if (c < 0x20 || c == 0x7F) return std::nullopt;
  return std::string(last);
}

std::optional<std::filesystem::path> DefaultReceivePath(const std::filesystem::path& folder,
                                                        std::string_view sentName) {
  auto component = ReceivedFileComponent(sentName);
  if (!component) return std::nullopt;
  for (uint64_t number = 1;; ++number) {
    auto path = CheckedJoin(folder, Format("{0}{1}.temp", *component, number));
    if (!path) return std::nullopt;
    std::error_code ec;
    // exists returns false on an error as well as on absence, so ec decides between a free name
    // and giving up; without that, a failing folder would keep the loop running.
    if (!std::filesystem::exists(*path, ec) && !ec) return path;
    if (ec) return std::nullopt;
  }
}

// ---------------------------------------------------------------- incoming

IncomingFiles::Result IncomingFiles::Receive(const FileChunk& chunk, const ChoosePath& choosePath) {
  Result result;
  // The cap is tested on every chunk, before the table is touched. With a cap of 1000, a total of
  // 1001 is refused.
  if (chunk.total > static_cast<uint64_t>(NetSettings::ReceivedFileCap.Get())) {
    result.status = Status::OverCap;
    return result;
  }
  const int64_t total = static_cast<int64_t>(chunk.total);
  auto it = files_.find(chunk.id);
  std::shared_ptr<FileData> file;
  if (it == files_.end()) {
    if (files_.size() >= static_cast<size_t>(NetSettings::MaxIncomingFiles.Get())) {
      result.status = Status::TooMany;
      return result;
    }
    // An oversized first chunk is refused before a path is chosen, so it leaves no file behind.
    if (static_cast<int64_t>(chunk.data.size()) > total) {
      result.status = Status::PastTotal;
      return result;
    }
    // An empty chooser counts as no path given.
    auto path = choosePath ? choosePath(chunk.name) : std::nullopt;
    if (!path) {
      result.status = Status::NoPath;
      return result;
    }
    file = std::make_shared<FileData>();
    file->ID = static_cast<int32_t>(chunk.id);
    file->fileName = chunk.name;
    try {
      file->fileStream = std::make_shared<Net::FileStream>(*path, Net::FileStream::Mode::ReadWrite, true);
    } catch (const GeneralError& e) {
      result.status = Status::IOFailed;
      result.error = e.what();
      return result;
    }
    // The entry is added only once the stream is open, so a failed open leaves the table as it
    // was. The iterator is kept for the erase calls below.
    it = files_.emplace(chunk.id, file).first;
  } else {
    file = it->second;
    // Length is what has been written so far. With 10 of 15 bytes written, another 10 are refused
    // because 10 > 5.
    if (static_cast<int64_t>(chunk.data.size()) > total - file->Length) {
      result.status = Status::PastTotal;
      return result;
    }
  }
  try {
    file->fileStream->Write(chunk.data);
  } catch (const GeneralError& e) {
    // The transfer cannot go on: forget it, keeping what was written.
    file->fileStream->Close();
    files_.erase(it);
    result.status = Status::IOFailed;
    result.error = e.what();
    return result;
  }
  file->Length += static_cast<int64_t>(chunk.data.size());
  // The result shares ownership, so the FileData outlives the erase that follows on completion.
  result.file = file;
  if (file->Length < total) {
    result.status = Status::Acknowledge;
    return result;
  }
  files_.erase(it);
  // Writing left the position at the end; the receiver of a complete file reads it from the start.
  file->fileStream->Position(0);
  result.status = Status::Complete;
  return result;
}

std::string IncomingFiles::Describe(const Result& result, const FileChunk& chunk) {
  switch (result.status) {
    case Status::NoPath:
      return FileMessages::Missing;
    case Status::OverCap:
      return Format("文件{0}的长度{1}超过上限{2}, 已丢弃!", chunk.name, chunk.total,
                    NetSettings::ReceivedFileCap.Get());
    case Status::TooMany:
      return Format("同时接收的文件已达上限{0}, 文件{1}已丢弃!", NetSettings::MaxIncomingFiles.Get(), chunk.name);
    case Status::PastTotal:
      return Format("文件{0}的数据超出其长度{1}, 已丢弃!", chunk.name, chunk.total);
    case Status::IOFailed:
      return Format("文件{0}写入失败:{1}", chunk.name, result.error);
    default:
      return std::string();
  }
}

void IncomingFiles::CloseAll() noexcept {
  for (auto& [id, file] : files_)
    if (file->fileStream) file->fileStream->Close();
  files_.clear();
}

// ---------------------------------------------------------------- outgoing

void OutgoingFiles::Add(std::shared_ptr<FileData> file) {
  std::lock_guard<std::mutex> g(lock_);
  // std::move is only a cast here, so file is still set when its ID is read as the key.
  files_[file->ID] = std::move(file);
}

// Returns a shared reference, so the transfer stays alive for the caller even if Remove drops it
// once the lock is released.
std::shared_ptr<FileData> OutgoingFiles::Find(int32_t id) const {
  std::lock_guard<std::mutex> g(lock_);
  auto it = files_.find(id);
  return it == files_.end() ? nullptr : it->second;
}

// The stream is read without the lock, which is taken only inside Remove. The caller must hold its
// own reference to file, as the last chunk drops the table's.
OutgoingFiles::Chunk OutgoingFiles::Next(FileData& file) {
  Net::FileStream& stream = *file.fileStream;
  const int64_t length = stream.Length();
  const int64_t position = stream.Position();
  // Using >= makes a 4-byte file with a buffer of 4 end on its first chunk instead of needing an
  // empty one after it. For 9 bytes the positions 0, 4 and 8 give chunks of 4, 4 and 1.
  const bool last = position + file.bufferSize >= length;
  const int64_t want = last ? std::max<int64_t>(0, length - position) : file.bufferSize;
  std::vector<uint8_t> data(static_cast<size_t>(want));
  size_t got = 0;
  // A read may return less than asked for, so it is repeated until the chunk is full or the stream
  // gives nothing more.
  while (got < data.size()) {
    const size_t n = stream.Read(std::span<uint8_t>(data.data() + got, data.size() - got));
    if (n == 0) break;
    got += n;
  }
  data.resize(got);
  Chunk chunk;
  chunk.payload = WriteFileChunk(static_cast<uint32_t>(file.ID), static_cast<uint64_t>(length), file.fileName,
                                 std::span<const uint8_t>(data));
  chunk.last = last;
  chunk.progress = length == 0 ? 100.0f : static_cast<float>(stream.Position()) / static_cast<float>(length) * 100.0f;
  // Removal comes last because it closes the stream, whose position the progress above still
  // needs.
  if (last) Remove(file.ID);
  return chunk;
}

void OutgoingFiles::Remove(int32_t id) noexcept {
  std::shared_ptr<FileData> file;
  {
    std::lock_guard<std::mutex> g(lock_);
    auto it = files_.find(id);
    if (it == files_.end()) return;
    // The reference is moved out before the erase destroys the entry, so that the stream can be
    // closed after the lock is released.
    file = std::move(it->second);
    files_.erase(it);
  }
  if (file->fileStream) file->fileStream->Close();
}

size_t OutgoingFiles::Count() const {
  std::lock_guard<std::mutex> g(lock_);
  return files_.size();
}

void OutgoingFiles::CloseAll() noexcept {
  std::unordered_map<int32_t, std::shared_ptr<FileData>> files;
  {
    std::lock_guard<std::mutex> g(lock_);
    // Swapping empties the table under the lock and leaves the closing of the streams outside it.
    files.swap(files_);
  }
  for (auto& [id, file] : files)
    if (file->fileStream) file->fileStream->Close();
}

}  // namespace Net::Share
