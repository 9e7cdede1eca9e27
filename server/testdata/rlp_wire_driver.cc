#include "server/testdata/rlp_wire_driver.h"

#include <algorithm>
#include <atomic>
#include <span>
#include <thread>

#include "net/protocol/frame_codec.h"
#include "net/protocol/package_adapters.h"
#include "net/rlp/rlp_kernel.h"
#include "net/testdata/test_client.h"
#include "platform/net/poller.h"
#include "platform/net/socket.h"
#include "runtime/buffers/segment_guard.h"
#include "serialize/net_cmd.h"
#include "serialize/net_convert.h"
#include "serialize/rpc_model.h"
#include "server/udp_server.h"

namespace Net::Testing {

namespace {
using Clock = std::chrono::steady_clock;
using Net::Share::NetCmd;
constexpr auto kIdentifyRepeat = std::chrono::milliseconds(1000);
constexpr auto kIdentifyLimit = std::chrono::milliseconds(8000);
constexpr auto kSweep = std::chrono::milliseconds(20);  // resends are due at RTO scale

// Every 'D' entry is decoded, as a client decodes it.
const Net::Share::FramePeer kPeer{};
}  // namespace

struct RlpWireDriver::Client {
  enum State { Idle, Hello, Login, Ready, Done, Failed } state = Idle;
  std::shared_ptr<Net::PosixSocket> socket;
  std::unique_ptr<Net::Share::RlpKernel> kernel;
  Clock::time_point started, lastIdentify, sentAt;
  uint64_t seq = 0;
  bool inFlight = false;
  // Identify requests sent and identify replies received: each request is
  // answered in order, and the login's answer is the reply after them all.
  int asks = 0, replies = 0;
};

struct RlpWireDriver::Shard {
  const RlpWireDriver& owner;
  Net::EndPoint server;
  Net::Poller poller;
  Net::Adapter::DataAdapter adapter;
  Net::Array<uint8_t> buffer = Net::Array<uint8_t>(65536);
  std::vector<std::unique_ptr<Client>> clients;
  WireStats stats;
  std::atomic<int64_t> sent{0}, answered{0}, wrong{0};
  bool echoing = false;
  Clock::time_point nextSweep;

  Shard(const RlpWireDriver& o, Net::EndPoint to) : owner(o), server(to) {}

  // One frame of these entries as one kernel message.
  void SendFrame(Client& c, const std::vector<WireEntry>& entries) {
    c.kernel->Send(BuildFrame(entries, &adapter));
    c.kernel->Update();
  }

  void Fail(Client& c) {
    if (c.socket) {
      poller.Remove(c.socket->Handle());
      c.socket->Close();
      c.socket.reset();
    }
    if (c.state != Client::Failed) ++stats.failed;
    c.state = Client::Failed;
  }

  void SendIdentify(Client& c) {
    auto payload = Net::System::SegmentGuard::Take(16);
    payload->Write(uint32_t{0});  // no previous user id
    const auto bytes = payload->ToArray();
    SendFrame(c, {{false, NetCmd::Identify, std::vector<uint8_t>(bytes.data(), bytes.data() + bytes.Length())}});
    c.lastIdentify = Clock::now();
    ++c.asks;
  }

  void Open(Client& c, uint64_t index) {
    c.socket = std::make_shared<Net::PosixSocket>(Net::SocketKind::Udp);
    if (c.socket->Connect(server) || c.socket->SetNonBlocking(true) ||
        poller.Add(c.socket->Handle(), Net::Poller::Readable, index)) {
      Fail(c);
      return;
    }
    c.kernel = std::make_unique<Net::Share::RlpKernel>();
    c.kernel->RemotePoint(server);
    auto socket = c.socket;
    c.kernel->OnSender([this, socket](Net::Array<uint8_t> segment) {
      Net::Server::UdpTransport::SendKernelSegment(*socket, adapter, server, segment);
    });
    ++stats.opened;
    c.state = Client::Hello;
    c.started = Clock::now();
    SendIdentify(c);
  }

  void SendEcho(Client& c) {
    ++c.seq;
    if (owner.rpcHash_ != 0) {
      Net::Array<Net::Object> pars(1);
      pars[0] = Net::Object::Box(static_cast<int32_t>(c.seq));
      const auto body = Net::Serialize::NetConvert::Serialize(
          Net::Share::RPCModel(NetCmd::SafeCall, Net::Share::RpcHash(owner.rpcHash_), std::move(pars)));
      SendFrame(c, {{true, NetCmd::SafeCall, std::vector<uint8_t>(body.data(), body.data() + body.Length())}});
    } else {
      std::vector<uint8_t> payload(static_cast<size_t>(owner.payloadBytes_));
      for (int k = 0; k < 8; ++k) payload[k] = static_cast<uint8_t>(c.seq >> (8 * k));
      for (size_t k = 8; k < payload.size(); ++k) payload[k] = static_cast<uint8_t>(k);
      SendFrame(c, {{false, NetCmd::OtherCmd, std::move(payload)}});
    }
    c.inFlight = true;
    c.sentAt = Clock::now();
    ++stats.sent;
    stats.bytesOut += owner.payloadBytes_;
    sent.fetch_add(1, std::memory_order_relaxed);
  }

