// The server side of the load test: a small game server on one transport
// (TcpServer, TcpServerIocp; over UDP RlpServer or UdpServerIocp), the asio
// peer with the same framing, or the ENet peer (reliable-channel echo), on
// 127.0.0.1 port 0. It echoes every raw message of a logged-in player,
// answers each call of Ping (by hash, command 2) with a call of Pong by hash,
// writes "READY <port>" on stdout once it listens, and closes and exits 0
// when its stdin ends. Every logged-in player is in the main scene, whose
// 33 ms tick sends each batch of operations (command 19) to all of them;
// the peers relay (asio) or broadcast (ENet) at the same period. A "STATS"
// line on stdin is answered with the scene's figures (load_fanout.h).
//
//   load_server --transport tcp|iocp|rlp|udpiocp|asio|enet [--threads N] [--io-threads N]
//               [--udp-buffer BYTES]
//
// --udp-buffer sets the receive buffer of the UDP socket (the system's default
// when absent).
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <span>
#include <string>

#include "bench/server_load/load_fanout.h"
#include "bench/server_load/load_rpc.h"
#include "net/rpc/rpc_mark.h"
#include "platform/reflection/registry.h"
#include "runtime/logging/n_debug.h"
#include "runtime/threading/thread_manager.h"
#include "server/server_settings.h"
#include "server/server_types.h"
#include "server/tcp_server.h"
#include "server/tcp_server_iocp.h"
#include "server/udp_server.h"

#ifdef BRENNICK_HAVE_ASIO
#include "bench/server_load/asio_peer.h"
#endif
#ifdef BRENNICK_HAVE_ENET
#include "bench/server_load/enet_peer.h"
#endif

namespace {

void RaiseDescriptorLimit() {
  rlimit r{};
  if (::getrlimit(RLIMIT_NOFILE, &r) == 0 && r.rlim_cur < r.rlim_max) {
    r.rlim_cur = r.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &r);
  }
}

// Where "STATS" answers go (stdout, kept aside when stdout is silenced).
int gReportFd = 1;

// Reads stdin to its end; "STATS" lines are answered with stats(false),
// "RESET" lines call stats(true).
void WaitForStdinEnd(const std::function<std::string(bool reset)>& stats) {
  char buf[256];
  std::string line;
  ssize_t n;
  while ((n = ::read(0, buf, sizeof buf)) > 0) {
    for (ssize_t i = 0; i < n; ++i) {
      if (buf[i] != '\n') {
        line += buf[i];
        continue;
      }
      if (line == "STATS" || line == "RESET") {
        const std::string out = stats ? stats(line == "RESET") : std::string("STATS\n");
        if (line == "STATS" && ::write(gReportFd, out.data(), out.size()) < 0) return;
      }
      line.clear();
    }
  }
}

// Our transport with its scene ticks timed.
template <class Server>
class TimedServer : public Server {
 public:
  using Server::Server;
  Net::Bench::TickRecorder ticks;
  // The main scene's FPS, read where the tick runs (the scene thread sets it between passes).
  std::atomic<int32_t> fps{0};

 protected:
  void TickScene(Net::Server::NetSceneBase& scene) override {
    const auto t0 = std::chrono::steady_clock::now();
    Server::TickScene(scene);
    ticks.Add(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    if (scene.Name == this->MainSceneName) fps.store(scene.FPS(), std::memory_order_relaxed);
  }
};

// Ping(seq) answers its caller with Pong(seq), both by hash.
struct PingService {
  Net::Server::ServerCore* server = nullptr;
  void Ping(std::shared_ptr<Net::Server::NetPlayer> p, int32_t seq) {
    Net::Array<Net::Object> pars(1);
    pars[0] = Net::Object::Box(seq);
    server->Send(p, Net::Share::RpcHash(Net::Bench::kPongHash), std::move(pars));
  }
};

// A server whose UDP socket gets a receive buffer of `bytes` (none: the default).
template <class Server>
class SizedReceive : public Server {
 public:
  explicit SizedReceive(int bytes) : bytes_(bytes) {}

