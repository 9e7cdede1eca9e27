// Server scenes and server RPC.
//
// Scene tick: one scene of N players with k small operations per player;
// the timed part is the tick itself (one batch encoded, then queued to every
// player). BM_TickShared queues the one encoding to all players, as the
// server does; BM_TickCopy gives each player its own copy of it, the naive
// form. The target: 1,000 players with one operation each in at most
// 3.3 ms (a tenth of the 30 Hz period).
//
// RPC dispatch: a received call through the server's tables (its lock for
// the lookup, then the entry), built-in and typed entries, on 1 and 8
// threads against one server, against a plain std::function call.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "bench/ratio_reporter.h"
#include "net/rpc/rpc_mark.h"
#include "platform/reflection/registry.h"
#include "serialize/net_cmd.h"
#include "server/server_rpc.h"
#include "server/testdata/scene_fixture.h"

namespace {

using Net::Share::Operation;
using Net::Testing::GamePlayer;
using Net::Testing::SceneServer;

// Stops the whole process, so a setup that does not deliver what it should can never go on to
// print a timing.
[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "check failed: %s\n", what);
  std::abort();
}

// Gives each player its own copy of every multicast payload.
class CopySender final : public Net::Server::IServerSendHandle<GamePlayer> {
 public:
  explicit CopySender(Net::Server::ServerCore& core) : core_(core) {}
  // The empty overrides only satisfy the interface. The five-argument Multicast below is the one
  // overload that does work; a batch sent through another would reach no queue, and the packet
  // check in TickFixture would abort.
  void Send(const PlayerRef&, Net::Array<uint8_t>) override {}
  void Send(const PlayerRef&, uint8_t, Net::Array<uint8_t>) override {}
  void Send(const PlayerRef&, std::string_view, Net::Array<Net::Object>) override {}
  void Send(const PlayerRef&, uint8_t, std::string_view, Net::Array<Net::Object>) override {}
  void Send(const PlayerRef&, uint8_t, Net::Array<uint8_t>, bool, bool) override {}
  void SendRT(const PlayerRef&, std::string_view, Net::Array<Net::Object>) override {}
  void SendRT(const PlayerRef&, uint8_t, std::string_view, Net::Array<Net::Object>) override {}
  void SendRT(const PlayerRef&, Net::Array<uint8_t>) override {}
  void SendRT(const PlayerRef&, uint8_t, Net::Array<uint8_t>) override {}
  void SendRT(const PlayerRef&, uint8_t, Net::Array<uint8_t>, bool, bool) override {}
  void Multicast(const PlayerList&, Net::Array<uint8_t>) override {}
  void Multicast(const PlayerList&, uint8_t, Net::Array<uint8_t>) override {}
  void Multicast(const PlayerList&, std::string_view, Net::Array<Net::Object>) override {}
  void Multicast(const PlayerList&, uint8_t, std::string_view, Net::Array<Net::Object>) override {}
  // Allocates and fills a fresh array for each recipient, then queues it through the core: 1000
  // players cost 1000 allocations and copies per packet. The two flags are ignored.
  void Multicast(const PlayerList& cs, uint8_t cmd, Net::Array<uint8_t> b, bool, bool) override {
    for (int32_t i = 0; i < cs.Count(); ++i) {
      Net::Array<uint8_t> own(b.Length());
      std::copy(b.begin(), b.end(), own.begin());
      core_.Send(cs[i], cmd, std::move(own));
    }
  }

 private:
  Net::Server::ServerCore& core_;
};

class TickServer : public SceneServer {
 public:
  // The copier gets a reference to the server still under construction. That works because its
  // constructor only stores the reference and calls nothing on it.
  explicit TickServer(bool copy) : copy_(copy), copier_(*this) {}

 protected:
  // The scene's output passes through this hook, so the flag alone decides between one shared
  // encoding and a copy per player; the rest of the tick is the same for both benchmarks.
  Net::Server::IServerSendHandle<GamePlayer>& SceneSender() override {
    return copy_ ? static_cast<Net::Server::IServerSendHandle<GamePlayer>&>(copier_) : SceneServer::SceneSender();
  }

