// ctest-labels: concurrency
// Members and SyncVariables written on an engine thread while a network
// thread checks one table and applies its batches to another (and applies
// received values to the first): no value is torn and no change is lost.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "net/net_types.h"
#include "net/rpc/sync_var.h"
#include "net/testdata/test_client.h"
#include "platform/reflection/registry.h"

namespace Net::Testing {
namespace {

using Share::SyncField;
using Share::SyncVar;
using Share::SyncVarHelper;

struct Pawn {
  Pawn() {
    // The Field entry for level carries no SyncVar, unlike gold and name, so its id and authorize
    // flag are set on the object itself. The 3 stays clear of the ids 1 and 2 used below.
    level->id = 3;
    level->authorize = true;
  }
  SyncField<int64_t> gold;
  SyncField<std::string> name;
  std::shared_ptr<Share::SyncVariable<std::string>> level = std::make_shared<Share::SyncVariable<std::string>>();
  std::atomic<int> torn{0};
  // Text repeats one character, so a value mixing two writes differs from now.size() copies of its
  // first character and is counted.
  void OnName(std::string, std::string now) {
    if (!now.empty() && now != std::string(now.size(), now[0])) torn.fetch_add(1);
  }
};

// Lengths run from 8 to 47 and letters from a to z, so neighbouring rounds differ in both:
// Text(39) is 47 times 'n', Text(40) is 8 times 'o'.
std::string Text(int i) { return std::string(static_cast<size_t>(8 + i % 40), static_cast<char>('a' + i % 26)); }

TEST(SyncVarThreads, EngineWritesWhileTheNetworkThreadChecksAndApplies) {
  NetTypesModule();
  Registry::LoadModule("SyncVarThreadsTest", [](ModuleBuilder& m) {
    Share::RegisterSyncVariable<std::string>(m);
    m.Type<Pawn>("SyncThreads.Pawn")
        .DefaultCtor()
        .Method("OnName", &Pawn::OnName)
        .Field("gold", &Pawn::gold, SyncVar{.id = 1})
        .Field("name", &Pawn::name, SyncVar{"OnName", 2})
        .Field("level", &Pawn::level);
  });
  ManualTickClock clock{1000};
  ManualExecutor executor;
  auto from = TestClient::Create(clock, executor, true);
  auto to = TestClient::Create(clock, executor, true);
  auto a = std::make_shared<Pawn>();
  auto b = std::make_shared<Pawn>();
  from->AddRpc(a);
  to->AddRpc(b);

  constexpr int kRounds = 20000;
  std::atomic<bool> done{false};
  // One pass carries changes from `from` to `to`. The first lock is released before the second is
  // taken, so pump never holds both and imposes no lock order between the clients.
  auto pump = [&] {
    Net::Array<uint8_t> batch;
    {
      std::lock_guard<std::recursive_mutex> g(from->RpcSyncRoot());
      batch = SyncVarHelper::CheckSyncVar(true, from->SyncVarDic(), 0);
    }
    if (batch.IsNull()) return;
    std::lock_guard<std::recursive_mutex> g(to->RpcSyncRoot());
    SyncVarHelper::SyncVarHandler(to->SyncVarDic(), batch, 0, batch.Length(), 0);
  };
  std::thread network([&] {
    while (!done.load(std::memory_order_acquire)) pump();
  });
  std::thread engine([&] {
    for (int i = 1; i <= kRounds; ++i) {
      a->gold.Set(i);
      a->name.Set(Text(i));
      a->level->Set(Text(i + 1));
    }
    // Pairs with the acquire load in the network loop. That loop can still exit without a check
    // after the final Set, which is why pump runs once more after the joins.
    done.store(true, std::memory_order_release);
  });
  engine.join();
  network.join();
  pump();  // whatever the last pass missed
  // Intermediate rounds may be skipped; the last must arrive. For 20000 that is eight times 'g' in
  // name, and for 20001 nine times 'h' in level.
  EXPECT_EQ(b->gold.Get(), kRounds);
  EXPECT_EQ(b->name.Get(), Text(kRounds));
  EXPECT_EQ(b->level->Value(), Text(kRounds + 1));
  EXPECT_EQ(b->torn.load(), 0);
}

}  // namespace
}  // namespace Net::Testing
