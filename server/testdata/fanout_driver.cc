/*
 * Drives a fan-out load over loopback TCP and judges what came back. Run deals the connections out
 * to workers, and each worker's thread takes its own through Ramp, Send and Drain, with a barrier
 * after the first two so that all threads share one start time and one final send total. Received
 * bytes go from OnReady through Frames and Entries to the tally, and for client 0 also to the full
 * decode. Tallies and stats belong to one thread until Run has joined the pool; only the live
 * totals and Run's phase values are atomics shared during the run. Conclude then merges the
 * tallies and compares them with client 0's.
 */
#include "server/testdata/fanout_driver.h"

#include "server/testdata/wire_driver.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <barrier>
#include <cerrno>
#include <cstring>
#include <memory>
#include <thread>

#include "net/testdata/test_client.h"
#include "platform/net/poller.h"
#include "runtime/buffers/segment_guard.h"
#include "serialize/net_cmd.h"
#include "serialize/net_convert_fast2.h"
#include "serialize/operation.h"

namespace Net::Testing {

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRetries = 20;
constexpr size_t kStampBytes = 16;   // client, sequence number, send time
constexpr size_t kBufferBytes = 27;  // the stamp and a fixed pattern: s = 32
// A frame announcing a longer body than this fails its connection in Frames, which limits how far
// the receive buffer can grow.
constexpr uint32_t kMaxFrame = 64u << 20;

uint32_t Le32(const uint8_t* p) noexcept {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

std::vector<uint8_t> Bytes(const std::shared_ptr<Net::System::Segment>& s) {
  Net::System::SegmentGuard g(s);
  const auto a = g->ToArray(false, false);
  return std::vector<uint8_t>(a.data(), a.data() + a.Length());
}

}  // namespace

// The bytes 02 2C 01 read as 300 and move pos on by three; a count byte of 0 reads as zero. On
// false, pos may already be past the count byte and value is unchanged, so callers give up on the
// payload.
bool ReadCompact(const uint8_t* p, size_t size, size_t& pos, uint64_t& value) noexcept {
  if (pos >= size) return false;
  const size_t n = p[pos++];
  // Testing n > 8 first keeps the shifts below 64 bits.
  if (n > 8 || pos + n > size) return false;
  value = 0;
  for (size_t i = 0; i < n; ++i) value |= uint64_t{p[pos + i]} << (8 * i);
  pos += n;
  return true;
}

void WatchSeconds(const std::atomic<int>& finished, int threads, const std::atomic<int64_t>& started,
                  const FanoutLive& live, const std::function<void(const FanoutLive&)>& onSecond) {
  auto next = Clock::now() + std::chrono::seconds(1);
  while (finished.load() < threads) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (started.load() != 0 && Clock::now() >= next) {
      next += std::chrono::seconds(1);
      if (onSecond) onSecond(live);
    }
  }
}

void Conclude(FanoutStats& st, const std::vector<const BatchTally*>& tallies, BatchCheck& check) {
  for (const BatchTally* t : tallies) {
    // Added on top of the malformed frames and entries the workers have already put in st. st.sent
    // must also be final before this call, since Judge compares against it.
    st.operations += t->operations;
    st.batches += t->batches;
    st.malformed += t->malformed;
  }
  // The reference is client 0, the first tally.
  st.verdict = Judge(tallies, 0, st.sent);
  st.refOperations = check.operations;
  st.refErrors = check.errors;
  // Takes the samples out of check, so its latency list must not be read afterwards.
  st.latencyUs = std::move(check.latencyUs);
}

// ---- the operation ----

FanoutOperation::FanoutOperation() {
  std::vector<uint8_t> buffer(kBufferBytes);
  // Bytes 16 to 26 hold their own index, which Decode checks again. The filled buffer also serves
  // as a search key: finding it in the encoded list gives the stamp's offset without knowing the
  // codec's layout.
  for (size_t k = 0; k < kBufferBytes; ++k) buffer[k] = k < kStampBytes ? 0xEE : static_cast<uint8_t>(k);
  const Net::Share::Operation op(kFanoutCmd, Net::Array<uint8_t>::FromVector(buffer));
  list = Bytes(Net::Serialize::NetConvertFast2::SerializeObject(
      Net::Share::OperationList(0, Net::Array<Net::Share::Operation>{op})));
  // Body() takes this many bytes from the end of the list, so it relies on the operation being the
  // last thing encoded there.
  operationSize = Bytes(Net::Serialize::NetConvertFast2::SerializeObject(op)).size();
  const auto at = std::search(list.begin(), list.end(), buffer.begin(), buffer.end());
  stampAt = static_cast<size_t>(at - list.begin());
}

