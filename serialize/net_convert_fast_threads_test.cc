// ctest-labels: concurrency
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "serialize/clone_helper.h"
#include "serialize/net_convert_binary.h"
#include "serialize/net_convert_fast.h"
#include "serialize/testdata/clone_types.h"

namespace Net::Serialize {
namespace {

using CloneTest::Hero;
using CloneTest::Item;
using Share::FuncData;
using Share::RpcHash;
using Share::RPCModel;

// Encoders, decoders and serializer copies on several threads share the
// pool, the member cache (first uses build lists) and the tables, while
// another thread registers more types.
TEST(NetConvertFastThreadsTest, CodecsAndCopiesRunTogether) {
  const Module& m = CloneTest::CloneTestTypesModule();
  // Hero and Item are registered before the first worker starts, so no worker depends on how far
  // the registering thread has got.
  NetConvertFast::Init();
  NetConvertFast::AddSerializeType<std::shared_ptr<Hero>>();
  NetConvertFast::AddSerializeType<std::shared_ptr<Item>>();

  constexpr int kThreads = 4;
  constexpr int kRounds = 150;
  // Workers count failures instead of asserting, and the main thread checks the total once after
  // the joins. One bad round can add up to three.
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &failures] {
      for (int r = 0; r < kRounds; ++r) {
        auto hero = std::make_shared<Hero>();
        // Ids of different threads never meet, because r stays below 150: thread 2 in round 7 uses
        // 2007. A value taken from another thread's payload would show up as a wrong id.
        hero->id = t * 1000 + r;
        hero->name = "h" + std::to_string(r);
        auto item = std::make_shared<Item>();
        item->id = r;
        hero->items = Net::Array<std::shared_ptr<Item>>{item};
        RPCModel model(0, std::string("Go"),
                       Net::Array<Object>{Object::Box(hero), Object::Box(item), Object::Box(int32_t{r})}, false, true,
                       RpcHash(3));
        const auto payload = NetConvertFast::Serialize(model);
        FuncData d = NetConvertFast::Deserialize(payload, 0, payload.Length());
        // The error flag and the length come first, so short-circuiting keeps a failed decode from
        // being indexed.
        if (d.error || d.pars.Length() != 3 || d.pars[0].To<std::shared_ptr<Hero>>()->id != hero->id ||
            d.pars[1].To<std::shared_ptr<Item>>()->id != r || d.pars[2].To<int32_t>() != r)
          failures.fetch_add(1);
        auto copy = CloneHelper::Instance<std::shared_ptr<Hero>>(Object::Box(hero));
        if (copy == hero || copy->id != hero->id || copy->items[0]->id != r) failures.fetch_add(1);
        auto deep = CloneHelper::DeepCopy<std::shared_ptr<Hero>>(Object::Box(hero));
        // Unlike the check on the first copy, this one requires the nested Item to be a new object
        // with the same id.
        if (deep->items[0] == item || deep->items[0]->id != r) failures.fetch_add(1);
      }
    });
  }
  // Capturing m by reference holds because this thread is joined before the test function returns.
  threads.emplace_back([&m] {
    NetConvertFast::AddNameSpaceTypes(&m, "Fast.A");
    NetConvertFast::AddNameSpaceTypes(&m, "Fast.B");
  });
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
  // The exact count, read after the joins, shows that concurrent registration neither lost a type
  // nor counted one twice.
  EXPECT_EQ(NetConvertFast::Types().size(), 85u);
  NetConvertFast::Init();
}

}  // namespace
}  // namespace Net::Serialize
