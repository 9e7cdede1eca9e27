#include "server/testdata/wire_driver.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <span>

#include "net/protocol/frame_codec.h"
#include "net/testdata/test_client.h"
#include "serialize/net_cmd.h"
#include "serialize/net_convert.h"
#include "serialize/rpc_model.h"

namespace Net::Testing {

namespace {
using Clock = std::chrono::steady_clock;
constexpr int kRetries = 20;
}  // namespace

struct WireDriver::Conn {
  uint64_t index = 0;  // the poller's owner value
  int fd = -1;
  enum State { Idle, Connecting, Hello, Login, Ready, Done, Failed } state = Idle;
  int retries = 0;
  Clock::time_point started;
  Clock::time_point sentAt;
  uint64_t seq = 0;
  bool inFlight = false;
  std::vector<uint8_t> in;
  std::vector<uint8_t> out;
  size_t outHead = 0;
};

WireDriver::WireDriver(uint16_t port, int payloadBytes) : port_(port), payloadBytes_(std::max(payloadBytes, 8)) {}

WireDriver::~WireDriver() { CloseAll(); }

int WireDriver::Live() const noexcept {
  int n = 0;
  for (const auto& c : conns_) n += c->state == Conn::Ready;
  return n;
}

int ConnectLoopback(uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 && errno != EINPROGRESS) {
    ::close(fd);
    return -2;
  }
  return fd;
}

void WireDriver::Connect(Conn& c) {
  c.fd = ConnectLoopback(port_);
  if (c.fd == -1) {
    Fail(c);
    return;
  }
  c.started = Clock::now();
  c.state = Conn::Connecting;
  if (c.fd < 0) {
    c.fd = -1;
    if (++c.retries > kRetries) {
      Fail(c);
      return;
    }
    ++stats_.refused;
    c.state = Conn::Idle;
    return;
  }
  poller_.Add(c.fd, Net::Poller::Readable | Net::Poller::Writable, c.index);
}

void WireDriver::Fail(Conn& c) {
  if (c.fd >= 0) {
    poller_.Remove(c.fd);
    ::close(c.fd);
    c.fd = -1;
  }
  if (c.state != Conn::Failed) ++stats_.failed;
  c.state = Conn::Failed;
}

void WireDriver::OnFrame(Conn& c, const uint8_t* body, size_t size) {
  // Entries: kind, cmd, compact length, payload.
  size_t pos = 0;
  while (pos + 3 <= size) {
    const uint8_t kind = body[pos];
    const uint8_t cmd = body[pos + 1];
    const size_t n = body[pos + 2];
    pos += 3;
    if (pos + n > size) return;
    uint64_t len = 0;
    for (size_t i = 0; i < n; ++i) len |= uint64_t{body[pos + i]} << (8 * (i % 4));
    pos += n;
    if (pos + len > size) return;
    const uint8_t* payload = body + pos;
    pos += len;
    if (cmd == Net::Share::NetCmd::Identify) {
      if (c.state == Conn::Hello) {
        c.state = Conn::Login;
        ++stats_.identified;
        stats_.identifyMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - c.started).count());
        const auto frame = BuildFrame({{false, Net::Share::NetCmd::OtherCmd, {1}}});
        c.out.insert(c.out.end(), frame.data(), frame.data() + frame.Length());
      } else if (c.state == Conn::Login) {
        c.state = Conn::Ready;
        ++stats_.loggedIn;
      }
      continue;
    }
    if (c.state != Conn::Ready || !c.inFlight) continue;
    // Raw echoes come back as raw messages, calls as 'D' entries.
    if (rpcHash_ == 0 ? cmd != Net::Share::NetCmd::OtherCmd : kind != Net::Share::EntryKindRpc) continue;
    const bool match = MatchesReply(c, payload, len);
    c.inFlight = false;
    if (match) {
      ++stats_.answered;
      stats_.rttUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - c.sentAt).count());
    } else {
      ++stats_.wrong;
    }
    if (echoing_) SendEcho(c);
  }
}

bool WireDriver::MatchesReply(const Conn& c, const uint8_t* payload, uint64_t len) const {
  if (rpcHash_ != 0) {
    const auto bytes = Net::Array<uint8_t>::FromSpan(std::span<const uint8_t>(payload, static_cast<size_t>(len)));
    const auto data = Net::Serialize::NetConvert::Deserialize(bytes, 0, static_cast<int32_t>(len));
    if (data.error || data.hash != replyHash_ || data.pars.IsNull() || data.pars.Length() != 1) return false;
    const auto seq = data.pars[0].As<int32_t>();
    return seq && *seq == static_cast<int32_t>(c.seq);
  }
  bool match = len == static_cast<uint64_t>(payloadBytes_);
  for (int k = 0; match && k < 8; ++k) match = payload[k] == static_cast<uint8_t>(c.seq >> (8 * k));
  for (size_t k = 8; match && k < len; ++k) match = payload[k] == static_cast<uint8_t>(k);
  return match;
}

void WireDriver::ResetTraffic() {
  stats_.sent = stats_.answered = stats_.wrong = stats_.bytesOut = 0;
  stats_.rttUs.clear();
}

