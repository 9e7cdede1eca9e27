// ctest-labels: concurrency
// Both codecs on several threads while first uses build member lists and
// another thread registers types.
#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <thread>
#include <vector>

#include "platform/engine/value_types.h"
#include "serialize/net_convert.h"
#include "serialize/net_convert_binary.h"
#include "serialize/testdata/test_types.h"

namespace Net::Serialize {
namespace {

using namespace Testing;
using Share::FuncData;
using Share::RPCModel;

// Four workers send the same parameters through both codecs while a fifth thread registers types.
// AllKinds starts without a member list, so the workers' first encodes can race to build it.
TEST(NetConvertThreadsTest, EncodeAndDecodeWhileListsBuildAndTypesRegister) {
  SerializeTestTypesModule();
  NetConvertBinary::Init();
  // Registered without member lists: the codecs build them on first use.
  NetConvertBinary::AddNetworkTypeAssembly(Net::TypeOf<AllKinds>());

  constexpr int kWorkers = 4;
  constexpr int kRounds = 200;
  // The count is 5: four workers and the registering thread. None passes the barrier before all
  // have arrived, which makes first uses and registration overlap.
  std::barrier start(kWorkers + 1);
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int w = 0; w < kWorkers; ++w) {
    // w is captured by value because the loop changes it. The other captures refer to locals that
    // outlive the threads, since all are joined below.
    threads.emplace_back([&, w] {
      start.arrive_and_wait();
      for (int i = 0; i < kRounds; ++i) {
        auto v = std::make_shared<AllKinds>();
        // i stays below 200, so the numbers of two workers never meet: worker 3 in round 12 writes
        // 3012.
        v->i32 = w * 1000 + i;
        v->inner = std::make_shared<Inner>();
        v->inner->a = i;
        // y carries the worker number, which the check of the second codec's result compares.
        v->points = Net::Array<Point>{Point{i, w}};
        auto node = std::make_shared<Node>();
        node->value = i;
        const Net::Array<Net::Object> pars{Net::Object::Box(v), Net::Object::Box(node), Net::Object::Box(int32_t{i})};
        // Odd rounds pass true and even rounds false, and the decode below repeats the same
        // choice.
        Net::Array<uint8_t> a = NetConvertBinary::SerializeModel(RPCModel(1, "T", pars), (i & 1) != 0);
        FuncData fa = NetConvertBinary::DeserializeModel(a, 0, a.Length(), (i & 1) != 0);
        Net::Array<uint8_t> b = NetConvert::Serialize(RPCModel(1, "T", pars));
        FuncData fb = NetConvert::Deserialize(b);
        if (fa.error || fb.error || fa.pars.Length() != 3 || fb.pars.Length() != 3 ||
            fa.pars[0].To<std::shared_ptr<AllKinds>>()->i32 != w * 1000 + i ||
            fb.pars[0].To<std::shared_ptr<AllKinds>>()->points[0].y != w)
          failures.fetch_add(1);
      }
    });
  }
  threads.emplace_back([&] {
    start.arrive_and_wait();
    NetConvertBinary::AddSerializeType<Engine::Vector2Int>();
    NetConvertBinary::AddSerializeType<Engine::Vector3Int>();
    NetConvertBinary::AddSerializeType<Engine::RectInt>();
    // The same type is registered again and again on purpose. The final check for 300 members
    // shows that repeats do not append to the list.
    for (int i = 0; i < 50; ++i) {
      NetConvertBinary::AddBaseType<Bits300>();
      NetConvertBinary::GetMembers(Net::TypeOf<Bits300>());
    }
  });
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(NetConvertBinary::GetMembers(Net::TypeOf<Bits300>())->size(), 300u);
}

}  // namespace
}  // namespace Net::Serialize