// Little-endian: client at 0, sequence number at 4, time at 8. Client 300 becomes 2C 01 00 00.
// Decode reads the same offsets, so both must change together.
void FanoutOperation::Stamp(uint8_t* stamp, uint32_t client, uint32_t seq, int64_t sentUs) noexcept {
  for (int k = 0; k < 4; ++k) stamp[k] = static_cast<uint8_t>(client >> (8 * k));
  for (int k = 0; k < 4; ++k) stamp[4 + k] = static_cast<uint8_t>(seq >> (8 * k));
  for (int k = 0; k < 8; ++k) stamp[8 + k] = static_cast<uint8_t>(static_cast<uint64_t>(sentUs) >> (8 * k));
}

int64_t FanoutOperation::NowUs() noexcept {
  return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
}

// ---- counting ----

bool BatchTally::Add(const uint8_t* payload, size_t size) {
  size_t pos = 0;
  uint64_t frame = 0, count = 0;
  if (size < 1) {
    ++malformed;
    return false;
  }
  // Bit 0 says a frame number follows, bit 1 an operation count; an absent field stays zero. The
  // head 03 01 05 01 03 is frame 5 with 3 operations.
  const uint8_t bits = payload[pos++];
  if (((bits & 1) && !ReadCompact(payload, size, pos, frame)) || ((bits & 2) && !ReadCompact(payload, size, pos, count)) ||
      count > size) {
    ++malformed;
    return false;
  }
  if (!any) {
    any = true;
    first = static_cast<uint32_t>(frame);
  }
  // Slots count from the first frame seen: after first = 100, frame 103 is slot 3. A frame before
  // the first, or more than 1 << 20 after it, is malformed, which bounds the resize below.
  const int64_t slot = static_cast<int64_t>(frame) - first;
  if (slot < 0 || slot > (1 << 20)) {
    ++malformed;
    return false;
  }
  if (counts.size() <= static_cast<size_t>(slot)) counts.resize(static_cast<size_t>(slot) + 1, 0);
  // Adds rather than assigns, so several payloads with the same frame number sum into one slot.
  // Slots skipped by the resize stay 0, which Judge reads as missing frames.
  counts[static_cast<size_t>(slot)] += static_cast<uint32_t>(count);
  operations += static_cast<int64_t>(count);
  ++batches;
  return true;
}

void BatchCheck::Decode(const uint8_t* payload, size_t size, int64_t nowUs) {
  Net::Share::OperationList list;
  // An exception leaving a worker thread would end the process, so a batch that fails to decode
  // counts as one error instead.
  try {
    list = Net::Serialize::NetConvertFast2::DeserializeObject<Net::Share::OperationList>(
        Net::System::UnpooledSegment(Net::Array<uint8_t>::FromSpan(std::span<const uint8_t>(payload, size)), 0,
                                     static_cast<int32_t>(size)),
        true);
  } catch (...) {
    ++errors;
    return;
  }
  if (list.operations.IsNull()) {
    ++errors;
    return;
  }
  for (int32_t i = 0; i < list.operations.Length(); ++i) {
    const auto& op = list.operations[i];
    ++operations;
    const auto& b = op.buffer;
    bool good = op.cmd == FanoutOperation::kFanoutCmd && !b.IsNull() && b.Length() == static_cast<int32_t>(kBufferBytes);
    // The test on good comes first, so bytes are read only once the buffer is known to be present
    // and of full length.
    for (size_t k = kStampBytes; good && k < kBufferBytes; ++k) good = b[static_cast<int32_t>(k)] == static_cast<uint8_t>(k);
    if (!good) {
      ++errors;
      continue;
    }
    const uint32_t client = Le32(b.data()), seq = Le32(b.data() + 4);
    uint64_t sent = 0;
    for (int k = 0; k < 8; ++k) sent |= uint64_t{b[8 + k]} << (8 * k);
    // Sequence numbers start at 1, against an initial 0. A rejected one does not advance lastSeq:
    // after 4, receiving 6 is an error, and so is 7, until 5 arrives. Duplicates are errors too.
    if (client >= lastSeq.size() || seq != lastSeq[client] + 1) {
      ++errors;
      continue;
    }
    lastSeq[client] = seq;
    latencyUs.push_back(static_cast<double>(nowUs - static_cast<int64_t>(sent)));
  }
}

