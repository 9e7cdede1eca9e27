// ctest-labels: no-sanitizer
// Counts heap allocations inside CheckSyncVar: a table whose variables did
// not change takes no segment and allocates nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "net/net_types.h"
#include "net/rpc/rpc_helper.h"
#include "net/rpc/sync_var.h"
#include "net/testdata/test_client.h"
#include "platform/reflection/registry.h"

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocs{0};
}  // namespace

void* operator new(size_t n) {
  if (g_counting.load(std::memory_order_relaxed)) g_allocs.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
// Not inlined: GCC would otherwise pair its own operator new with free.
__attribute__((noinline)) void operator delete(void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace Net::Testing {
namespace {

using Share::SyncField;
using Share::SyncVar;
using Share::SyncVarHelper;

struct Unit {
  SyncField<int32_t> hp;
  SyncField<std::string> name{std::string("short")};
  SyncField<double> x;
  std::shared_ptr<Share::SyncVariable<int32_t>> level = std::make_shared<Share::SyncVariable<int32_t>>();
};

template <typename F>
long CountAllocs(F&& f) {
  f();  // warm up
  g_allocs = 0;
  g_counting = true;
  f();
  g_counting = false;
  return g_allocs.load();
}

TEST(SyncVarAlloc, AnUnchangedTableAllocatesNothing) {
  NetTypesModule();
  Registry::LoadModule("SyncVarAllocTest", [](ModuleBuilder& m) {
    Share::RegisterSyncVariable<int32_t>(m);
    m.Type<Unit>("SyncAlloc.Unit")
        .DefaultCtor()
        .Field("hp", &Unit::hp, SyncVar{})
        .Field("name", &Unit::name, SyncVar{})
        .Field("x", &Unit::x, SyncVar{})
        .Field("level", &Unit::level);
  });
  ManualTickClock clock{1000};
  ManualExecutor executor;
  auto client = TestClient::Create(clock, executor, true);
  Share::SyncVarTable table;
  uint16_t next = 1;
  Share::SyncVarCollect collect([&](const std::shared_ptr<Share::SyncVarInfo>& info) {
    info->id = next++;
    info->authorize = true;
    table.TryAdd(info->id, info);
  });
  std::vector<std::shared_ptr<Unit>> units;
  for (int i = 0; i < 250; ++i) {
    units.push_back(std::make_shared<Unit>());
    client->AddRpc(units.back(), false, collect);
  }
  ASSERT_EQ(table.Count(), 1000);

  Net::Array<uint8_t> batch;
  EXPECT_EQ(CountAllocs([&] { batch = SyncVarHelper::CheckSyncVar(true, table, 5000); }), 0);
  EXPECT_TRUE(batch.IsNull());
  // A changed variable does take a segment and make the batch: the count
  // sees allocations.
  units[3]->hp.Set(1);
  g_allocs = 0;
  g_counting = true;
  batch = SyncVarHelper::CheckSyncVar(true, table, 5000);
  g_counting = false;
  EXPECT_FALSE(batch.IsNull());
  EXPECT_GT(g_allocs.load(), 0);
}

}  // namespace
}  // namespace Net::Testing