  bool Matches(const Client& c, const Net::Share::RPCModel& m) const {
    if (owner.rpcHash_ != 0) {
      if (m.methodHash != owner.replyHash_ || m.pars.IsNull() || m.pars.Length() != 1) return false;
      const auto seq = m.pars[0].As<int32_t>();
      return seq && *seq == static_cast<int32_t>(c.seq);
    }
    const uint8_t* payload = m.buffer.data() + m.index;
    bool match = m.count == owner.payloadBytes_;
    for (int k = 0; match && k < 8; ++k) match = payload[k] == static_cast<uint8_t>(c.seq >> (8 * k));
    for (int32_t k = 8; match && k < m.count; ++k) match = payload[k] == static_cast<uint8_t>(k);
    return match;
  }

  // One entry of a frame the kernel delivered.
  void OnEntry(Client& c, const Net::Share::RPCModel& m) {
    if (m.cmd == NetCmd::SendHeartbeat) {
      SendFrame(c, {{false, NetCmd::RevdHeartbeat, {}}});
      return;
    }
    if (m.cmd == NetCmd::Identify) {
      ++c.replies;
      if (c.state == Client::Hello) {
        c.state = Client::Login;
        ++stats.identified;
        stats.identifyMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - c.started).count());
        SendFrame(c, {{false, NetCmd::OtherCmd, {1}}});
      } else if (c.state == Client::Login && c.replies > c.asks) {
        c.state = Client::Ready;
        ++stats.loggedIn;
      }
      return;
    }
    if (c.state != Client::Ready || !c.inFlight) return;
    // Raw echoes come back as raw messages, calls as 'D' entries.
    if (owner.rpcHash_ == 0 ? m.cmd != NetCmd::OtherCmd || m.kernel : !m.kernel) return;
    c.inFlight = false;
    if (Matches(c, m)) {
      ++stats.answered;
      answered.fetch_add(1, std::memory_order_relaxed);
      stats.rttUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - c.sentAt).count());
    } else {
      ++stats.wrong;
      wrong.fetch_add(1, std::memory_order_relaxed);
    }
    if (echoing) SendEcho(c);
  }

  // One datagram: its command-15 entries feed the kernel; each message the
  // kernel delivers is read as a frame.
  void OnDatagram(Client& c, int32_t count) {
    auto datagram = Net::System::UnpooledSegment(buffer, 0, count);
    Net::Share::FrameCodec::ReadDatagram(*datagram, adapter, kPeer, {}, [&](Net::Share::RPCModel& m, auto&) {
      if (m.cmd != NetCmd::ReliableTransport || m.kernel) return;
      c.kernel->Input(m.buffer, m.index, m.count);
      for (;;) {
        Net::System::SegmentGuard message;
        if (c.kernel->Receive(message) <= 0 || !message) break;
        message->Position(message->Offset());
        Net::Share::FrameCodec::ReadDatagram(*message, adapter, kPeer, {},
                                             [&](Net::Share::RPCModel& e, auto&) { OnEntry(c, e); });
        if (c.state == Client::Failed) return;
      }
      // An acknowledgement opens room for the next waiting message.
      c.kernel->Update();
    });
  }

  void OnReadable(Client& c) {
    for (;;) {
      if (!c.socket) return;
      const Net::IoResult r = c.socket->Receive(std::span<uint8_t>(buffer.data(), static_cast<size_t>(buffer.Length())));
      if (r.wouldBlock) return;
      if (!r.Ok()) {
        Fail(c);
        return;
      }
      if (r.count > 0 && !r.truncated) OnDatagram(c, static_cast<int32_t>(r.count));
    }
  }

  // Readiness, then every few milliseconds the kernels' resends.
  void Pump(int timeoutMs) {
    poller.Wait(timeoutMs, [&](uint64_t index, uint32_t) {
      if (index < clients.size()) OnReadable(*clients[index]);
    });
    const auto now = Clock::now();
    if (now < nextSweep) return;
    nextSweep = now + kSweep;
    for (auto& c : clients)
      if (c->kernel && c->socket && (c->kernel->SenderDictCount() > 0 || c->kernel->SendQueueCount() > 0))
        c->kernel->Update();
  }

  void Ramp(size_t base, Clock::time_point until, int inFlight) {
    while (Clock::now() < until) {
      int asking = 0, pending = 0;
      const auto now = Clock::now();
      for (size_t i = base; i < clients.size(); ++i) {
        Client& c = *clients[i];
        if (c.state == Client::Hello && now - c.started >= kIdentifyLimit) Fail(c);
        if (c.state == Client::Hello && now - c.lastIdentify >= kIdentifyRepeat) SendIdentify(c);
        asking += c.state == Client::Hello || c.state == Client::Login;
        pending += c.state != Client::Ready && c.state != Client::Failed;
      }
      if (pending == 0) break;
      for (size_t i = base; i < clients.size() && asking < inFlight; ++i) {
        if (clients[i]->state == Client::Idle) {
          Open(*clients[i], i);
          ++asking;
        }
      }
      Pump(1);
    }
  }

  bool Owed() const {
    for (const auto& c : clients)
      if (c->state == Client::Ready && c->inFlight) return true;
    return false;
  }

  void Echo(Clock::time_point stop, Clock::time_point drainUntil) {
    echoing = true;
    for (auto& c : clients)
      if (c->state == Client::Ready && !c->inFlight) SendEcho(*c);
    while (Clock::now() < stop) Pump(1);
    echoing = false;
    while (Owed() && Clock::now() < drainUntil) Pump(1);
  }
};