 private:
  bool copy_;
  CopySender copier_;
};

struct TickFixture {
  TickServer server;
  std::vector<std::shared_ptr<GamePlayer>> players;
  std::shared_ptr<Net::Testing::GameScene> scene;
  Net::Array<Operation> ops;

  // Builds the scene, then runs one untimed tick and decodes every player's queue, so both send
  // forms prove that they deliver all operations before any timing starts.
  TickFixture(int n, int k, bool copy) : server(copy) {
    server.LimitQueueCount = 1 << 30;
    server.Start(9000);
    scene = server.CreateScene("bench");
    for (int i = 0; i < n; ++i) {
      players.push_back(server.Connect(static_cast<uint16_t>(1 + i)));
      scene->AddPlayer(players.back());
    }
    // The scene gets n * k operations in total, and every player receives all of them: 1000
    // players with 4 each make a batch of 4000. The index i makes each operation distinct.
    ops = Net::Array<Operation>(n * k);
    for (int32_t i = 0; i < ops.Length(); ++i) ops[i] = Operation(1, i, Net::Vector3(1, 2, 3));
    // Every player's queue holds exactly the tick's batch.
    Load();
    server.SceneTick();
    // Rounds up, so a partly filled last packet counts. With a Split of 500, for example, 1001
    // operations give (1001 + 499) / 500 = 3 packets.
    const int32_t packets = (ops.Length() + scene->Split - 1) / scene->Split;
    for (auto& p : players) {
      auto got = Net::Testing::Batches(*p);
      if (static_cast<int32_t>(got.size()) != packets) Fail("packets per player");
      int32_t total = 0;
      for (auto& m : got) total += Net::Testing::Decode(m).operations.Length();
      if (total != ops.Length()) Fail("operations per player");
    }
  }
  ~TickFixture() { server.Close(); }
  void Load() { scene->AddOperations(ops); }
  void Drain() {
    for (auto& p : players) SceneServer::DropQueued(*p);
  }
};

void Tick(benchmark::State& state, bool copy) {
  TickFixture f(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), copy);
  for (auto _ : state) {
    // Draining and loading stay outside the timing. The drain comes first so that queues do not
    // grow from pass to pass; on the first pass it also clears what the constructor's check may
    // have left.
    state.PauseTiming();
    f.Drain();
    f.Load();
    state.ResumeTiming();
    f.server.SceneTick();
  }
  // Items are players served, not operations: the {1000, 4} row counts 1000 per tick although its
  // batch holds 4000 operations.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_TickShared(benchmark::State& s) { Tick(s, false); }
void BM_TickCopy(benchmark::State& s) { Tick(s, true); }

// The arguments are players, then operations per player, so {100, 20} sends a batch of 2000
// operations to 100 players.
BENCHMARK(BM_TickShared)
    ->Args({10, 1})
    ->Args({100, 1})
    ->Args({1000, 1})
    ->Args({1000, 4})
    ->Args({100, 20})
    ->Unit(benchmark::kMicrosecond);
// The copy form runs only at the two sizes that the ratio list at the end pairs with shared rows.
BENCHMARK(BM_TickCopy)->Args({1000, 1})->Args({1000, 4})->Unit(benchmark::kMicrosecond);

// ---- server RPC dispatch ----

struct Target {
  // Atomic because up to eight benchmark threads call Add on one target. Relaxed order is enough,
  // since only the total is read and no other data depends on it.
  std::atomic<int64_t> sum{0};
  void Add(int32_t a, int32_t b) { sum.fetch_add(a + b, std::memory_order_relaxed); }
};

