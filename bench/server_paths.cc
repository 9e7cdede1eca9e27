// The server's receive and send paths on the in-memory transport, each
// beside a plain memcpy of the same bytes, to find where a shortfall of the
// loopback RPC row lies:
//   - reassembly of 1300-byte frames fed whole, in 1.5-frame chunks and as
//     1-byte dribbles, through the frame check, the entry walk and the
//     command table to the player's buffer hook;
//   - packing of 16-byte and of mixed entries into sealed frames;
//   - multicast cost per recipient at 10, 100 and 1000 players, the name
//     form (encoded once) against the hash form (encoded in each pass).
// Before timing, each cell checks once that its sink got exactly what was fed.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/ratio_reporter.h"
#include "net/net_types.h"
#include "runtime/buffers/segment.h"
#include "runtime/logging/n_debug.h"
#include "server/testdata/memory_server.h"

namespace {

using Net::Server::PlayerPtr;
using Net::Testing::SentRecord;

class Player : public Net::Server::NetPlayer {
 public:
  int64_t entries = 0;
  void OnRevdBufferHandle(const Net::Share::RPCModel&) override { ++entries; }
};
class Scene : public Net::Server::NetScene<Player> {};

// Counts the sealed frames and their entries instead of keeping them.
class Server : public Net::Testing::MemoryServer<Player, Scene> {
 public:
  int64_t frames = 0, bytes = 0, entries = 0;
  void SendByteData(const PlayerPtr&, const Net::Array<uint8_t>& b) override {
    ++frames;
    bytes += b.Length();
    entries += static_cast<int64_t>(Net::Testing::FrameEntries({std::vector<uint8_t>(b.begin(), b.end())}).size());
  }
};

// Counts only frames and bytes (the timed packing loops).
class FastServer : public Net::Testing::MemoryServer<Player, Scene> {
 public:
  int64_t frames = 0, bytes = 0;
  void SendByteData(const PlayerPtr&, const Net::Array<uint8_t>& b) override {
    ++frames;
    bytes += b.Length();
  }
};

void Quiet() {
  static const bool once = [] {
    Net::NDebug::LogMax(0);
    Net::NDebug::LogWarningMax(0);
    Net::NDebug::LogErrorMax(0);
    Net::NetTypesModule();
    return true;
  }();
  (void)once;
}

template <class S>
std::unique_ptr<S> Started() {
  Quiet();
  auto s = std::make_unique<S>();
  s->MaxThread = 1;
  s->Start(9300);
  return s;
}

template <class S>
std::shared_ptr<Player> LoggedIn(S& s, uint16_t port) {
  auto p = s.Connect(port);
  s.UnLoginRequest(p, Net::Share::RPCModel(100, Net::Array<uint8_t>(0)));
  Net::Testing::DrainRecords(*p);
  return p;
}

constexpr int kFrames = 64;
constexpr size_t kFrameSize = 1300;

Net::Array<uint8_t> Stream() {
  const auto f = Net::Testing::MakeFrame({SentRecord{12, std::vector<uint8_t>(kFrameSize - 10, 7), false}});
  if (f.size() != kFrameSize) std::abort();
  Net::Array<uint8_t> out(static_cast<int32_t>(kFrameSize * kFrames));
  for (int i = 0; i < kFrames; ++i) std::memcpy(out.data() + i * kFrameSize, f.data(), kFrameSize);
  return out;
}

// Feeds the stream in chunks of `chunk` bytes through one reused window.
void Feed(Server& s, const PlayerPtr& p, const Net::Array<uint8_t>& stream, Net::System::Segment& window,
          int32_t chunk) {
  for (int32_t at = 0; at < stream.Length(); at += chunk) {
    const int32_t n = std::min(chunk, stream.Length() - at);
    window.Offset(at);
    window.Count(n);
    window.Position(at);
    s.ResolveBuffer(p, window);
  }
}

void BM_Reassembly(benchmark::State& state) {
  auto s = Started<Server>();
  auto p = LoggedIn(*s, 4001);
  const auto stream = Stream();
  auto window = Net::System::Segment::Create(stream, 0, stream.Length(), false);
  const auto chunk = static_cast<int32_t>(state.range(0));
  Feed(*s, p, stream, *window, chunk);
  if (p->entries != kFrames) {
    state.SkipWithError("the sink did not get every frame");
    return;
  }
  for (auto _ : state) Feed(*s, p, stream, *window, chunk);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * stream.Length());
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kFrames);
  s->Close();
}
BENCHMARK(BM_Reassembly)->Arg(static_cast<int>(kFrameSize* kFrames))->Arg(kFrameSize * 3 / 2)->Arg(1);