RlpWireDriver::RlpWireDriver(uint16_t port, int payloadBytes, int threads)
    : port_(port), payloadBytes_(std::max(payloadBytes, 8)) {
  const Net::EndPoint server = Net::EndPoint::Resolve("127.0.0.1", port_);
  for (int i = 0; i < std::max(threads, 1); ++i) shards_.push_back(std::make_unique<Shard>(*this, server));
}

RlpWireDriver::~RlpWireDriver() { CloseAll(); }

int RlpWireDriver::Live() const noexcept {
  int n = 0;
  for (const auto& s : shards_)
    for (const auto& c : s->clients) n += c->state == Client::Ready;
  return n;
}

int64_t RlpWireDriver::Retransmissions() const noexcept {
  int64_t n = 0;
  for (const auto& s : shards_)
    for (const auto& c : s->clients)
      if (c->kernel) n += c->kernel->Retransmissions();
  return n;
}

void RlpWireDriver::Gather() {
  WireStats all;
  for (const auto& s : shards_) {
    const WireStats& t = s->stats;
    all.opened += t.opened;
    all.identified += t.identified;
    all.loggedIn += t.loggedIn;
    all.failed += t.failed;
    all.sent += t.sent;
    all.answered += t.answered;
    all.wrong += t.wrong;
    all.bytesOut += t.bytesOut;
    all.identifyMs.insert(all.identifyMs.end(), t.identifyMs.begin(), t.identifyMs.end());
    all.rttUs.insert(all.rttUs.end(), t.rttUs.begin(), t.rttUs.end());
  }
  stats_ = std::move(all);
}

bool RlpWireDriver::Ramp(int count, std::chrono::milliseconds deadline, int inFlight) {
  const auto until = Clock::now() + deadline;
  std::vector<size_t> bases;
  for (size_t k = 0; k < shards_.size(); ++k) {
    auto& clients = shards_[k]->clients;
    bases.push_back(clients.size());
    // The clients go round the shards.
    const int mine = count / static_cast<int>(shards_.size()) + (static_cast<int>(k) < count % static_cast<int>(shards_.size()));
    for (int i = 0; i < mine; ++i) clients.push_back(std::make_unique<Client>());
  }
  {
    std::vector<std::jthread> threads;
    for (size_t k = 0; k < shards_.size(); ++k)
      threads.emplace_back([this, k, &bases, until, inFlight] { shards_[k]->Ramp(bases[k], until, inFlight); });
  }
  Gather();
  bool all = true;
  for (size_t k = 0; k < shards_.size(); ++k)
    for (size_t i = bases[k]; i < shards_[k]->clients.size(); ++i)
      all = all && shards_[k]->clients[i]->state == Client::Ready;
  return all;
}

bool RlpWireDriver::Echo(std::chrono::milliseconds duration, std::chrono::milliseconds drain,
                         const std::function<void(const WireStats&)>& onSecond) {
  const auto start = Clock::now();
  const auto stop = start + duration;
  const auto drainUntil = stop + drain;
  {
    std::vector<std::jthread> threads;
    for (auto& s : shards_) threads.emplace_back([&s, stop, drainUntil] { s->Echo(stop, drainUntil); });
    // The per-second report reads the shards' counters while they run.
    for (auto next = start + std::chrono::seconds(1); next <= stop; next += std::chrono::seconds(1)) {
      std::this_thread::sleep_until(next);
      WireStats now;
      for (const auto& s : shards_) {
        now.sent += s->sent.load(std::memory_order_relaxed);
        now.answered += s->answered.load(std::memory_order_relaxed);
        now.wrong += s->wrong.load(std::memory_order_relaxed);
      }
      if (onSecond) onSecond(now);
    }
  }
  Gather();
  bool owed = false;
  for (const auto& s : shards_) owed = owed || s->Owed();
  return !owed && stats_.wrong == 0 && stats_.answered == stats_.sent;
}

void RlpWireDriver::ResetTraffic() {
  for (auto& s : shards_) {
    s->stats.sent = s->stats.answered = s->stats.wrong = s->stats.bytesOut = 0;
    s->stats.rttUs.clear();
    s->sent = s->answered = s->wrong = 0;
  }
  Gather();
}

void RlpWireDriver::CloseAll() {
  for (auto& s : shards_) {
    for (auto& c : s->clients) {
      if (c->socket) {
        s->poller.Remove(c->socket->Handle());
        c->socket->Close();
        c->socket.reset();
      }
      if (c->kernel) c->kernel->OnSender({});
      if (c->state != Client::Failed) c->state = Client::Done;
    }
  }
}

}  // namespace Net::Testing