FanoutVerdict Judge(const std::vector<const BatchTally*>& tallies, size_t ref, int64_t sent) {
  FanoutVerdict v;
  if (ref >= tallies.size()) return v;
  const BatchTally& r = *tallies[ref];
  // The reference's own frames follow one another.
  for (const uint32_t c : r.counts) v.missingFrames += c == 0;
  for (const BatchTally* t : tallies) {
    bool ok = t->operations == sent && t->malformed == 0;
    if (t->operations < sent) ++v.shortClients;
    // The reference's frames, each with the reference's count.
    const int64_t shift = t->any && r.any ? static_cast<int64_t>(t->first) - r.first : 0;
    for (size_t i = 0; i < r.counts.size(); ++i) {
      // Turns the reference's slot into this client's. With first frames 100 and 102 the shift is
      // 2, so reference slot 0 gives -2, a missing frame, and slot 2 gives 0.
      const int64_t j = static_cast<int64_t>(i) - shift;
      const uint32_t c = j >= 0 && static_cast<size_t>(j) < t->counts.size() ? t->counts[static_cast<size_t>(j)] : 0;
      if (r.counts[i] != 0 && c == 0) {
        ++v.missingFrames;
        ok = false;
      } else if (c != r.counts[i]) {
        ++v.wrongCounts;
        ok = false;
      }
    }
    // Extra frames at the end or a different first frame cost the client its completeness, even if
    // its total matches.
    if (t->counts.size() > r.counts.size() || !t->any || shift != 0) ok = false;
    v.complete += ok;
  }
  return v;
}

// ---- the driver ----

namespace {

// States advance from Idle to Ready in order; Retry goes back to Idle, and Failed is final. The
// size of in is its capacity, with only the first have bytes valid; out before outHead has already
// been sent.
struct Conn {
  int fd = -1;
  enum State { Idle, Connecting, Hello, Login, Ready, Failed } state = Idle;
  int retries = 0;
  uint32_t client = 0, seq = 0;
  Clock::time_point nextSend;
  std::vector<uint8_t> in;
  size_t have = 0;
  std::vector<uint8_t> out;
  size_t outHead = 0;
  BatchTally tally;
};

// The poller identifies a connection by its index in conns, so conns must not be reordered once
// connecting has begun.
class Worker {
 public:
  Worker(uint16_t port, const FanoutOperation& op, FanoutLive& live, BatchCheck* check)
      : port_(port), live_(live), check_(check) {
    // The frame is built once and only its copies are stamped. stampAt_ is the list's offset in
    // the frame plus the stamp's offset in the list.
    const auto frame = BuildFrame({{false, Net::Share::NetCmd::OperationSync, op.list}});
    frame_.assign(frame.data(), frame.data() + frame.Length());
    const auto at = std::search(frame_.begin(), frame_.end(), op.list.begin(), op.list.end());
    stampAt_ = static_cast<size_t>(at - frame_.begin()) + op.stampAt;
  }
  ~Worker() { CloseAll(); }

  std::vector<Conn> conns;
  FanoutStats stats;