void WireDriver::SendEcho(Conn& c) {
  ++c.seq;
  Net::Array<uint8_t> frame;
  if (rpcHash_ != 0) {
    Net::Array<Net::Object> pars(1);
    pars[0] = Net::Object::Box(static_cast<int32_t>(c.seq));
    const auto body = Net::Serialize::NetConvert::Serialize(
        Net::Share::RPCModel(Net::Share::NetCmd::SafeCall, Net::Share::RpcHash(rpcHash_), std::move(pars)));
    frame = BuildFrame({{true, Net::Share::NetCmd::SafeCall, std::vector<uint8_t>(body.data(), body.data() + body.Length())}});
  } else {
    std::vector<uint8_t> payload(static_cast<size_t>(payloadBytes_));
    for (int k = 0; k < 8; ++k) payload[k] = static_cast<uint8_t>(c.seq >> (8 * k));
    for (size_t k = 8; k < payload.size(); ++k) payload[k] = static_cast<uint8_t>(k);
    frame = BuildFrame({{false, Net::Share::NetCmd::OtherCmd, std::move(payload)}});
  }
  c.out.insert(c.out.end(), frame.data(), frame.data() + frame.Length());
  c.inFlight = true;
  c.sentAt = Clock::now();
  ++stats_.sent;
  stats_.bytesOut += payloadBytes_;
  // Written by the next readiness report (the socket is watched for writing).
  poller_.Modify(c.fd, Net::Poller::Readable | Net::Poller::Writable, c.index);
}

void WireDriver::OnReady(Conn& c, uint32_t events) {
  if (c.state == Conn::Connecting && (events & Net::Poller::Writable)) {
    int err = 0;
    socklen_t len = sizeof err;
    ::getsockopt(c.fd, SOL_SOCKET, SO_ERROR, &err, &len);
    if (err != 0) {
      poller_.Remove(c.fd);
      ::close(c.fd);
      c.fd = -1;
      ++stats_.refused;
      c.state = ++c.retries > kRetries ? Conn::Failed : Conn::Idle;
      if (c.state == Conn::Failed) ++stats_.failed;
      return;
    }
    ++stats_.opened;
    c.state = Conn::Hello;
    c.out.push_back(0);  // the hello: no previous user id
  }
  if (c.fd < 0) return;
  if (events & Net::Poller::Readable) {
    uint8_t buf[65536];
    for (;;) {
      const ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
      if (n > 0) {
        c.in.insert(c.in.end(), buf, buf + n);
        continue;
      }
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      Fail(c);
      return;
    }
    size_t pos = 0;
    while (c.in.size() - pos >= 5) {
      const uint8_t* p = c.in.data() + pos;
      const uint32_t l = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
      if (c.in.size() - pos < 5 + size_t{l}) break;
      OnFrame(c, p + 5, l);
      pos += 5 + size_t{l};
    }
    c.in.erase(c.in.begin(), c.in.begin() + static_cast<std::ptrdiff_t>(pos));
  }
  while (c.outHead < c.out.size()) {
    const ssize_t n = ::send(c.fd, c.out.data() + c.outHead, c.out.size() - c.outHead, MSG_NOSIGNAL);
    if (n > 0) {
      c.outHead += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    Fail(c);
    return;
  }
  if (c.outHead == c.out.size()) {
    c.out.clear();
    c.outHead = 0;
    poller_.Modify(c.fd, Net::Poller::Readable, c.index);
  }
}

void WireDriver::Pump(int timeoutMs) {
  poller_.Wait(timeoutMs, [&](uint64_t owner, uint32_t events) {
    if (owner < conns_.size()) OnReady(*conns_[owner], events);
  });
}

bool WireDriver::Ramp(int count, std::chrono::milliseconds deadline, int inFlight) {
  const size_t base = conns_.size();
  conns_.reserve(base + static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    conns_.push_back(std::make_unique<Conn>());
    conns_.back()->index = conns_.size() - 1;
  }
  const auto until = Clock::now() + deadline;
  while (Clock::now() < until) {
    int connecting = 0, pending = 0;
    for (size_t i = base; i < conns_.size(); ++i) {
      auto s = conns_[i]->state;
      connecting += s == Conn::Connecting || s == Conn::Hello || s == Conn::Login;
      pending += s != Conn::Ready && s != Conn::Failed;
    }
    if (pending == 0) break;
    for (size_t i = base; i < conns_.size() && connecting < inFlight; ++i) {
      if (conns_[i]->state == Conn::Idle) {
        Connect(*conns_[i]);
        ++connecting;
      }
    }
    Pump(1);
  }
  bool all = true;
  for (size_t i = base; i < conns_.size(); ++i) all = all && conns_[i]->state == Conn::Ready;
  return all;
}

bool WireDriver::Echo(std::chrono::milliseconds duration, std::chrono::milliseconds drain,
                      const std::function<void(const WireStats&)>& onSecond) {
  echoing_ = true;
  for (auto& c : conns_)
    if (c->state == Conn::Ready && !c->inFlight) SendEcho(*c);
  const auto start = Clock::now();
  auto nextSecond = start + std::chrono::seconds(1);
  while (Clock::now() - start < duration) {
    Pump(1);
    if (Clock::now() >= nextSecond) {
      nextSecond += std::chrono::seconds(1);
      if (onSecond) onSecond(stats_);
    }
  }
  echoing_ = false;
  const auto until = Clock::now() + drain;
  auto owed = [&] {
    for (auto& c : conns_)
      if (c->state == Conn::Ready && c->inFlight) return true;
    return false;
  };
  while (owed() && Clock::now() < until) Pump(1);
  return !owed() && stats_.wrong == 0 && stats_.answered == stats_.sent;
}

void WireDriver::CloseAll() {
  for (auto& c : conns_) {
    if (c->fd >= 0) {
      poller_.Remove(c->fd);
      ::close(c->fd);
      c->fd = -1;
    }
    if (c->state != Conn::Failed) c->state = Conn::Done;
  }
}

double Percentile(std::vector<double> values, double q) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t i = std::min(values.size() - 1, static_cast<size_t>(q * static_cast<double>(values.size() - 1) + 0.5));
  return values[i];
}

}  // namespace Net::Testing
