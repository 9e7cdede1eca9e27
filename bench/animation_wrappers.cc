// The generated animator wrapper against the same work written by hand:
//   the automatic check over the 18 unchanged properties, against 18 reads
//   and exact comparisons with a hand-kept copy (allocations counted);
//   the setter with a changed float, against SerializeObject + AddOperation;
//   the method path with five floats, against SerializeModel + AddOperation.
// Before timing, each pair checks once that both sides queue the same
// operations, byte for byte (none for the unchanged check).
// The counting operator new pairs with free; GCC cannot see that through
// inlined allocators.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "bench/ratio_reporter.h"
#include "components/command.h"
#include "components/component_types.h"
#include "components/testdata/scene_client.h"
#include "components/testdata/scene_world.h"
#include "components/wrappers/network_animator.h"
#include "runtime/buffers/segment_guard.h"
#include "runtime/threading/thread_manager.h"
#include "serialize/net_convert_fast2.h"

namespace {
// Counts calls to the replaced operator new below. Relaxed ordering is enough because only the
// total is read, before and after a timed loop; the count orders no other memory.
std::atomic<long> g_allocations{0};
}

// Replaces the global operator new for the whole program, so allocations inside the libraries
// linked into it count as well. The default new[] forwards here and is counted too. malloc(0) may
// return null, which would look like a failure, so a request for 0 bytes asks for 1.
void* operator new(std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
// Memory from the operator new above comes from malloc and must go back through free. The sized
// form below does the same, so whichever form a delete expression picks, the pair matches.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using Net::Serialize::NetConvertFast2;
using Net::Share::Operation;

// The scene that the benchmarks share: a connected client, a world, and one network object
// carrying an animator and its wrapper. The steps build on each other: the object needs the world,
// and both components go on that object's scene object.
struct World {
  World() {
    Net::Component::ComponentTypesModule();
    client = Net::Component::Testing::SceneClient::Connected(10000);
    Net::ThreadManager::Stop();
    Net::ThreadManager::Event(std::make_shared<Net::TimerEvent>());
    s = std::make_unique<Net::Component::Testing::SceneWorld>();
    s->world.PumpFrame();
    net = s->AddObject("bench", 7);
    animator = net->GetSceneObject()->AddComponent<Engine::Animator>();
    wrapper = net->GetSceneObject()->AddComponent<BuildComponent::NetworkAnimator>();
    s->world.PumpFrame();
    // Discards whatever the setup queued, so the first benchmark starts from an empty queue.
    client->TakeOperations();
  }
  std::shared_ptr<Net::Component::Testing::SceneClient> client;
  std::unique_ptr<Net::Component::Testing::SceneWorld> s;
  Engine::Ref<Net::Component::NetworkObject> net;
  Engine::Ref<Engine::Animator> animator;
  Engine::Ref<BuildComponent::NetworkAnimator> wrapper;
};

// Built on the first call and deliberately never deleted, so no destructor runs at exit against
// statics that may already be gone. The animator's values and the client's queue carry over from
// one benchmark to the next, so each benchmark has to drain the queue itself.
World& W() {
  static World* w = new World();
  return *w;
}

// Fills the address part of an operation: network object, registered index, component and member
// number. The buffer, and the uid where one is needed, are left to the caller. The member number
// must be the one the wrapper uses, 9 for the speed and 90 for the look-at call, or SameOps fails
// on index2.
Operation HandOperation(int32_t member) {
  World& w = W();
  Operation op(Net::Component::Command::BuildComponent);
  op.identity = w.net->Identity();
  op.index = w.net->registerObjectIndex;
  op.index1 = w.wrapper->NetComponentID();
  op.index2 = member;
  return op;
}

// Does by hand what the wrapper's setter is measured for: it sets the engine value, serializes it
// and queues one operation. It makes no comparison with the old value, so it queues on every call.
// The uid is filled in here but not in HandLookAt; SameOps compares it, so the difference has to
// stay.
void HandSetSpeed(float v) {
  World& w = W();
  w.animator->speed(v);
  Net::System::SegmentGuard g(NetConvertFast2::SerializeObject(v));
  std::shared_ptr<Net::Client::ClientBase> client = Net::Client::ClientBase::Instance();
  Operation op = HandOperation(9);
  op.uid = client->UID();
  op.buffer = g->ToArray(true);
  (void)g.Release();
  client->AddOperation(op);
}

// Only queues the call; it does not touch the animator. The floats are boxed in parameter order,
// because the position in pars is all that tells them apart.
void HandLookAt(float a, float b, float c, float d, float e) {
  Net::Share::RPCModel model;
  model.pars = Net::Array<Net::Object>(5);
  model.pars[0] = Net::Object::Box(a);
  model.pars[1] = Net::Object::Box(b);
  model.pars[2] = Net::Object::Box(c);
  model.pars[3] = Net::Object::Box(d);
  model.pars[4] = Net::Object::Box(e);
  std::shared_ptr<Net::Client::ClientBase> client = Net::Client::ClientBase::Instance();
  Operation op = HandOperation(90);
  op.buffer = NetConvertFast2::SerializeModel(model);
  client->AddOperation(op);
}

// Order counts: operation i is compared with operation i. Buffer lengths are compared before the
// bytes, so the inner loop can't run past the shorter one. Two empty lists are equal.
bool SameOps(const std::vector<Operation>& a, const std::vector<Operation>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const Operation &x = a[i], &y = b[i];
    if (x.cmd != y.cmd || x.identity != y.identity || x.index != y.index || x.index1 != y.index1 ||
        x.index2 != y.index2 || x.uid != y.uid || x.buffer.Length() != y.buffer.Length())
      return false;
    for (int32_t k = 0; k < x.buffer.Length(); ++k)
      if (x.buffer[k] != y.buffer[k]) return false;
  }
  return true;
}

