// ctest-labels: concurrency
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "runtime/util/assembly_helper.h"
#include "runtime/util/log_seam.h"

namespace {

using Net::Object;
using Net::Registry;
using Net::TypeOf;
using Net::Helper::AssemblyHelper;

template <int N>
struct Late {
  int32_t v = N;
};

void Quiet(std::string_view) {}

template <int... N>
void LoadAll(std::integer_sequence<int, N...>) {
  (Registry::LoadModule("Conc" + std::to_string(N),
                        [](Net::ModuleBuilder& m) {
                          m.Struct<Late<N>>("Conc.Late" + std::to_string(N)).Field("v", &Late<N>::v);
                          TypeOf<Net::List<Late<N>>>();
                        }),
   ...);
}

// Hits, misses and AddFindType on several threads while modules register.
TEST(AssemblyHelperConcurrency, LookupsWhileModulesRegister) {
  Net::Util::SetErrorLog(&Quiet);
  const std::string list = "System.Collections.Generic.List`1[System.Int32]";
  TypeOf<Net::List<int32_t>>();
  std::atomic<bool> done{false};
  std::atomic<int> bad{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&, i] {
      int round = 0;
      while (!done.load(std::memory_order_acquire) || round < 200) {
        if (AssemblyHelper::GetType("System.Int32") != TypeOf<int32_t>()) ++bad;
        if (AssemblyHelper::GetType(list) != TypeOf<Net::List<int32_t>>()) ++bad;
        if (AssemblyHelper::GetType("Conc.Missing" + std::to_string(round % 50)) != nullptr) ++bad;
        const Net::Type* late = AssemblyHelper::GetType("Conc.Late" + std::to_string(round % 8));
        if (late != nullptr && late->Name().rfind("Late", 0) != 0) ++bad;
        if (i == 0) AssemblyHelper::AddFindType(TypeOf<std::string>());
        Object o = Object::Box(int32_t{round});
        if (o.To<int32_t>() != round) ++bad;
        ++round;
      }
    });
  }
  LoadAll(std::make_integer_sequence<int, 8>{});
  done.store(true, std::memory_order_release);
  for (auto& t : threads) t.join();
  EXPECT_EQ(bad.load(), 0);
  for (int n = 0; n < 8; ++n) EXPECT_NE(AssemblyHelper::GetType("Conc.Late" + std::to_string(n)), nullptr);
  EXPECT_NE(AssemblyHelper::GetType("System.Collections.Generic.List`1[Conc.Late3]"), nullptr);
}

}  // namespace