  void Ramp(Clock::time_point until) {
    while (Clock::now() < until) {
      int busy = 0, pending = 0;
      for (auto& c : conns) {
        busy += c.state == Conn::Connecting || c.state == Conn::Hello || c.state == Conn::Login;
        pending += c.state != Conn::Ready && c.state != Conn::Failed;
      }
      if (pending == 0) break;
      // Keeps at most 64 handshakes in progress per worker; further idle connections wait for a
      // later pass.
      for (size_t i = 0; i < conns.size() && busy < 64; ++i) {
        if (conns[i].state == Conn::Idle) {
          Connect(i);
          ++busy;
        }
      }
      Pump(1);
    }
    for (auto& c : conns) {
      // Whatever has not logged in by the deadline is given up, so Send and Drain skip it.
      if (c.state != Conn::Ready) Fail(c);
      stats.loggedIn += c.state == Conn::Ready;
    }
  }

  void Send(Clock::time_point start, Clock::time_point until, Clock::duration period, int clients) {
    // Spreads the first sends over one period: at 25 Hz with four clients they fall 0, 10, 20 and
    // 30 ms after start.
    for (auto& c : conns) c.nextSend = start + period * c.client / std::max(clients, 1);
    while (Clock::now() < until) {
      Pump(1);
      const auto now = Clock::now();
      for (size_t i = 0; i < conns.size(); ++i) {
        Conn& c = conns[i];
        if (c.state != Conn::Ready || now < c.nextSend || now >= until) continue;
        // Late sends are not caught up in a burst: the rate stays at most one a period.
        c.nextSend = now - c.nextSend > period ? now + period : c.nextSend + period;
        // An offset, not a pointer, because the insert may reallocate out.
        const size_t at = c.out.size();
        c.out.insert(c.out.end(), frame_.begin(), frame_.end());
        // The time is taken when the operation is queued, so measured latency includes any wait in
        // out.
        FanoutOperation::Stamp(c.out.data() + at + stampAt_, c.client, ++c.seq, FanoutOperation::NowUs());
        ++stats.sent;
        live_.sent.fetch_add(1, std::memory_order_relaxed);
        Flush(i);
      }
    }
  }

  void Drain(Clock::time_point until, int64_t expected) {
    // Each client is owed the operations of all clients, its own included. Failed connections are
    // not waited for.
    auto owed = [&] {
      for (auto& c : conns)
        if (c.state == Conn::Ready && (c.tally.operations < expected || c.outHead < c.out.size())) return true;
      return false;
    };
    while (owed() && Clock::now() < until) Pump(1);
  }

  void CloseAll() {
    for (auto& c : conns) {
      if (c.fd >= 0) {
        // Removed before close, while the number still refers to this socket. Setting fd to -1
        // lets the destructor repeat CloseAll harmlessly.
        poller_.Remove(c.fd);
        ::close(c.fd);
        c.fd = -1;
      }
    }
  }