// The hand-kept copy of the 18 properties and its check.
struct HandCache {
  // Take fills this struct by position, so the member order here and the order of its initializers
  // must change together. Swapping two members of one type, such as speed and playbackTime, would
  // still compile and make HandCheck compare the wrong pairs.
  Engine::Vector3 rootPosition, bodyPosition;
  Engine::Quaternion rootRotation, bodyRotation;
  bool applyRootMotion, stabilizeFeet, layersAffectMassCenter, logWarnings, fireEvents;
  Engine::UpdateMode updateMode;
  Engine::CullingMode cullingMode;
  float feetPivotActive, speed, playbackTime, recorderStartTime, recorderStopTime;
  // Kept as plain pointers and compared by address; the cache doesn't own them.
  Engine::Object *controller, *avatar;
};
// Exact equality in which NaN equals NaN. For two NaNs a == b is false, but a != a and b != b both
// hold, so the result is true. With == alone, a NaN property would count as changed on every
// check. +0 and -0 are equal.
bool Eq(float a, float b) { return a == b || (a != a && b != b); }
bool Eq(Engine::Vector3 a, Engine::Vector3 b) { return Eq(a.x, b.x) && Eq(a.y, b.y) && Eq(a.z, b.z); }
bool Eq(Engine::Quaternion a, Engine::Quaternion b) {
  return Eq(a.x, b.x) && Eq(a.y, b.y) && Eq(a.z, b.z) && Eq(a.w, b.w);
}
// Reads each property once. Braced initializers are evaluated from left to right and matched to
// the members of HandCache in declaration order.
HandCache Take(const Engine::Animator& a) {
  return {a.rootPosition(),      a.bodyPosition(),      a.rootRotation(),          a.bodyRotation(),
          a.applyRootMotion(),   a.stabilizeFeet(),     a.layersAffectMassCenter(), a.logWarnings(),
          a.fireEvents(),        a.updateMode(),        a.cullingMode(),            a.feetPivotActive(),
          a.speed(),             a.playbackTime(),      a.recorderStartTime(),      a.recorderStopTime(),
          a.runtimeAnimatorController().Get(), a.avatar().Get()};
}
// Adds 0 or 1 for each property and doesn't stop at the first difference, so all 18 reads happen
// whatever the values are. An unchanged animator gives 0.
int HandCheck(const Engine::Animator& a, const HandCache& c) {
  int changed = 0;
  changed += !Eq(a.rootPosition(), c.rootPosition);
  changed += !Eq(a.rootRotation(), c.rootRotation);
  changed += a.applyRootMotion() != c.applyRootMotion;
  changed += a.updateMode() != c.updateMode;
  changed += !Eq(a.bodyPosition(), c.bodyPosition);
  changed += !Eq(a.bodyRotation(), c.bodyRotation);
  changed += a.stabilizeFeet() != c.stabilizeFeet;
  changed += !Eq(a.feetPivotActive(), c.feetPivotActive);
  changed += !Eq(a.speed(), c.speed);
  changed += a.cullingMode() != c.cullingMode;
  changed += !Eq(a.playbackTime(), c.playbackTime);
  changed += !Eq(a.recorderStartTime(), c.recorderStartTime);
  changed += !Eq(a.recorderStopTime(), c.recorderStopTime);
  changed += a.runtimeAnimatorController().Get() != c.controller;
  changed += a.avatar().Get() != c.avatar;
  changed += a.layersAffectMassCenter() != c.layersAffectMassCenter;
  changed += a.logWarnings() != c.logWarnings;
  changed += a.fireEvents() != c.fireEvents;
  return changed;
}