// memcpy of the same frames into frame buffers of the same alignment.
void BM_MemcpyFrames(benchmark::State& state) {
  const auto stream = Stream();
  std::vector<std::unique_ptr<uint8_t[]>> buffers;
  for (int i = 0; i < kFrames; ++i) buffers.emplace_back(new uint8_t[kFrameSize]);
  for (auto _ : state) {
    for (int i = 0; i < kFrames; ++i) std::memcpy(buffers[i].get(), stream.data() + i * kFrameSize, kFrameSize);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * stream.Length());
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kFrames);
}
BENCHMARK(BM_MemcpyFrames);

// Packing: 1000 queued messages per pass (one frame).
std::vector<int32_t> Sizes(int mixed) {
  std::vector<int32_t> out;
  for (int i = 0; i < 1000; ++i) out.push_back(mixed ? (i % 3 == 0 ? 16 : i % 3 == 1 ? 40 : 8) : 16);
  return out;
}

void BM_Pack(benchmark::State& state) {
  const auto sizes = Sizes(static_cast<int>(state.range(0)));
  {
    auto check = Started<Server>();
    auto p = LoggedIn(*check, 4001);
    check->entries = 0;
    for (int32_t n : sizes) check->Send(p, 12, Net::Array<uint8_t>(n));
    check->SendDirect(p);
    if (check->entries != static_cast<int64_t>(sizes.size())) {
      state.SkipWithError("the sink did not get every entry");
      return;
    }
    check->Close();
  }
  auto s = Started<FastServer>();
  auto p = LoggedIn(*s, 4001);
  std::vector<Net::Array<uint8_t>> payloads;
  for (int32_t n : sizes) payloads.emplace_back(n);
  for (auto _ : state) {
    state.PauseTiming();
    for (const auto& b : payloads) s->Send(p, 12, b);
    state.ResumeTiming();
    s->SendDirect(p);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(sizes.size()));
  s->Close();
}
BENCHMARK(BM_Pack)->Arg(0)->Arg(1);

void BM_MemcpyEntries(benchmark::State& state) {
  const auto sizes = Sizes(static_cast<int>(state.range(0)));
  std::vector<uint8_t> frame(65536);
  std::vector<uint8_t> src(64, 7);
  for (auto _ : state) {
    size_t at = 5;
    for (int32_t n : sizes) {
      std::memcpy(frame.data() + at, src.data(), static_cast<size_t>(n));
      at += static_cast<size_t>(n) + 4;
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(sizes.size()));
}
BENCHMARK(BM_MemcpyEntries)->Arg(0)->Arg(1);

// Multicast to N players and the passes that send it: per recipient.
void Multicast(benchmark::State& state, bool byName) {
  auto s = Started<FastServer>();
  const auto n = static_cast<int>(state.range(0));
  Net::Server::ServerCore::Players_t players;
  for (int i = 0; i < n; ++i) players.push_back(LoggedIn(*s, static_cast<uint16_t>(5000 + i)));
  auto pars = Net::Server::ServerCore::Box(int32_t{7}, std::string("hello"));
  auto once = [&] {
    if (byName)
      s->Multicast(players, "Hit", pars);
    else
      s->Multicast(players, Net::Share::RpcHash(77), pars);
    for (const auto& p : players) s->SendDirect(p);
  };
  s->frames = 0;
  once();
  if (s->frames != n) {
    state.SkipWithError("not every recipient got its frame");
    return;
  }
  for (auto _ : state) once();
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * n);
  s->Close();
}
void BM_MulticastByName(benchmark::State& state) { Multicast(state, true); }
void BM_MulticastByHash(benchmark::State& state) { Multicast(state, false); }
BENCHMARK(BM_MulticastByName)->Arg(10)->Arg(100)->Arg(1000);
BENCHMARK(BM_MulticastByHash)->Arg(10)->Arg(100)->Arg(1000);

}  // namespace

BRENNICK_BENCH_MAIN({{"BM_Reassembly/83200", "BM_MemcpyFrames"},
                     {"BM_Reassembly/1950", "BM_MemcpyFrames"},
                     {"BM_Reassembly/1", "BM_MemcpyFrames"},
                     {"BM_Pack/0", "BM_MemcpyEntries/0"},
                     {"BM_Pack/1", "BM_MemcpyEntries/1"},
                     {"BM_MulticastByName/10", "BM_MulticastByHash/10"},
                     {"BM_MulticastByName/100", "BM_MulticastByHash/100"},
                     {"BM_MulticastByName/1000", "BM_MulticastByHash/1000"}})