 private:
  void Connect(size_t i) {
    Conn& c = conns[i];
    c.fd = ConnectLoopback(port_);
    // -1 is treated as final, while any other negative result goes to Retry.
    if (c.fd == -1) {
      Fail(c);
      return;
    }
    c.state = Conn::Connecting;
    if (c.fd < 0) {
      c.fd = -1;
      Retry(c);
      return;
    }
    poller_.Add(c.fd, Net::Poller::Readable | Net::Poller::Writable, i);
  }
  void Retry(Conn& c) {
    if (c.fd >= 0) {
      poller_.Remove(c.fd);
      ::close(c.fd);
      c.fd = -1;
    }
    ++stats.refused;
    // Twenty refusals put the connection back to Idle for Ramp to try again; the twenty-first
    // fails it.
    c.state = ++c.retries > kRetries ? Conn::Failed : Conn::Idle;
    if (c.state == Conn::Failed) ++stats.failed;
  }
  void Fail(Conn& c) {
    if (c.fd >= 0) {
      poller_.Remove(c.fd);
      ::close(c.fd);
      c.fd = -1;
    }
    // Counted on the first call only, since Ramp may call this on a connection that has already
    // failed.
    if (c.state != Conn::Failed) ++stats.failed;
    c.state = Conn::Failed;
  }
  void Pump(int timeoutMs) {
    poller_.Wait(timeoutMs, [&](uint64_t owner, uint32_t events) {
      if (owner < conns.size()) OnReady(owner, events);
    });
  }
  void Flush(size_t i) {
    Conn& c = conns[i];
    while (c.fd >= 0 && c.outHead < c.out.size()) {
      // Without MSG_NOSIGNAL, writing to a connection the peer has closed would raise SIGPIPE and
      // by default end the process.
      const ssize_t n = ::send(c.fd, c.out.data() + c.outHead, c.out.size() - c.outHead, MSG_NOSIGNAL);
      if (n > 0) {
        c.outHead += static_cast<size_t>(n);
        continue;
      }
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        poller_.Modify(c.fd, Net::Poller::Readable | Net::Poller::Writable, i);
        return;
      }
      Fail(c);
      return;
    }
    if (c.outHead == c.out.size()) {
      c.out.clear();
      c.outHead = 0;
    }
  }
  void OnReady(size_t i, uint32_t events) {
    Conn& c = conns[i];
    // A pending connect reports writable whether it succeeded or not; SO_ERROR tells which.
    if (c.state == Conn::Connecting && (events & Net::Poller::Writable)) {
      int err = 0;
      socklen_t len = sizeof err;
      ::getsockopt(c.fd, SOL_SOCKET, SO_ERROR, &err, &len);
      if (err != 0) {
        Retry(c);
        return;
      }
      c.state = Conn::Hello;
      c.out.push_back(0);  // the hello: no previous user id
    }
    if (c.fd < 0) return;
    if (events & Net::Poller::Readable) {
      for (;;) {
        // Keeps at least 16384 bytes free for each read, starting at 65536 and then doubling.
        if (c.in.size() - c.have < 16384) c.in.resize(std::max<size_t>(65536, c.in.size() * 2));
        const ssize_t n = ::recv(c.fd, c.in.data() + c.have, c.in.size() - c.have, 0);
        if (n > 0) {
          c.have += static_cast<size_t>(n);
          stats.bytesIn += n;
          live_.bytesIn.fetch_add(n, std::memory_order_relaxed);
          // On false the socket is already closed, so reading must stop here.
          if (!Frames(c)) return;
          continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        Fail(c);
        return;
      }
    }
    // Once a backlog has gone out, interest drops back to Readable; otherwise a socket with
    // nothing to send would keep reporting writable.
    const bool waiting = c.outHead < c.out.size();
    Flush(i);
    if (waiting && c.fd >= 0 && c.outHead == 0 && c.out.empty())
      poller_.Modify(c.fd, Net::Poller::Readable, i);
  }
  // Walks the whole frames read so far; false when the connection failed.
  bool Frames(Conn& c) {
    size_t pos = 0;
    // The header is a four-byte length and one byte not examined here, and the length excludes
    // both. With l = 10 and 12 bytes held, the frame waits until 15 are there.
    while (c.have - pos >= 5) {
      const uint8_t* p = c.in.data() + pos;
      const uint32_t l = Le32(p);
      if (l > kMaxFrame) {
        ++stats.malformed;
        Fail(c);
        return false;
      }
      if (c.have - pos < 5 + size_t{l}) break;
      Entries(c, p + 5, l);
      pos += 5 + size_t{l};
    }
    if (pos > 0) {
      // The unfinished frame moves to the front once per call; the ranges can overlap, hence
      // memmove.
      std::memmove(c.in.data(), c.in.data() + pos, c.have - pos);
      c.have -= pos;
    }
    return true;
  }
  void Entries(Conn& c, const uint8_t* body, size_t size) {
    size_t pos = 0;
    while (pos < size) {
      if (pos + 2 > size) {
        ++stats.malformed;
        return;
      }
      const uint8_t cmd = body[pos + 1];
      pos += 2;
      uint64_t len = 0;
      if (!ReadCompact(body, size, pos, len) || pos + len > size) {
        ++stats.malformed;
        return;
      }
      const uint8_t* payload = body + pos;
      pos += static_cast<size_t>(len);
      // Identify arrives twice: the first queues the login request, which the Flush in OnReady
      // sends, and the second completes the login.
      if (cmd == Net::Share::NetCmd::Identify) {
        if (c.state == Conn::Hello) {
          c.state = Conn::Login;
          const auto frame = BuildFrame({{false, Net::Share::NetCmd::OtherCmd, {1}}});
          c.out.insert(c.out.end(), frame.data(), frame.data() + frame.Length());
        } else if (c.state == Conn::Login) {
          c.state = Conn::Ready;
        }
        continue;
      }
      if (cmd != Net::Share::NetCmd::OperationSync) continue;
      const int64_t before = c.tally.operations;
      c.tally.Add(payload, static_cast<size_t>(len));
      live_.operations.fetch_add(c.tally.operations - before, std::memory_order_relaxed);
      if (check_ != nullptr && c.client == 0) check_->Decode(payload, static_cast<size_t>(len), FanoutOperation::NowUs());
    }
  }

  uint16_t port_;
  FanoutLive& live_;
  BatchCheck* check_;
  Net::Poller poller_;
  std::vector<uint8_t> frame_;
  size_t stampAt_ = 0;
};

}  // namespace

