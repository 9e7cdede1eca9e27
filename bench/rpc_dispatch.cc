// RPC dispatch: by name and by hash to 1 and 10 targets, with built-in
// entries (the strict reflective Invoke) and typed entries (the
// CallSiteRpcAdapter's invokers), against a direct std::function call. The
// methods are command-10 methods, so each dispatch runs them inline.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "bench/ratio_reporter.h"
#include "net/rpc/call_site_rpc_adapter.h"
#include "net/rpc/rpc_helper.h"
#include "net/rpc/rpc_mark.h"
#include "platform/reflection/registry.h"
#include "serialize/rpc_model.h"

namespace {

using namespace Net::Share;

// The sum has no lock or atomic, so Add has to run on the thread that calls Invoke and finish
// before Invoke returns. The constructor check in Fixture depends on the same thing, because it
// reads sum right after the calls.
struct Target {
  int64_t sum = 0;
  void Add(int32_t a, int32_t b) { sum += a + b; }
};

// Each accessor hands out a reference to a member of this object, so registration and Invoke work
// on the same tables. The handler must therefore outlive whatever keeps such a reference.
class Handler : public IRpcHandler {
 public:
  RpcNameTable& RpcDic() override { return dic_; }
  RpcHashTable& RpcHashDic() override { return hashDic_; }
  MemberInfoTable& MemberInfos() override { return members_; }
  RpcTargetTable& RpcTargetHash() override { return targets_; }
  SyncVarTable& SyncVarDic() override { return syncVars_; }
  RpcDataQueue& RpcWorkQueue() override { return queue_; }
  void RemoveRpc(const Net::Object& target) override { RpcHelper::RemoveRpc(*this, target); }
  std::recursive_mutex& RpcSyncRoot() override { return lock_; }
  uint32_t RpcTick() const override { return 0; }

 private:
  RpcNameTable dic_;
  RpcHashTable hashDic_;
  MemberInfoTable members_;
  RpcTargetTable targets_;
  SyncVarTable syncVars_;
  RpcDataQueue queue_;
  std::recursive_mutex lock_;
};

// A Fixture is built each time a benchmark function is entered, and the library may enter one
// several times while it settles on an iteration count. The function-local static loads the module
// on the first call and makes later calls do nothing. The hash 9 given here must equal the one in
// the byHash model.
void Register() {
  static const bool once = [] {
    Net::Registry::LoadModule("RpcBench", [](Net::ModuleBuilder& m) {
      m.Type<Target>("RpcBench.Target").DefaultCtor().Method("Add", &Target::Add, RPC{.cmd = 10, .hash = 9});
    });
    return true;
  }();
  (void)once;
}

struct Fixture {
  Handler handler;
  std::vector<std::shared_ptr<Target>> targets;
  Net::Array<Net::Object> pars{2};
  RPCModel byName, byHash;
  // The stored callback captures this, so a Fixture must stay at the address where it was built
  // and must not be copied or moved.
  RpcHelper::InvokeAction run;

  Fixture(int n, bool typed) {
    Register();
    // Both models use this argument array, so one dispatch adds 1 + 2 = 3 to a target's sum.
    pars[0] = Net::Object::Box(int32_t{1});
    pars[1] = Net::Object::Box(int32_t{2});
    byName = RPCModel(10, std::string("Add"), pars, true, true);
    // The name is empty and the hash is 9, whereas byName passes a name and no hash. That
    // difference selects the lookup being measured.
    byHash = RPCModel(10, std::string(), pars, true, true, RpcHash(9));
    CallSiteRpcAdapter adapter(handler);
    for (int i = 0; i < n; ++i) {
      targets.push_back(std::make_shared<Target>());
      const auto box = Net::Object::Box(targets.back());
      // The registration path is the sole difference between the typed and built-in variants;
      // targets, arguments and callback are the same.
      if (typed) {
        adapter.AddRpcHandle(box, false, {});
      } else {
        RpcHelper::AddRpc(handler, box, false, {});
      }
    }
    run = [this](const RpcEntries& m, const NetPlayerPtr&, const RPCModel& r) {
      RpcHelper::RunOrQueue(m, r, handler.RpcWorkQueue());
    };
    // Each variant must run the method with the given arguments on every target.
    for (const RPCModel* model : {&byName, &byHash}) {
      // These two calls also serve as a warm-up, so lookups by name and by hash have both run once
      // before timing starts.
      RpcHelper::Invoke(handler, nullptr, *model, run, nullptr);
    }
    for (const auto& t : targets) {
      // Two models times 3 gives 6. A sum of 3 would mean that one of the two lookups missed this
      // target.
      if (t->sum != 6) {
        std::fprintf(stderr, "dispatch skipped a target\n");
        std::abort();
      }
    }
  }
};

void Dispatch(benchmark::State& state, bool typed, bool hash) {
  // Setup and its check happen before the timed loop, so their cost stays out of the result.
  Fixture f(static_cast<int>(state.range(0)), typed);
  const RPCModel& model = hash ? f.byHash : f.byName;
  for (auto _ : state) RpcHelper::Invoke(f.handler, nullptr, model, f.run, nullptr);
  benchmark::DoNotOptimize(f.targets.front()->sum);
  // One iteration calls the method once per target, so items are method calls: 1,000 iterations
  // with 10 targets count as 10,000 items.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_BuiltInByName(benchmark::State& s) { Dispatch(s, false, false); }
void BM_TypedByName(benchmark::State& s) { Dispatch(s, true, false); }
void BM_BuiltInByHash(benchmark::State& s) { Dispatch(s, false, true); }
void BM_TypedByHash(benchmark::State& s) { Dispatch(s, true, true); }

void BM_StdFunction(benchmark::State& state) {
  std::vector<std::shared_ptr<Target>> targets;
  std::vector<std::function<void(int32_t, int32_t)>> calls;
  for (int i = 0; i < state.range(0); ++i) {
    targets.push_back(std::make_shared<Target>());
    // The lambda holds a raw pointer, and targets keeps the object alive. Growth of that vector
    // moves the shared pointers but not the Target objects, so earlier captures stay valid.
    calls.push_back([t = targets.back().get()](int32_t a, int32_t b) { t->Add(a, b); });
  }
  for (auto _ : state) {
    for (auto& c : calls) c(1, 2);
  }
  benchmark::DoNotOptimize(targets.front()->sum);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_BuiltInByName)->Arg(1)->Arg(10);
BENCHMARK(BM_TypedByName)->Arg(1)->Arg(10);
BENCHMARK(BM_BuiltInByHash)->Arg(1)->Arg(10);
BENCHMARK(BM_TypedByHash)->Arg(1)->Arg(10);
BENCHMARK(BM_StdFunction)->Arg(1)->Arg(10);

}  // namespace

// Names must match the registered ones, including the suffix that Arg adds, such as /10.
BRENNICK_BENCH_MAIN({{"BM_TypedByName/1", "BM_BuiltInByName/1"},
                     {"BM_TypedByName/10", "BM_BuiltInByName/10"},
                     {"BM_TypedByHash/1", "BM_BuiltInByHash/1"},
                     {"BM_TypedByHash/10", "BM_BuiltInByHash/10"},
                     {"BM_BuiltInByName/1", "BM_StdFunction/1"},
                     {"BM_TypedByName/1", "BM_StdFunction/1"},
                     {"BM_TypedByName/10", "BM_StdFunction/10"}})
