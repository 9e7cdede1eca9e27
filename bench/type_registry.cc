// The type registry against plain C++ peers: a cached GetType hit, a cold
// resolution and a cached miss against std::unordered_map on the same text;
// boxing and unboxing against std::any; a strict-invoker call against
// std::function.
#include <any>
#include <functional>
#include <string>
#include <unordered_map>

#include "bench/ratio_reporter.h"
#include "platform/reflection/registry.h"
#include "runtime/util/assembly_helper.h"
#include "runtime/util/log_seam.h"
#include "runtime/util/util_settings.h"

namespace {

struct Pos {
  float x = 1, y = 2, z = 3;
  friend bool operator==(const Pos&, const Pos&) = default;
};
struct Mover {
  int32_t total = 0;
  void Move(int32_t a, int32_t b) { total += a + b; }
};

const std::string kName = "System.Collections.Generic.List`1[System.Int32]";

// Drops the text it is given; Setup installs it as the error log so that failed lookups do not
// print during a benchmark.
void Quiet(std::string_view) {}

bool Setup() {
  // A static local runs the lambda on the first call only. Each benchmark that needs the registry
  // can therefore call Setup itself, and any subset of them can run in any order without loading
  // the module twice.
  static const bool done = [] {
    Net::Util::SetErrorLog(&Quiet);
    Net::Registry::LoadModule("Bench", [](Net::ModuleBuilder& m) {
      m.Struct<Pos>("Bench.Pos").Field("x", &Pos::x).Field("y", &Pos::y).Field("z", &Pos::z);
      m.Type<Mover>("Bench.Mover").DefaultCtor().Method("Move", &Mover::Move);
    });
    Net::TypeOf<Net::List<int32_t>>();
    return true;
  }();
  return done;
}

void BM_GetTypeHit(benchmark::State& state) {
  Setup();
  // One lookup before the loop keeps the first resolution of the name out of the timing.
  Net::Helper::AssemblyHelper::GetType(kName);
  for (auto _ : state) benchmark::DoNotOptimize(Net::Helper::AssemblyHelper::GetType(kName));
}
BENCHMARK(BM_GetTypeHit);

void BM_UnorderedMapHit(benchmark::State& state) {
  Setup();
  std::unordered_map<std::string, const Net::Type*> map{{kName, Net::TypeOf<Net::List<int32_t>>()}};
  std::string_view key = kName;
  // Builds a std::string from the view on every pass, as a caller holding only a view would have
  // to. The name has 47 characters, more than the usual small-string buffers hold, so the peer's
  // time includes an allocation as well as the hash and compare.
  for (auto _ : state) benchmark::DoNotOptimize(map.find(std::string(key)));
}
BENCHMARK(BM_UnorderedMapHit);

void BM_GetTypeColdGeneric(benchmark::State& state) {
  Setup();
  Net::ScopedSetting cap(Net::UtilSettings::TypeDictCap, 0);  // nothing is remembered: every call is cold
  for (auto _ : state) benchmark::DoNotOptimize(Net::Helper::AssemblyHelper::GetType(kName));
}
BENCHMARK(BM_GetTypeColdGeneric);

void BM_GetTypeCachedMiss(benchmark::State& state) {
  Setup();
  // The first failed lookup happens here, so the loop times repeated misses only.
  Net::Helper::AssemblyHelper::GetType("Bench.Missing");
  for (auto _ : state) benchmark::DoNotOptimize(Net::Helper::AssemblyHelper::GetType("Bench.Missing"));
}
BENCHMARK(BM_GetTypeCachedMiss);

void BM_BoxInt(benchmark::State& state) {
  Setup();
  int32_t i = 0;
  for (auto _ : state) {
    Net::Object o = Net::Object::Box(i);
    // Each pass boxes the result of the one before (0, then 1, then 2), so the round trips form a
    // chain and cannot be collapsed into one.
    benchmark::DoNotOptimize(i = o.To<int32_t>() + 1);
  }
}
BENCHMARK(BM_BoxInt);

void BM_AnyInt(benchmark::State& state) {
  int32_t i = 0;
  for (auto _ : state) {
    std::any a = i;
    benchmark::DoNotOptimize(i = std::any_cast<int32_t>(a) + 1);
  }
}
BENCHMARK(BM_AnyInt);

void BM_BoxStruct(benchmark::State& state) {
  Setup();
  Pos p;
  for (auto _ : state) {
    Net::Object o = Net::Object::Box(p);
    // The unboxed value is what the next pass boxes, the same chain as in BM_AnyStruct.
    p = o.To<Pos>();
    benchmark::DoNotOptimize(p);
  }
}
BENCHMARK(BM_BoxStruct);

void BM_AnyStruct(benchmark::State& state) {
  Pos p;
  for (auto _ : state) {
    std::any a = p;
    p = std::any_cast<Pos>(a);
    benchmark::DoNotOptimize(p);
  }
}
BENCHMARK(BM_AnyStruct);

void BM_StrictInvoke(benchmark::State& state) {
  Setup();
  auto mover = std::make_shared<Mover>();
  Net::Object target = Net::Object::Box(mover);
  // The method lookup and the boxing of both arguments are done once, leaving only Invoke in the
  // loop.
  const Net::MethodInfo* move = Net::TypeOf<Mover>()->GetMethod("Move");
  const Net::Object args[] = {Net::Object::Box(int32_t{1}), Net::Object::Box(int32_t{2})};
  for (auto _ : state) benchmark::DoNotOptimize(move->Invoke(target, args));
}
BENCHMARK(BM_StrictInvoke);

void BM_StdFunction(benchmark::State& state) {
  auto mover = std::make_shared<Mover>();
  // The lambda holds a raw pointer, so mover has to outlive f; it is declared first and thus
  // destroyed last.
  std::function<void(int32_t, int32_t)> f = [m = mover.get()](int32_t a, int32_t b) { m->Move(a, b); };
  int32_t a = 1, b = 2;
  for (auto _ : state) {
    // Makes the compiler treat a as used outside the loop, so the call is harder to fold into a
    // constant sum.
    benchmark::DoNotOptimize(a);
    f(a, b);
  }
}
BENCHMARK(BM_StdFunction);

}  // namespace

// Each pair names the registry benchmark first and its plain C++ peer second. The strings must
// match the registered function names, so renaming a benchmark means changing it here too.
BRENNICK_BENCH_MAIN({{"BM_GetTypeHit", "BM_UnorderedMapHit"},
                     {"BM_GetTypeColdGeneric", "BM_UnorderedMapHit"},
                     {"BM_GetTypeCachedMiss", "BM_UnorderedMapHit"},
                     {"BM_BoxInt", "BM_AnyInt"},
                     {"BM_BoxStruct", "BM_AnyStruct"},
                     {"BM_StrictInvoke", "BM_StdFunction"}})
