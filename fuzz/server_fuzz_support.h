#pragma once
// Shared set-up of the server fuzz targets: the framework log quiet, a
// buffer pool whose leak report aborts, and MemoryServer instances started
// once for the whole run. Each input connects a fresh player and removes
// it afterwards, so no state piles up across inputs.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "net/net_types.h"
#include "runtime/buffers/buffer_pool.h"
#include "runtime/logging/n_debug.h"
#include "runtime/util/log_seam.h"
#include "server/testdata/memory_server.h"

namespace Net::Testing {

class FuzzPlayer : public Net::Server::NetPlayer {};
class FuzzScene : public Net::Server::NetScene<FuzzPlayer> {};

// Received files go to a temporary folder, emptied after each input.
class FuzzServer : public MemoryServer<FuzzPlayer, FuzzScene> {
 public:
  using MemoryServer::MemoryServer;
  std::filesystem::path folder;
  std::filesystem::path DownloadFolder() const override { return folder; }
};

inline void QuietLog(std::string_view) {}
inline void AbortLog(std::string_view) { std::abort(); }

inline void QuietAndStrict() {
  Net::Util::SetErrorLog(&QuietLog);
  Net::NDebug::LogMax(0);
  Net::NDebug::LogWarningMax(0);
  Net::NDebug::LogErrorMax(0);
  Net::System::BufferPool::Log(true);
  Net::System::BufferPool::SetErrorLog(&AbortLog);
  Net::NetTypesModule();
}

inline std::unique_ptr<FuzzServer> StartFuzzServer(MemoryFlavour flavour, const std::string& name, uint16_t port) {
  auto server = std::make_unique<FuzzServer>(flavour);
  server->MaxThread = 1;
  server->folder = std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()));
  std::filesystem::create_directories(server->folder);
  server->Start(port);
  return server;
}

// Removes the player and whatever it left: queued frames, waiting place, files.
inline void Forget(FuzzServer& server, const Net::Server::PlayerPtr& player) {
  server.RemoveClient(player);
  server.TakeFrames(player->UserID);
  server.TakeRaw();
  Net::Server::PlayerPtr waiting;
  const int32_t n = server.QueueUp.Count();
  for (int32_t i = 0; i < n && server.QueueUp.TryDequeue(waiting); ++i) {
    if (waiting != player) server.QueueUp.Enqueue(waiting);
  }
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(server.folder, ec)) std::filesystem::remove_all(e, ec);
}

}  // namespace Net::Testing
