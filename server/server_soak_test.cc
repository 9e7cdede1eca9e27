// ctest-labels: soak
// A soak of the stream server and its clients in one process: wire-driver
// connections echoing, real TcpClients and UdpClients (against an
// RlpServer) that echo and reconnect, and hostile traffic (silent sockets,
// junk, oversize frames). It fails on a crash, a leak (the AddressSanitizer
// build that alone defines it), a lost echo, or a silent socket the server
// left open past its hello deadline. BRENNICK_SOAK_SECONDS sets its length
// (default 20, at least 12).
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <span>
#include <thread>
#include <vector>

#include "net/client/tcp_client.h"
#include "net/client/udp_client.h"
#include "server/server_settings.h"
#include "server/tcp_server_iocp.h"
#include "server/testdata/stream_peer.h"
#include "server/testdata/wire_driver.h"
#include "server/udp_server.h"

namespace Net::Server {
namespace {

using namespace std::chrono_literals;

template <class S>
void Echo(S& server) {
  server.OnRevdBufferHandle.Add([&server](const PlayerPtr& p, const Net::Share::RPCModel& m) {
    server.Send(p, m.cmd,
                Net::Array<uint8_t>::FromSpan(
                    std::span<const uint8_t>(m.buffer.data() + m.index, static_cast<size_t>(m.count))));
  });
}

TEST(ServerSoak, ClientsHostileTrafficAndReconnectsForABoundedTime) {
  const char* env = std::getenv("BRENNICK_SOAK_SECONDS");
  const int seconds = std::max(12, env ? std::atoi(env) : 20);
  rlimit r{};
  ::getrlimit(RLIMIT_NOFILE, &r);
  if (r.rlim_cur < r.rlim_max) {
    r.rlim_cur = r.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &r);
  }
  int drivers = 900;
  const long room = (static_cast<long>(r.rlim_cur) - 300) / 2;
  if (drivers > room) {
    std::printf("descriptor limit %ld: driver connections scaled down from %d to %ld\n",
                static_cast<long>(r.rlim_cur), drivers, room);
    drivers = static_cast<int>(room);
  }
  ServerSettings::IoThreads.Set(2);
  TcpServerIocp<> tcp;
  tcp.MaxThread = 2;
  Echo(tcp);
  tcp.Start(0);
  RlpServer<> udp;
  udp.MaxThread = 2;
  Echo(udp);
  udp.Start(0);

  // Hostile: silent sockets, junk after a hello, frames past PackageSize.
  std::vector<std::unique_ptr<Net::Testing::StreamPeer>> silent, hostile;
  for (int i = 0; i < 40; ++i) silent.push_back(std::make_unique<Net::Testing::StreamPeer>(tcp.LocalPort()));
  const auto silentSince = std::chrono::steady_clock::now();
  for (int i = 0; i < 40; ++i) {
    auto p = std::make_unique<Net::Testing::StreamPeer>(tcp.LocalPort());
    p->SendHello(0);
    std::vector<uint8_t> junk(512 + i * 37);
    for (size_t k = 0; k < junk.size(); ++k) junk[k] = static_cast<uint8_t>(k * 131 + i);
    if (i % 2 == 0) {
      junk[0] = 0xFF, junk[1] = 0xFF, junk[2] = 0xFF, junk[3] = 0x7F;  // L past PackageSize
    }
    p->SendRaw(junk);
    hostile.push_back(std::move(p));
  }

  // Real clients echo and reconnect on their own threads.
  std::atomic<bool> stop{false};
  std::atomic<int64_t> clientSent{0}, clientEchoed{0};
  std::vector<std::thread> real;
  for (int i = 0; i < 6; ++i)
    real.emplace_back([&, i] {
      std::shared_ptr<Net::Client::ClientBase> c;
      if (i % 2 == 0)
        c = std::make_shared<Net::Client::TcpClient>();
      else
        c = std::make_shared<Net::Client::UdpClient>();
      std::atomic<int64_t> mine{0};
      c->OnReceiveDataHandle().Add([&](const Net::Share::RPCModel&) {
        mine.fetch_add(1);
        clientEchoed.fetch_add(1);
      });
      const uint16_t port = i % 2 == 0 ? tcp.LocalPort() : udp.LocalPort();
      for (int round = 0; !stop.load() && round < 1000; ++round) {
        if (!c->Connect("127.0.0.1", port).Result()) continue;
        c->Send(Net::Array<uint8_t>::FromVector({0}));  // the login request
        const int64_t base = mine.load();
        for (int k = 0; k < 50; ++k) {
          c->Send(Net::Array<uint8_t>::FromVector({static_cast<uint8_t>(k), 1, 2, 3}));
          clientSent.fetch_add(1);
        }
        const auto until = std::chrono::steady_clock::now() + 20s;
        while (mine.load() < base + 50 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
        c->Close(false, 0);
      }
    });

  Net::Testing::WireDriver driver(tcp.LocalPort());
  ASSERT_TRUE(driver.Ramp(drivers, 60s));
  const auto elapsed = std::chrono::steady_clock::now() - silentSince;
  const auto echoFor = std::chrono::seconds(seconds) - std::chrono::duration_cast<std::chrono::seconds>(elapsed);
  EXPECT_TRUE(driver.Echo(std::max<std::chrono::milliseconds>(echoFor, 11s), 20s));
  const auto& st = driver.Stats();
  std::printf("soak: %d driver connections, %lld echoes answered of %lld, %lld failed\n", drivers,
              static_cast<long long>(st.answered), static_cast<long long>(st.sent), static_cast<long long>(st.failed));
  stop.store(true);
  for (auto& t : real) t.join();
  EXPECT_EQ(clientEchoed.load(), clientSent.load());

  // Every silent socket was closed by the server at its hello deadline.
  int open = 0;
  for (auto& s : silent) open += !s->WaitEnd({}, 1);
  EXPECT_EQ(open, 0);
  driver.CloseAll();
  tcp.Close();
  udp.Close();
}

}  // namespace
}  // namespace Net::Server
