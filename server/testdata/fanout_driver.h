#pragma once
// Test support: the scene fan-out load. Many client connections of the
// server's TCP wire, split over several threads (each its own Net::Poller
// and its own share of the connections). Each connection logs in as the wire
// driver's do, then sends one small operation (command 19) every period,
// and counts the command-19 entries it receives, their frame numbers and
// operation counts, and the bytes, without decoding the operations. One
// connection (the reference) decodes every batch in full with the server's
// operation codec and measures each operation's latency.
//
// The pieces that do not depend on the transport (the operation sent, the
// tally of batches, the reference check, the judgement) are separate so the
// peers' drivers count the same way.
//
// Threads: Run starts and joins its threads; the per-second callback runs on
// the caller's thread.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace Net::Testing {

// The operation each client sends: an OperationList with one Operation
// (cmd kFanoutCmd, a buffer carrying the client number, its sequence number
// and the send time), encoded once with the server's codec.
struct FanoutOperation {
  static constexpr uint8_t kFanoutCmd = 100;
  // The encoded list and the offset of the stamp inside it.
  std::vector<uint8_t> list;
  size_t stampAt = 0;
  // The encoded size of the Operation alone (s).
  size_t operationSize = 0;

  FanoutOperation();
  // The operation's body alone (the list without its header).
  std::span<const uint8_t> Body() const noexcept { return {list.data() + (list.size() - operationSize), operationSize}; }
  // Writes the stamp at `stamp` (inside a copy of `list` or of Body()).
  static void Stamp(uint8_t* stamp, uint32_t client, uint32_t seq, int64_t sentUs) noexcept;
  // The steady clock in microseconds, as the stamps carry it.
  static int64_t NowUs() noexcept;
};

// One client's count of batches: a command-19 payload (an OperationList)
// read only as far as its frame number and operation count.
struct BatchTally {
  bool any = false;
  uint32_t first = 0;             // the first frame number seen
  std::vector<uint32_t> counts;   // operations per frame number, from `first`
  int64_t operations = 0, batches = 0, malformed = 0;
  // Adds one payload; false when its head does not read.
  bool Add(const uint8_t* payload, size_t size);
};

// The reference client's full decode: every operation is checked (cmd,
// stamp, each sender's sequence numbers one after the other) and its
// latency taken from its stamp.
struct BatchCheck {
  explicit BatchCheck(int clients) : lastSeq(static_cast<size_t>(clients), 0) {}
  std::vector<uint32_t> lastSeq;
  int64_t operations = 0, errors = 0;
  std::vector<double> latencyUs;
  void Decode(const uint8_t* payload, size_t size, int64_t nowUs);
};

struct FanoutVerdict {
  int complete = 0;        // clients with every operation, in the reference's frames and counts
  int64_t missingFrames = 0;  // frame numbers missing at a client, against the reference
  int64_t wrongCounts = 0;    // frames whose count differs from the reference's
  int64_t shortClients = 0;   // clients that received fewer operations than were sent
};
// Judges every tally against the reference (index `ref`) and the operations sent.
FanoutVerdict Judge(const std::vector<const BatchTally*>& tallies, size_t ref, int64_t sent);

struct FanoutOptions {
  int clients = 1000;
  int threads = 4;
  double hz = 30;
  std::chrono::milliseconds duration{5000};
  std::chrono::milliseconds drain{10000};
  std::chrono::milliseconds rampDeadline{60000};
};

struct FanoutStats {
  int64_t loggedIn = 0, failed = 0, refused = 0;
  int64_t sent = 0;        // operations sent
  int64_t operations = 0;  // operations counted, all clients
  int64_t batches = 0;     // command-19 entries, all clients
  int64_t bytesIn = 0;     // stream bytes read, all clients
  int64_t malformed = 0;   // entries or frames that did not read
  double sendSeconds = 0;  // how long the operations went out
  FanoutVerdict verdict;
  int64_t refOperations = 0, refErrors = 0;
  std::vector<double> latencyUs;
  size_t operationSize = 0;
  // Every client logged in and got every operation, the reference decoded all cleanly.
  bool Ok(int clients) const noexcept {
    return loggedIn == clients && verdict.complete == clients && refErrors == 0 && refOperations == sent &&
           malformed == 0 && sent > 0;
  }
};

// Live totals the per-second callback reads.
struct FanoutLive {
  std::atomic<int64_t> operations{0}, bytesIn{0}, sent{0};
};

// A compact unsigned integer at p[pos] (a count byte, then that many low
// bytes); false when it runs past `size`.
bool ReadCompact(const uint8_t* p, size_t size, size_t& pos, uint64_t& value) noexcept;
// Until `finished` reaches `threads`: onSecond once a second after `started` is set.
void WatchSeconds(const std::atomic<int>& finished, int threads, const std::atomic<int64_t>& started,
                  const FanoutLive& live, const std::function<void(const FanoutLive&)>& onSecond);
// Totals the tallies (client 0 first) into `st` and judges them against
// st.sent; takes the reference's figures from `check`.
void Conclude(FanoutStats& st, const std::vector<const BatchTally*>& tallies, BatchCheck& check);

class FanoutDriver {
 public:
  FanoutDriver(uint16_t port, FanoutOptions options);
  // Ramps, logs in, sends for the duration, drains, closes. `onSecond` runs
  // on this thread once a second from the first send to the end.
  FanoutStats Run(const std::function<void(const FanoutLive&)>& onSecond = {});

 private:
  uint16_t port_;
  FanoutOptions options_;
};

}  // namespace Net::Testing