FanoutDriver::FanoutDriver(uint16_t port, FanoutOptions options) : port_(port), options_(options) {}

FanoutStats FanoutDriver::Run(const std::function<void(const FanoutLive&)>& onSecond) {
  const int clients = std::max(options_.clients, 1);
  // clients is raised to at least 1 first, as clamp needs its bounds in order. No worker is left
  // without a connection.
  const int threads = std::clamp(options_.threads, 1, clients);
  const FanoutOperation op;
  FanoutLive live;
  BatchCheck check(clients);
  std::vector<std::unique_ptr<Worker>> workers;
  for (int t = 0; t < threads; ++t) workers.push_back(std::make_unique<Worker>(port_, op, live, t == 0 ? &check : nullptr));
  for (int i = 0; i < clients; ++i) {
    Conn c;
    c.client = static_cast<uint32_t>(i);
    // With 10 clients on 4 threads, worker 0 gets 0, 4 and 8. Client 0 therefore leads the tallies
    // gathered below, as Conclude requires.
    workers[static_cast<size_t>(i % threads)]->conns.push_back(std::move(c));
  }
  const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / options_.hz));
  std::atomic<int64_t> startNs{0}, expected{0};
  std::atomic<int> finished{0};
  std::atomic<int64_t> sentTotal{0};
  // The first phase ends when every thread has logged its share in; the
  // second when every thread has stopped sending (then the total is known).
  std::barrier loggedIn(threads, [&]() noexcept {
    // Runs once, before any waiting thread is released, so all read the same start. The nonzero
    // value also lets WatchSeconds begin its callbacks.
    startNs.store((Clock::now() + std::chrono::milliseconds(20)).time_since_epoch().count());
  });
  std::barrier stopped(threads, [&]() noexcept { expected.store(sentTotal.load()); });
  const auto rampUntil = Clock::now() + options_.rampDeadline;
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([&, t] {
      Worker& w = *workers[static_cast<size_t>(t)];
      w.Ramp(rampUntil);
      loggedIn.arrive_and_wait();
      const Clock::time_point start{Clock::duration(startNs.load())};
      w.Send(start, start + options_.duration, period, clients);
      // Must precede the barrier, whose completion step copies the total into expected.
      sentTotal.fetch_add(w.stats.sent);
      stopped.arrive_and_wait();
      w.Drain(Clock::now() + options_.drain, expected.load());
      finished.fetch_add(1);
    });
  }
  WatchSeconds(finished, threads, startNs, live, onSecond);
  // The workers' stats and tallies are plain fields, so they are read only after the join.
  for (auto& th : pool) th.join();
  FanoutStats st;
  st.operationSize = op.operationSize;
  st.sendSeconds = std::chrono::duration<double>(options_.duration).count();
  std::vector<const BatchTally*> tallies;
  for (auto& w : workers) {
    st.loggedIn += w->stats.loggedIn;
    st.failed += w->stats.failed;
    st.refused += w->stats.refused;
    st.sent += w->stats.sent;
    st.bytesIn += w->stats.bytesIn;
    st.malformed += w->stats.malformed;
    for (auto& c : w->conns) tallies.push_back(&c.tally);
    w->CloseAll();
  }
  // Client 0 is the first connection of the first thread.
  Conclude(st, tallies, check);
  return st;
}

}  // namespace Net::Testing