void BM_AutoCheckUnchanged_Wrapper(benchmark::State& state) {
  World& w = W();
  w.wrapper->autoCheck = true;
  // This check runs before the count is taken, so anything allocated only by a first call stays
  // out of the figure.
  w.wrapper->OnPropertyAutoCheck();
  if (!w.client->TakeOperations().empty()) state.SkipWithError("an unchanged check sent operations");
  const long before = g_allocations.load();
  for (auto _ : state) w.wrapper->OnPropertyAutoCheck();
  // Divides the allocations made during the loop by its iterations: 3000 allocations over 1000
  // checks would show as 3.
  state.counters["allocs/check"] = benchmark::Counter(static_cast<double>(g_allocations.load() - before) /
                                                      static_cast<double>(state.iterations()));
  if (!w.client->TakeOperations().empty()) state.SkipWithError("an unchanged check sent operations");
}
BENCHMARK(BM_AutoCheckUnchanged_Wrapper);

// The copy is taken once, outside the timing. DoNotOptimize uses the result, so the compiler can't
// drop the comparisons.
void BM_AutoCheckUnchanged_ByHand(benchmark::State& state) {
  World& w = W();
  const HandCache c = Take(*w.animator);
  for (auto _ : state) benchmark::DoNotOptimize(HandCheck(*w.animator, c));
}
BENCHMARK(BM_AutoCheckUnchanged_ByHand);

// Each iteration sets a new value, so every call is a change.
void BM_SetterFloat_Wrapper(benchmark::State& state) {
  World& w = W();
  w.client->TakeOperations();
  w.wrapper->speed(101.0f);
  std::vector<Operation> ours = w.client->TakeOperations();
  // Moves the speed off 101 again, so the hand-written call also starts from a different value, as
  // the wrapper's call did.
  w.animator->speed(1.0f);
  HandSetSpeed(101.0f);
  std::vector<Operation> hand = w.client->TakeOperations();
  if (!SameOps(ours, hand)) state.SkipWithError("the hand-written setter queues other operations");
  float v = 0;
  int64_t n = 0;
  for (auto _ : state) {
    w.wrapper->speed(v += 1.0f);
    // Empties the queue on every 1024th call, when the low ten bits of n are zero, so memory stays
    // bounded. The hand-written loop clears at the same interval, so both sides carry the same
    // cost.
    if ((++n & 1023) == 0) w.client->Operations().Clear();
  }
  w.client->Operations().Clear();
}
BENCHMARK(BM_SetterFloat_Wrapper);

// Makes no comparison of its own; the wrapper's benchmark above checks the pair.
void BM_SetterFloat_ByHand(benchmark::State& state) {
  World& w = W();
  float v = 0;
  int64_t n = 0;
  for (auto _ : state) {
    HandSetSpeed(v += 1.0f);
    if ((++n & 1023) == 0) w.client->Operations().Clear();
  }
  w.client->Operations().Clear();
}
BENCHMARK(BM_SetterFloat_ByHand);

// Compares one call from each side first, then varies only the first weight in the loop. The
// periodic clearing matches the hand-written partner's.
void BM_MethodFiveFloats_Wrapper(benchmark::State& state) {
  World& w = W();
  w.client->TakeOperations();
  w.wrapper->SetLookAtWeight(-1.0f, 0.2f, 0.3f, 0.4f, 0.5f);
  std::vector<Operation> ours = w.client->TakeOperations();
  HandLookAt(-1.0f, 0.2f, 0.3f, 0.4f, 0.5f);
  std::vector<Operation> hand = w.client->TakeOperations();
  if (!SameOps(ours, hand)) state.SkipWithError("the hand-written method queues other operations");
  float v = 0;
  int64_t n = 0;
  for (auto _ : state) {
    w.wrapper->SetLookAtWeight(v += 1.0f, 0.2f, 0.3f, 0.4f, 0.5f);
    if ((++n & 1023) == 0) w.client->Operations().Clear();
  }
  w.client->Operations().Clear();
}
BENCHMARK(BM_MethodFiveFloats_Wrapper);

void BM_MethodFiveFloats_ByHand(benchmark::State& state) {
  World& w = W();
  float v = 0;
  int64_t n = 0;
  for (auto _ : state) {
    HandLookAt(v += 1.0f, 0.2f, 0.3f, 0.4f, 0.5f);
    if ((++n & 1023) == 0) w.client->Operations().Clear();
  }
  // Leaves the queue empty for whichever benchmark runs next.
  w.client->Operations().Clear();
}
BENCHMARK(BM_MethodFiveFloats_ByHand);

}  // namespace

// Each pair names the wrapper first and its baseline second. The strings have to match the
// registered function names exactly.
BRENNICK_BENCH_MAIN({{"BM_AutoCheckUnchanged_Wrapper", "BM_AutoCheckUnchanged_ByHand"},
                     {"BM_SetterFloat_Wrapper", "BM_SetterFloat_ByHand"},
                     {"BM_MethodFiveFloats_Wrapper", "BM_MethodFiveFloats_ByHand"}})
