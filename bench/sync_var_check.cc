// CheckSyncVar: the send step over a table of 1000 variables (SyncField
// ints, short texts and doubles, and SyncVariable ints) with none changed
// and with 10 changed per pass. Before timing, the ten-change batch is
// applied to a second table and every value checked, so a check that skips
// work cannot win. (That an unchanged table allocates nothing is a test,
// net/rpc/sync_var_alloc_test.cc.)

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "net/net_types.h"
#include "net/rpc/sync_var.h"
#include "net/testdata/test_client.h"
#include "platform/reflection/registry.h"

namespace {

using Net::Share::SyncField;
using Net::Share::SyncVar;
using Net::Share::SyncVarHelper;

struct Unit {
  SyncField<int32_t> hp;
  SyncField<std::string> name{std::string("unit")};
  SyncField<double> x;
  std::shared_ptr<Net::Share::SyncVariable<int32_t>> level = std::make_shared<Net::Share::SyncVariable<int32_t>>();
};

void Register() {
  static const bool once = [] {
    Net::NetTypesModule();
    Net::Registry::LoadModule("SyncVarBench", [](Net::ModuleBuilder& m) {
      Net::Share::RegisterSyncVariable<int32_t>(m);
      m.Type<Unit>("SyncBench.Unit")
          .DefaultCtor()
          .Field("hp", &Unit::hp, SyncVar{})
          .Field("name", &Unit::name, SyncVar{})
          .Field("x", &Unit::x, SyncVar{})
          .Field("level", &Unit::level);
    });
    return true;
  }();
  (void)once;
}

// 250 units of four variables, ids 1 to 1000 given by the collector.
struct Table {
  Net::ManualTickClock clock{1000};
  Net::ManualExecutor executor;
  std::shared_ptr<Net::Testing::TestClient> client = Net::Testing::TestClient::Create(clock, executor, true);
  Net::Share::SyncVarTable table;
  std::vector<std::shared_ptr<Unit>> units;

  Table() {
    Register();
    uint16_t next = 1;
    Net::Share::SyncVarCollect collect([&](const std::shared_ptr<Net::Share::SyncVarInfo>& info) {
      info->id = next++;
      info->authorize = true;
      table.TryAdd(info->id, info);
    });
    for (int i = 0; i < 250; ++i) {
      units.push_back(std::make_shared<Unit>());
      client->AddRpc(units.back(), false, collect);
    }
  }
  // Ten changes spread over the table: hp of five units, level of five.
  void Change(int32_t round) {
    for (int i = 0; i < 5; ++i) {
      units[static_cast<size_t>(i * 50)]->hp.Set(round + i);
      units[static_cast<size_t>(i * 50 + 25)]->level->Set(round + i);
    }
  }
};

void Fail(const char* what) {
  std::fprintf(stderr, "sync_var_check: %s\n", what);
  std::abort();
}

void BM_CheckUnchanged1000(benchmark::State& state) {
  Table t;
  if (!SyncVarHelper::CheckSyncVar(true, t.table, 5000).IsNull()) Fail("an unchanged table sent a batch");
  for (auto _ : state) benchmark::DoNotOptimize(SyncVarHelper::CheckSyncVar(true, t.table, 5000));
  state.SetItemsProcessed(state.iterations() * t.table.Count());
}

void BM_CheckTenChanged1000(benchmark::State& state) {
  Table t;
  Table peer;
  t.Change(7);
  const auto batch = SyncVarHelper::CheckSyncVar(true, t.table, 5000);
  SyncVarHelper::SyncVarHandler(peer.table, batch, 0, batch.Length(), 5000);
  for (int i = 0; i < 5; ++i) {
    if (peer.units[static_cast<size_t>(i * 50)]->hp.Get() != 7 + i) Fail("a changed hp did not travel");
    if (peer.units[static_cast<size_t>(i * 50 + 25)]->level->Value() != 7 + i) Fail("a changed level did not travel");
  }
  int32_t round = 100;
  for (auto _ : state) {
    t.Change(round++);
    benchmark::DoNotOptimize(SyncVarHelper::CheckSyncVar(true, t.table, 5000));
  }
  state.SetItemsProcessed(state.iterations() * t.table.Count());
}

BENCHMARK(BM_CheckUnchanged1000);
BENCHMARK(BM_CheckTenChanged1000);

}  // namespace
