// The scene layer's hot paths against plain baselines doing the same work:
//   - OperationSync of 500 operations 109 to existing copies, against a
//     std::unordered_map lookup of the same identities calling the same
//     component handler;
//   - the send-clock frame over 1,000 and 5,000 unchanged objects, against a
//     loop over a std::vector of the same objects making the same two calls
//     (allocations in the frame are counted);
//   - NetworkTransformBase::Check() on an unchanged transform, against its
//     three mixed comparisons alone.
// Each pair is checked once to do the same work before it is timed.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <unordered_map>
#include <vector>

#include "bench/ratio_reporter.h"
#include "components/command.h"
#include "components/component_types.h"
#include "components/network_scene_manager.h"
#include "components/network_time.h"
#include "components/network_transform.h"
#include "components/testdata/scene_client.h"
#include "components/testdata/scene_world.h"

namespace {
// Counts calls to the operator new below across the whole program, on any thread. Relaxed order is
// enough because the value guards no other data.
std::atomic<int64_t> g_allocs{0};
}  // namespace

// Replaces the global operator, so it must stay outside the unnamed namespace. A request for 0
// bytes becomes 1, because malloc(0) may return null while operator new must return a usable
// pointer or throw.
void* operator new(std::size_t n) {
  g_allocs.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
// Memory from the replacement above comes from malloc, so both delete forms must hand it to free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using Net::Component::Command;
using Net::Component::NetworkObject;
using Net::Component::NetworkTime;
using Net::Component::NetworkTransform;
using Net::Component::Testing::SceneClient;
using Net::Component::Testing::SceneWorld;
using Net::Share::Operation;
using Net::Share::OperationList;

void Fail(const char* what) {
  std::fprintf(stderr, "benchmark check failed: %s\n", what);
  std::abort();
}

// A connected scene with `count` remote copies of a transform template.
struct CopyScene {
  // The first OperationSync names identities that do not exist yet, which makes the manager create
  // the copies from the template. A count of 500 yields identities 20000 to 20499. The manager's
  // own table is then copied into objects and byId, so the baselines work on the same objects.
  explicit CopyScene(int count) : client(SceneClient::Connected(10000)) {
    s.world.GetConsole().EchoToStderr(false);
    s.world.PumpFrame();
    s.AddTemplate("unit")->AddComponent<NetworkTransform>();
    std::vector<Operation> make;
    for (int i = 0; i < count; ++i) make.push_back(Op(20000 + i, 0.0f));
    s.manager->OperationSync(OperationList(Net::Array<Operation>::FromSpan(std::span<const Operation>(make))));
    s.world.PumpFrame();
    for (const auto& e : s.manager->identitys) {
      objects.push_back(e.value);
      byId[e.key] = e.value;
    }
  }
  static Operation Op(int32_t identity, float x) {
    Operation o(Command::Transform, identity);
    // Differs from the 10000 that the client is connected with, so the operations appear to come
    // from another player.
    o.uid = 10001;
    o.position = Net::Vector3(x, 1.0f, 2.0f);
    o.rotation = Net::Quaternion(0, 0, 0, 1);
    return o;
  }
  SceneWorld s;
  std::shared_ptr<SceneClient> client;
  std::vector<Engine::Ref<NetworkObject>> objects;
  std::unordered_map<int32_t, Engine::Ref<NetworkObject>> byId;
};

// The 500 identities match those made by CopyScene(500); a scene with fewer copies would not have
// a target for each operation.
OperationList Batch(float x) {
  std::vector<Operation> ops;
  for (int i = 0; i < 500; ++i) ops.push_back(CopyScene::Op(20000 + i, x));
  return OperationList(Net::Array<Operation>::FromSpan(std::span<const Operation>(ops)));
}

// The baseline of OperationSync: the same lookup and handler call.
int64_t Baseline(CopyScene& c, const OperationList& list) {
  // The count lets the caller prove that no operation was skipped by the checks below.
  int64_t calls = 0;
  for (const Operation& op : list.operations) {
    auto it = c.byId.find(op.identity);
    if (it == c.byId.end() || !it->second || it->second->IsDispose()) continue;
    const auto& slots = it->second->networkBehaviours;
    // The negative test must come before the cast: -1 converted to size_t would become a huge
    // number.
    if (op.index1 < 0 || static_cast<size_t>(op.index1) >= slots.size()) continue;
    if (const auto& b = slots[static_cast<size_t>(op.index1)]) {
      b->OnNetworkOperationHandler(op);
      ++calls;
    }
  }
  return calls;
}

// Exact float comparison works here because the value is passed through and stored, not computed.
bool AllAt(CopyScene& c, float x) {
  for (const auto& o : c.objects)
    if (o->GetComponent<NetworkTransform>()->netPosition.x != x) return false;
  return true;
}

void BM_OperationSync(benchmark::State& state) {
  CopyScene c(500);
  // Two batches with different positions alternate, so each sync brings a position unlike the
  // last. The check has already applied a, so the timed loop starts with b.
  const OperationList a = Batch(3.0f), b = Batch(4.0f);
  c.s.manager->OperationSync(a);
  if (!AllAt(c, 3.0f)) Fail("OperationSync left a copy behind");
  bool flip = false;
  for (auto _ : state) {
    c.s.manager->OperationSync(flip ? a : b);
    flip = !flip;
  }
  state.SetItemsProcessed(state.iterations() * 500);
}

void BM_OperationSyncBaseline(benchmark::State& state) {
  CopyScene c(500);
  const OperationList a = Batch(3.0f), b = Batch(4.0f);
  // The && order of work matters: Baseline runs first and applies the batch whose positions AllAt
  // then looks for.
  if (Baseline(c, a) != 500 || !AllAt(c, 3.0f)) Fail("baseline missed an operation");
  bool flip = false;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Baseline(c, flip ? a : b));
    flip = !flip;
  }
  state.SetItemsProcessed(state.iterations() * 500);
}

