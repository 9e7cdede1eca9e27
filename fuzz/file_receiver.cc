// File chunks (command 30) and acknowledgements (31) into the file
// receiver's readers and its incoming table, over a temporary download
// folder.
//
// Input: entries of one kind byte (odd: acknowledgement), one length byte
// n and n payload bytes. Checks: nothing crashes or throws; every file the
// table opens lies inside the folder; after each input's close the
// process's descriptor count (from /proc/self/fd) is what it was before.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "net/net_settings.h"
#include "net/protocol/file_transfer.h"
#include "net/testdata/descriptors.h"
#include "platform/files/file_stream.h"
#include "runtime/buffers/buffer_pool.h"

namespace {

namespace fs = std::filesystem;

void Abort(std::string_view) { std::abort(); }

struct Harness;
Harness& H();

struct Harness {
  fs::path folder;
  Harness() {
    Net::System::BufferPool::Log(true);
    Net::System::BufferPool::SetErrorLog(&Abort);
    Net::NetSettings::ReceivedFileCap.Set(1 << 20);
    Net::NetSettings::MaxIncomingFiles.Set(4);
    folder = fs::temp_directory_path() / ("fuzz_file_receiver_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(H().folder, ec);
    });
  }
};

Harness& H() {
  static Harness* h = new Harness();
  return *h;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Harness& h = H();
  if (size > 20000) return 0;
  // The fuzzer's own descriptors may change between inputs, not within one.
  const size_t descriptors = Net::Testing::OpenDescriptors();
  Net::Share::IncomingFiles files;
  auto choose = [&](const std::string& name) -> std::optional<fs::path> {
    auto path = Net::Share::DefaultReceivePath(h.folder, name);
    if (path && path->parent_path() != h.folder) std::abort();  // escaped the folder
    return path;
  };
  size_t at = 0;
  while (at + 2 <= size) {
    const bool ack = (data[at] & 1) != 0;
    const size_t n = std::min<size_t>(data[at + 1], size - at - 2);
    at += 2;
    auto payload = Net::Array<uint8_t>::FromSpan(std::span<const uint8_t>(data + at, n));
    at += n;
    if (ack) {
      (void)Net::Share::ReadFileAck(payload, 0, payload.Length());
      continue;
    }
    auto chunk = Net::Share::ReadFileChunk(payload, 0, payload.Length());
    if (!chunk) continue;
    auto result = files.Receive(*chunk, choose);
    if (result.status == Net::Share::IncomingFiles::Status::Complete) {
      const fs::path path = result.file->fileStream->Path();
      result.file->fileStream->Close();
      Net::FileStream::Delete(path);
    }
    if (files.Count() > 4) std::abort();
  }
  files.CloseAll();
  if (Net::Testing::OpenDescriptors() != descriptors) std::abort();
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(h.folder, ec)) fs::remove(e.path(), ec);
  return 0;
}