void Register() {
  // The static initializer runs once per process, so each new RpcFixture can call Register without
  // loading the module again.
  static const bool once = [] {
    Net::Server::ServerTypesModule();
    Net::Registry::LoadModule("ServerRpcBench", [](Net::ModuleBuilder& m) {
      m.Type<Target>("ServerRpcBench.Target").Method("Add", &Target::Add, Net::Share::RPC{});
    });
    return true;
  }();
  (void)once;
}

struct RpcFixture {
  SceneServer server;
  std::shared_ptr<Target> target = std::make_shared<Target>();
  std::shared_ptr<GamePlayer> player;
  Net::Share::RPCModel call;

  // The adapter is added before AddRpc hands over the target, and the target type is registered
  // before either. One dispatch is then checked: the boxed 1 and 2 must bring the sum to exactly
  // 3.
  explicit RpcFixture(bool typed) {
    Register();
    server.MaxThread = 8;
    if (typed) server.AddAdapter(std::make_shared<Net::Server::CallSiteRpcAdapter<GamePlayer>>(server));
    server.Start(9000);
    player = server.Join(1);
    server.AddRpc(target);
    call = Net::Share::RPCModel(1, std::string("Add"),
                                Net::Array<Net::Object>{Net::Object::Box(int32_t{1}), Net::Object::Box(int32_t{2})},
                                true, true);
    server.OnRpcExecute(player, call);
    if (target->sum.load() != 3) Fail("dispatch reached the method with its arguments");
  }
  ~RpcFixture() { server.Close(); }
};

// Indexed by the typed flag: slot 0 holds the built-in fixture, slot 1 the typed one. All threads
// of a run share the slot.
RpcFixture* rpc[2] = {nullptr, nullptr};

void Dispatch(benchmark::State& state, bool typed) {
  // Only thread 0 builds the fixture. The others must not touch the slot before their timed loop,
  // because until then it may still be null.
  if (state.thread_index() == 0) rpc[typed] = new RpcFixture(typed);
  // Google Benchmark starts the timed loops of all threads together.
  for (auto _ : state) rpc[typed]->server.OnRpcExecute(rpc[typed]->player, rpc[typed]->call);
  state.SetItemsProcessed(state.iterations());
  // Deleting here is possible because Google Benchmark lets no thread leave the timed loop until
  // all have finished it, so no dispatch is still using the server.
  if (state.thread_index() == 0) {
    delete rpc[typed];
    rpc[typed] = nullptr;
  }
}

void BM_DispatchBuiltIn(benchmark::State& s) { Dispatch(s, false); }
void BM_DispatchTyped(benchmark::State& s) { Dispatch(s, true); }

std::function<void(int32_t, int32_t)> plainCall;
Target plainTarget;

void BM_StdFunction(benchmark::State& state) {
  // The baseline ends in the same atomic add as the dispatched method, so at eight threads both
  // sides carry the same contention on the sum.
  if (state.thread_index() == 0) plainCall = [](int32_t a, int32_t b) { plainTarget.Add(a, b); };
  for (auto _ : state) plainCall(1, 2);
  state.SetItemsProcessed(state.iterations());
}

// UseRealTime and Threads add "/real_time" and "/threads:N" to the row names. The ratio list below
// spells those names out, so a change here needs the same change there.
BENCHMARK(BM_DispatchBuiltIn)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_DispatchTyped)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_StdFunction)->Threads(1)->Threads(8)->UseRealTime();

}  // namespace

BRENNICK_BENCH_MAIN({{"BM_TickShared/1000/1", "BM_TickCopy/1000/1"},
                     {"BM_TickShared/1000/4", "BM_TickCopy/1000/4"},
                     {"BM_DispatchBuiltIn/real_time/threads:1", "BM_StdFunction/real_time/threads:1"},
                     {"BM_DispatchTyped/real_time/threads:1", "BM_StdFunction/real_time/threads:1"},
                     {"BM_DispatchBuiltIn/real_time/threads:8", "BM_StdFunction/real_time/threads:8"},
                     {"BM_DispatchTyped/real_time/threads:8", "BM_StdFunction/real_time/threads:8"}})