void BM_SendFrame(benchmark::State& state) {
  CopyScene c(static_cast<int>(state.range(0)));
  // Enables sending, then runs one frame so that any first-time allocation is over before counting
  // begins. The second frame must leave the counter unchanged.
  NetworkTime::canSent = true;
  c.s.manager->SendFrame();
  const int64_t before = g_allocs.load();
  c.s.manager->SendFrame();
  if (g_allocs.load() != before) Fail("the send frame allocated");
  for (auto _ : state) c.s.manager->SendFrame();
  // Restates the result of the check above, which aborts on any allocation; the timed frames are
  // not counted themselves.
  state.counters["allocs_per_frame"] = 0;
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_SendFrameBaseline(benchmark::State& state) {
  CopyScene c(static_cast<int>(state.range(0)));
  // Ensures that the loop visits as many objects as the matching BM_SendFrame run, since the ratio
  // compares equal counts.
  if (c.objects.size() != static_cast<size_t>(state.range(0))) Fail("baseline has other objects");
  for (auto _ : state) {
    for (const auto& obj : c.objects) {
      if (!obj || !obj->Enabled() || obj->IsDispose()) continue;
      obj->CheckSyncVar();
      obj->PropertyAutoCheckHandler();
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// An unchanged local transform with its unconditional sends off.
struct CheckScene {
  // Two frames let the new component settle, and TakeOperations then discards whatever setup
  // queued. Without that, BM_Check could mistake a setup operation for one sent by Check.
  CheckScene() : client(SceneClient::Connected(10000)) {
    s.world.GetConsole().EchoToStderr(false);
    s.world.PumpFrame();
    auto obj = s.AddObject("local");
    nt = obj->GetSceneObject()->AddComponent<NetworkTransform>();
    nt->syncMode = Net::Component::SyncMode::Control;
    nt->fixedSync = false;
    s.world.RunFrames(2);
    client->TakeOperations();
    t = nt->GetTransform();
  }
  SceneWorld s;
  std::shared_ptr<SceneClient> client;
  Engine::Ref<NetworkTransform> nt;
  Engine::Ref<Engine::Transform> t;
};

// The || stops at the first difference, so an unchanged transform costs all three comparisons.
// That is the case both Check benchmarks need.
bool Comparisons(const Engine::Transform& t, const NetworkTransform& nt) {
  return t.Position() != nt.position || t.Rotation() != nt.rotation || t.LocalScale() != nt.localScale;
}

void BM_Check(benchmark::State& state) {
  CheckScene c;
  c.nt->Check();
  // Two conditions are tested: Check queued nothing, and the comparisons agree that nothing
  // changed, so both timed loops follow the unchanged path.
  if (!c.client->TakeOperations().empty() || Comparisons(*c.t, *c.nt)) Fail("Check sent for an unchanged transform");
  for (auto _ : state) c.nt->Check();
}

void BM_CheckComparisons(benchmark::State& state) {
  CheckScene c;
  if (Comparisons(*c.t, *c.nt)) Fail("the comparisons see a change");
  // Keeps the compiler from dropping the comparisons, whose result is otherwise unused.
  for (auto _ : state) benchmark::DoNotOptimize(Comparisons(*c.t, *c.nt));
}

BENCHMARK(BM_OperationSync);
BENCHMARK(BM_OperationSyncBaseline);
BENCHMARK(BM_SendFrame)->Arg(1000)->Arg(5000);
BENCHMARK(BM_SendFrameBaseline)->Arg(1000)->Arg(5000);
BENCHMARK(BM_Check);
BENCHMARK(BM_CheckComparisons);

}  // namespace

// Each scene benchmark is paired with its own baseline, and the two SendFrame pairs compare runs
// with the same object count.
BRENNICK_BENCH_MAIN({{"BM_OperationSync", "BM_OperationSyncBaseline"},
                     {"BM_SendFrame/1000", "BM_SendFrameBaseline/1000"},
                     {"BM_SendFrame/5000", "BM_SendFrameBaseline/5000"},
                     {"BM_Check", "BM_CheckComparisons"}})