 protected:
  void CreateServerSocket(uint16_t port) override {
    Server::CreateServerSocket(port);
    if (bytes_ > 0) this->socket_->SetReceiveBufferSize(bytes_);
  }

 private:
  int bytes_;
};

template <class Server, class... Args>
int RunOurs(int threads, Args... args) {
  Net::Server::ServerTypesModule();
  Net::Registry::LoadModule("LoadServer", [](Net::ModuleBuilder& m) {
    m.Type<PingService>("LoadServer.PingService")
        .Method("Ping", &PingService::Ping, Net::Share::RPC{Net::Share::NetCmd::SafeCall, Net::Bench::kPingHash});
  });
  TimedServer<Server> server(args...);
  server.MaxThread = threads;
  server.OnlineLimit = 1000000;
  server.OnRevdBufferHandle.Add([&server](const Net::Server::PlayerPtr& p, const Net::Share::RPCModel& m) {
    server.Send(p, m.cmd,
                Net::Array<uint8_t>::FromSpan(
                    std::span<const uint8_t>(m.buffer.data() + m.index, static_cast<size_t>(m.count))));
  });
  auto ping = std::make_shared<PingService>();
  ping->server = &server;
  server.AddRpc(ping);
  // Send-window drops are counted from their log line.
  std::atomic<int64_t> drops{0};
  Net::NDebug::LogErrorHandle().Add([&drops](std::string_view line) {
    if (line.find("发送窗口已满") != std::string_view::npos) drops.fetch_add(1);
  });
  std::atomic<int64_t> framesOut{0}, bytesOut{0};
  server.OnNetworkDataTraffic.Add([&](Net::Share::Dataflow d) {
    framesOut.store(d.sendNumber);
    bytesOut.store(d.sendCount);
  });
  // The timer thread runs the server's per-second traffic event, as the host program would start it.
  Net::ThreadManager::Init();
  Net::ThreadManager::Start();
  server.Start(0);
  std::printf("READY %u\n", static_cast<unsigned>(server.LocalPort()));
  std::fflush(stdout);
  gReportFd = ::dup(1);
  std::freopen("/dev/null", "w", stdout);
  WaitForStdinEnd([&](bool reset) {
    if (reset) {
      server.ticks.Reset();
      drops.store(0);
      return std::string();
    }
    return server.ticks.Line(server.fps.load(), " drops=" + std::to_string(drops.load()) + " frames_out=" +
                                      std::to_string(framesOut.load()) + " bytes_out=" + std::to_string(bytesOut.load()));
  });
  server.Close();
  Net::ThreadManager::Stop();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string transport = "tcp";
  int threads = 2, ioThreads = 2, udpBuffer = 0;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string k = argv[i];
    if (k == "--transport") transport = argv[i + 1];
    if (k == "--threads") threads = std::atoi(argv[i + 1]);
    if (k == "--io-threads") ioThreads = std::atoi(argv[i + 1]);
    if (k == "--udp-buffer") udpBuffer = std::atoi(argv[i + 1]);
  }
  RaiseDescriptorLimit();
  // The server logs every connection; the load test keeps its output to the ready line.
  std::freopen("/dev/null", "w", stderr);
  Net::ServerSettings::IoThreads.Set(ioThreads);
  if (transport == "tcp") return RunOurs<Net::Server::TcpServer<>>(threads);
  if (transport == "iocp") return RunOurs<Net::Server::TcpServerIocp<>>(threads);
  if (transport == "rlp") return RunOurs<SizedReceive<Net::Server::RlpServer<>>>(threads, udpBuffer);
  if (transport == "udpiocp") return RunOurs<SizedReceive<Net::Server::UdpServerIocp<>>>(threads, udpBuffer);
#ifdef BRENNICK_HAVE_ASIO
  if (transport == "asio") return Net::Bench::RunAsioPeer(threads, &WaitForStdinEnd);
#endif
#ifdef BRENNICK_HAVE_ENET
  if (transport == "enet") return Net::Bench::RunEnetPeer(&WaitForStdinEnd);
#endif
  std::fprintf(stdout, "UNSUPPORTED %s\n", transport.c_str());
  return 2;
}
