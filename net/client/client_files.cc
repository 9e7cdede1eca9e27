// ClientBase's file transfer: SendFile, the chunk (30) and acknowledgement
// (31) handlers, the receive path choice and the progress reports. The
// incoming and outgoing transfers sit in two tables under filesLock_.
#include <algorithm>
#include <system_error>

#include "net/client/client_base.h"
#include "net/client/client_messages.h"
#include "platform/core/errors.h"
#include "platform/files/file_stream.h"
#include "platform/text/format.h"
#include "serialize/net_cmd.h"

namespace Net::Client {

namespace fs = std::filesystem;
namespace M = ClientMessages;
using Share::FileData;
using Share::FileMessages::Malformed;
using Share::FileMessages::Missing;
using Share::IncomingFiles;
using Share::NetCmd;
using Share::RTProgress;
using Share::RTState;

namespace {

// True, and the next report 1000 ms on, when a report is due at `now`.
bool ReportDue(int64_t& tick, uint32_t now) {
  // A negative tick makes the first report due at once. Afterwards a report at 5000 sets the tick
  // to 6000, so one at 5400 is refused and one at 6000 passes. The 64-bit tick holds any 32-bit
  // time beside the negative mark.
  if (tick >= 0 && !DeadlineReached(now, static_cast<uint32_t>(tick))) return false;
  tick = DeadlineAfter(now, 1000);
  return true;
}

float Percent(int64_t done, int64_t total) {
  // An empty file counts as fully done, which also avoids dividing by zero. 512 of 2048 bytes
  // gives 25.
  return total <= 0 ? 100.0f : static_cast<float>(done) / static_cast<float>(total) * 100.0f;
}

}  // namespace

std::filesystem::path ClientBase::DownloadFolder() const {
  std::lock_guard<std::recursive_mutex> g(filesLock_);
  return downloadFolder_;
}

size_t ClientBase::IncomingFileCount() const {
  std::lock_guard<std::recursive_mutex> g(filesLock_);
  return incomingFiles_.Count();
}

size_t ClientBase::OutgoingFileCount() const { return outgoingFiles_.Count(); }

void ClientBase::CloseFileTransfers() noexcept {
  std::lock_guard<std::recursive_mutex> g(filesLock_);
  incomingFiles_.CloseAll();
  outgoingFiles_.CloseAll();
}

// Returns true once the first chunk has been handed to SendRT, not when the file has arrived. Each
// later chunk is sent when OnFileEntry reads an acknowledgement. A non-positive buffer size
// throws; the other refusals tested here return false.
bool ClientBase::SendFile(const std::string& filePath, int32_t bufferSize) {
  if (bufferSize <= 0) throw ArgumentOutOfRangeError("bufferSize", "The buffer size must be positive.");
  const fs::path path(filePath);
  std::error_code ec;
  // Only the folder is tested, not the file itself. A bare name such as "a.bin" has no parent path
  // and skips the test.
  if (path.has_parent_path() && !fs::is_directory(path.parent_path(), ec)) {
    NDebug::LogError(Missing);
    return false;
  }
  if (!CanQueue()) return false;
  auto stream = std::make_shared<Net::FileStream>(path, Net::FileStream::Mode::Read);
  auto file = std::make_shared<FileData>();
  file->ID = Share::NextFileTransferId();
  file->fileName = path.filename().string();
  file->bufferSize = bufferSize;
  // The size check uses the largest chunk this file can need: 4096 for a 10000-byte file with a
  // 4096-byte buffer, but 300 for a 300-byte file. It comes before the table entry, so a refused
  // file leaves nothing behind.
  const int64_t largest = std::min<int64_t>(bufferSize, stream->Length());
  if (!FitsFrame(Share::FileChunkSize(static_cast<uint32_t>(file->ID), static_cast<uint64_t>(stream->Length()),
                                      file->fileName, static_cast<uint32_t>(largest)))) {
    NDebug::LogError(M::TooBig);
    return false;
  }
  file->fileStream = std::move(stream);
  // Held across Add and the first chunk, so CloseFileTransfers cannot come between them. The inner
  // SendFile locks again, which needs the recursive mutex.
  std::lock_guard<std::recursive_mutex> g(filesLock_);
  outgoingFiles_.Add(file);
  SendFile(file->ID, file);
  return true;
}

// Sends one chunk per call, for the first chunk and for each acknowledgement alike.
void ClientBase::SendFile(int32_t key, const std::shared_ptr<FileData>& fileData) {
  if (!fileData || !fileData->fileStream) return;
  std::lock_guard<std::recursive_mutex> g(filesLock_);
  if (!fileData->fileStream->IsOpen()) return;  // closed meanwhile
  Share::OutgoingFiles::Chunk chunk;
  try {
    chunk = outgoingFiles_.Next(*fileData);
  } catch (...) {
    // After a failed read the entry goes, so later acknowledgements for this id find no transfer;
    // the caller still gets the error.
    outgoingFiles_.Remove(key);
    throw;
  }
  SendRT(NetCmd::SendFile, chunk.payload);
  // The last chunk skips ReportDue, so Complete is reported even right after a Sending report. The
  // tick is shared by all outgoing files: two running together get one Sending report per second
  // between them.
  if (chunk.last) {
    if (!onSendFileProgress_.IsEmpty())
      InvokeInMainThread([this, p = RTProgress(fileData->fileName, chunk.progress, RTState::Complete)] {
        onSendFileProgress_.Invoke(p);
      });
  } else if (ReportDue(sendFileTick_, clock_.NowMs()) && !onSendFileProgress_.IsEmpty()) {
    InvokeInMainThread([this, p = RTProgress(fileData->fileName, chunk.progress, RTState::Sending)] {
      onSendFileProgress_.Invoke(p);
    });
  }
}

void ClientBase::OnFileEntry(const RPCModel& model) {
  if (model.cmd == NetCmd::Download) {
    auto id = Share::ReadFileAck(model.buffer, model.index, model.count);
    if (!id) {
      NDebug::LogError(Format("[{0}]{1}", UID(), Malformed));
      return;
    }
    // An id that is no longer in the table is ignored without a log line.
    if (auto file = outgoingFiles_.Find(static_cast<int32_t>(*id))) SendFile(file->ID, file);
    return;
  }
  auto chunk = Share::ReadFileChunk(model.buffer, model.index, model.count);
  if (!chunk) {
    NDebug::LogError(Format("[{0}]{1}", UID(), Malformed));
    return;
  }
  // Picks where a new file is written; nullopt means there is no usable path. A download handler's
  // answer takes precedence over the download folder. Receive gets this while filesLock_ is held,
  // so a handler that calls DownloadFolder() on the same thread relies on the recursive mutex.
  auto choose = [this](const std::string& name) -> std::optional<fs::path> {
    std::error_code ec;
    if (!onDownloadFileHandle_.IsEmpty()) {
      const fs::path path(onDownloadFileHandle_.Invoke(name));
      // A bare file name is judged against the current folder, since an empty parent path would
      // fail the directory test.
      const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
      if (path.empty() || !fs::is_directory(folder, ec)) return std::nullopt;
      return path;
    }
    if (downloadFolder_.empty()) return std::nullopt;
    fs::create_directories(downloadFolder_, ec);
    // create_directories also returns false when the folder already exists, so the error code
    // decides.
    if (ec) return std::nullopt;
    return Share::DefaultReceivePath(downloadFolder_, name);
  };
  IncomingFiles::Result result;
  bool due = false;
  {
    std::lock_guard<std::recursive_mutex> g(filesLock_);
    result = incomingFiles_.Receive(*chunk, choose);
    // The shared tick needs the lock, but sending and event dispatch below happen after its
    // release.
    if (result.status == IncomingFiles::Status::Acknowledge) due = ReportDue(revdFileTick_, clock_.NowMs());
  }
  const auto total = static_cast<int64_t>(chunk->total);
  switch (result.status) {
    case IncomingFiles::Status::Acknowledge: {
      // This acknowledgement is what draws the next chunk from a sender working as the Download
      // branch above does.
      SendRT(NetCmd::Download, Share::WriteFileAck(chunk->id));
      if (due && !onRevdFileProgress_.IsEmpty())
        InvokeInMainThread([this, p = RTProgress(chunk->name, Percent(result.file->Length, total), RTState::Download)] {
          onRevdFileProgress_.Invoke(p);
        });
      break;
    }
    case IncomingFiles::Status::Complete: {
      // Progress is reported before the receive handler runs, both on the main thread. When the
      // handler returns true, or none is set, the received file is closed and deleted, so a
      // handler must copy or move what it wants to keep, or return false and take over the open
      // file. Capturing the file pointer keeps it alive until then.
      InvokeInMainThread([this, file = result.file, p = RTProgress(chunk->name, Percent(result.file->Length, total),
                                                                   RTState::Complete)] {
        if (!onRevdFileProgress_.IsEmpty()) onRevdFileProgress_.Invoke(p);
        const bool done = onReceiveFileHandle_.IsEmpty() || onReceiveFileHandle_.Invoke(file);
        if (!done) return;  // the file stays open for the handler
        // Copied before Close, so Delete does not depend on the closed stream.
        const fs::path path = file->fileStream->Path();
        file->fileStream->Close();
        Net::FileStream::Delete(path);
      });
      break;
    }
    case IncomingFiles::Status::NoPath:
      NDebug::LogError(Missing);
      break;
    default:
      NDebug::LogError(Format("[{0}]{1}", UID(), IncomingFiles::Describe(result, *chunk)));
      break;
  }
}

}  // namespace Net::Client
