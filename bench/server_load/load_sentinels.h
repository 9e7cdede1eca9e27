#pragma once
// Conformance sentinels of the load test: a few real TcpClients beside the
// driver's connections. Each connects (and is identified), logs in with one
// raw request and calls the server's Ping by hash in a loop, one call at a
// time, while the scenarios run; its Pong, marked to run on the network
// thread, must bring every number back within the wait.
//
// Threads: Start, Run and Close from one thread; Pong on the clients'
// network threads.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bench/server_load/load_rpc.h"
#include "net/client/tcp_client.h"
#include "net/rpc/rpc_mark.h"
#include "platform/reflection/registry.h"
#include "serialize/net_cmd.h"

namespace Net::Bench {

struct PongReceiver {
  std::mutex lock;
  std::condition_variable changed;
  int32_t last = 0;
  int64_t count = 0;
  void Pong(int32_t seq) {
    std::lock_guard g(lock);
    last = seq;
    ++count;
    changed.notify_all();
  }
};

inline void RegisterSentinelTypes() {
  Net::Registry::LoadModule("LoadSentinels", [](Net::ModuleBuilder& m) {
    m.Type<PongReceiver>("LoadSentinels.PongReceiver")
        .Method("Pong", &PongReceiver::Pong, Net::Share::RPC{Net::Share::NetCmd::ThreadRpc, kPongHash});
  });
}

class Sentinels {
 public:
  int connected = 0;
  int64_t calls = 0, answered = 0, wrong = 0;

  Sentinels(uint16_t port, int count) : port_(port), count_(count) {}
  ~Sentinels() { Close(); }

  // Connects each client and sends its login request.
  void Start() {
    for (int i = 0; i < count_; ++i) {
      auto receiver = std::make_shared<PongReceiver>();
      auto client = std::make_shared<Net::Client::TcpClient>();
      client->AddRpc(receiver);
      if (!client->Connect("127.0.0.1", port_).Result() || client->UID() <= 0) continue;
      ++connected;
      client->Send(Net::Array<uint8_t>::FromVector({1}));  // the login request
      clients_.push_back({client, receiver});
    }
  }

  // Rounds of one call per client until `stop`; each answer waited for up
  // to `wait`. A call not answered in time ends the run.
  void Run(const std::atomic<bool>& stop, std::chrono::milliseconds wait) {
    int32_t seq = 0;
    while (!clients_.empty() && !stop.load()) {
      for (auto& e : clients_) {
        ++seq;
        Net::Array<Net::Object> pars(1);
        pars[0] = Net::Object::Box(seq);
        PongReceiver& r = *e.receiver;
        std::unique_lock g(r.lock);
        const int64_t before = r.count;
        e.client->Send(Net::Share::NetCmd::SafeCall, Net::Share::RpcHash(kPingHash), std::move(pars));
        ++calls;
        if (!r.changed.wait_for(g, wait, [&] { return r.count > before; })) return;
        if (r.last == seq && r.count == before + 1) {
          ++answered;
        } else {
          ++wrong;
        }
      }
    }
  }

  bool Ok() const { return connected == count_ && calls > 0 && answered == calls && wrong == 0; }

  void Close() {
    for (auto& e : clients_) e.client->Close(false, 0);
    clients_.clear();
  }

 private:
  struct Entry {
    std::shared_ptr<Net::Client::TcpClient> client;
    std::shared_ptr<PongReceiver> receiver;
  };
  uint16_t port_;
  int count_;
  std::vector<Entry> clients_;
};

}  // namespace Net::Bench
