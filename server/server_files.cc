// The server's file transfer: SendFile and its acknowledgements (command
// 31), received chunks (command 30) with the download folder or the
// handler's path, and the progress reports, at most once a second each way
// for the whole server.

#include <algorithm>
#include <system_error>

#include "net/protocol/file_transfer.h"
#include "net/protocol/frame_codec.h"
#include "platform/core/errors.h"
#include "platform/files/file_stream.h"
#include "platform/text/format.h"
#include "runtime/buffers/buffer_pool.h"
#include "runtime/logging/n_debug.h"
#include "serialize/net_cmd.h"
#include "server/server_core.h"

namespace Net::Server {

namespace fs = std::filesystem;
using Net::Share::FileData;
using Net::Share::IncomingFiles;
using Net::Share::NetCmd;
using Net::Share::RTProgress;
using Net::Share::RTState;
using Net::Share::FileMessages::Malformed;
using Net::Share::FileMessages::Missing;

namespace {

// An empty or unknown total counts as finished, which also avoids dividing by zero; 1000 of 2500
// bytes gives 40.
float Percent(int64_t done, int64_t total) {
  return total <= 0 ? 100.0f : static_cast<float>(done) / static_cast<float>(total) * 100.0f;
}

}  // namespace

// Claims the report slot as well as testing it: a true result moves the deadline one second on.
// With the clock at 5000 the first call returns true, and a call at 5400 returns false. Callers
// must therefore ask once per report.
bool ServerCore::FileReportDue(int64_t& tick) {
  const uint32_t now = Tick().NowMs();
  std::lock_guard g(fileTickLock_);
  // A negative tick means nothing has been reported yet. The wider signed type leaves room for
  // that mark beside every 32-bit clock value.
  if (tick >= 0 && !Net::DeadlineReached(now, static_cast<uint32_t>(tick))) return false;
  tick = Net::DeadlineAfter(now, 1000);
  return true;
}

// The working directory is read again on each call, so a later change of directory moves the
// folder. If it cannot be read, the result is the relative path "download".
fs::path ServerCore::DownloadFolder() const {
  std::error_code ec;
  return fs::current_path(ec) / "download";
}

// Checks that the largest chunk fits a frame, registers the transfer and sends its first chunk.
// The later chunks are sent from DownloadHandler, one for each acknowledgement. False means
// nothing was registered.
bool ServerCore::SendFile(const PlayerPtr& client, const std::string& filePath, int32_t bufferSize) {
  if (bufferSize <= 0) throw Net::ArgumentOutOfRangeError("bufferSize", "The buffer size must be positive.");
  const fs::path path(filePath);
  std::error_code ec;
  if (path.has_parent_path() && !fs::is_directory(path.parent_path(), ec)) {
    Net::NDebug::LogError(Net::Format("[{0}]{1}", client->ToString(), Missing));
    return false;
  }
  auto stream = std::make_shared<Net::FileStream>(path, Net::FileStream::Mode::Read);
  auto file = std::make_shared<FileData>();
  file->ID = Net::Share::NextFileTransferId();
  file->fileName = path.filename().string();
  file->bufferSize = bufferSize;
  // A file shorter than the buffer never fills a chunk: 400 bytes with a buffer of 1000 are
  // measured as 400, while 2500 bytes are measured as 1000.
  const int64_t largest = std::min<int64_t>(bufferSize, stream->Length());
  const int64_t payload =
      Net::Share::FileChunkSize(static_cast<uint32_t>(file->ID), static_cast<uint64_t>(stream->Length()),
                                file->fileName, static_cast<uint32_t>(largest));
  const int64_t empty = int64_t{frame} + Adapter().HeadCount();
  // The clamp keeps the cast from wrapping a huge payload to a small number that would pass the
  // test.
  if (empty + Net::Share::FrameCodec::EntrySize(static_cast<uint32_t>(std::min<int64_t>(payload, UINT32_MAX))) >
      Net::System::BufferPool::Size()) {
    Net::NDebug::LogError(Net::Format("[{0}]数据太大，请分块发送!", client->ToString()));
    return false;
  }
  file->fileStream = std::move(stream);
  // The overload called below locks filesLock again on this thread, so the mutex must be
  // recursive. Holding it across both steps keeps another thread from sending a chunk of this
  // transfer before the first.
  std::lock_guard g(client->filesLock);
  client->outgoingFiles.Add(file);
  SendFile(client, file->ID, file);
  return true;
}

// Sends exactly one chunk. The progress handlers run while filesLock is still held.
void ServerCore::SendFile(const PlayerPtr& client, int32_t key, const std::shared_ptr<FileData>& fileData) {
  if (!client || !fileData || !fileData->fileStream) return;
  std::lock_guard g(client->filesLock);
  if (!fileData->fileStream->IsOpen()) return;  // closed meanwhile
  Net::Share::OutgoingFiles::Chunk chunk;
  try {
    chunk = client->outgoingFiles.Next(*fileData);
  } catch (...) {
    // A failed read ends the transfer: without the removal, a later acknowledgement would find the
    // entry and try again.
    client->outgoingFiles.Remove(key);
    throw;
  }
  SendRT(client, NetCmd::SendFile, chunk.payload);
  // The final report skips the one-second limit, so a short transfer still reports its completion.
  if (chunk.last) {
    if (!OnSendFileProgress.IsEmpty())
      OnSendFileProgress.Invoke(client, RTProgress(fileData->fileName, chunk.progress, RTState::Complete));
  } else if (FileReportDue(sendFileTick_) && !OnSendFileProgress.IsEmpty()) {
    OnSendFileProgress.Invoke(client, RTProgress(fileData->fileName, chunk.progress, RTState::Sending));
  }
}

// An acknowledgement whose key is no longer in the table is ignored.
void ServerCore::DownloadHandler(const PlayerPtr& player, int32_t key) {
  if (auto file = player->outgoingFiles.Find(key)) SendFile(player, file->ID, file);
}

void ServerCore::FileChunk(const PlayerPtr& player, const RPCModel& model) {
  auto chunk = Net::Share::ReadFileChunk(model.buffer, model.index, model.count);
  if (!chunk) {
    Net::NDebug::LogError(Net::Format("[{0}]{1}", player->ToString(), Malformed));
    return;
  }
  // Picks where a new file goes; no value means it is refused. A registered handler replaces the
  // download folder and its naming entirely.
  auto choose = [this, &player](const std::string& name) -> std::optional<fs::path> {
    std::error_code ec;
    if (!OnDownloadFileHandle.IsEmpty()) {
      // The handler's path is the game's to check.
      const fs::path path(OnDownloadFileHandle.Invoke(player, name));
      // A bare name such as "save.bin" has an empty parent, which is_directory would reject, so
      // the current directory stands in for it.
      const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
      if (path.empty() || !fs::is_directory(folder, ec)) return std::nullopt;
      return path;
    }
    const fs::path folder = DownloadFolder();
    // A folder that already exists is not an error here.
    fs::create_directories(folder, ec);
    if (ec) return std::nullopt;
    return Net::Share::DefaultReceivePath(folder, name);
  };
  IncomingFiles::Result result;
  {
    // The lock covers the table and the file write, and is released before the acknowledgement and
    // the progress and completion handlers below.
    std::lock_guard g(player->filesLock);
    result = player->incomingFiles.Receive(*chunk, choose);
  }
  const auto total = static_cast<int64_t>(chunk->total);
  switch (result.status) {
    case IncomingFiles::Status::Acknowledge:
      // The acknowledgement is what makes the sender go on. The last chunk gets none, and neither
      // does a refused one.
      SendRT(player, NetCmd::Download, Net::Share::WriteFileAck(chunk->id));
      if (FileReportDue(recvFileTick_) && !OnRevdFileProgress.IsEmpty())
        OnRevdFileProgress.Invoke(player,
                                  RTProgress(chunk->name, Percent(result.file->Length, total), RTState::Download));
      break;
    case IncomingFiles::Status::Complete: {
      if (!OnRevdFileProgress.IsEmpty())
        OnRevdFileProgress.Invoke(player,
                                  RTProgress(chunk->name, Percent(result.file->Length, total), RTState::Complete));
      // With no handler registered the file counts as done, so it is closed and deleted.
      const bool done = OnReceiveFileHandle.IsEmpty() || OnReceiveFileHandle.Invoke(player, result.file);
      if (!done) break;  // the file stays open for the handler
      const fs::path path = result.file->fileStream->Path();
      // Closing comes first because some platforms refuse to delete an open file.
      result.file->fileStream->Close();
      Net::FileStream::Delete(path);
      break;
    }
    case IncomingFiles::Status::NoPath:
      Net::NDebug::LogError(Net::Format("[{0}]{1}", player->ToString(), Missing));
      break;
    default:
      Net::NDebug::LogError(Net::Format("[{0}]{1}", player->ToString(), IncomingFiles::Describe(result, *chunk)));
      break;
  }
}

}  // namespace Net::Server
