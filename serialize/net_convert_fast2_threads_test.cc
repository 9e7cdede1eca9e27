// ctest-labels: concurrency
// Threads encode and decode operation lists and models while another thread
// runs Init again: readers keep the snapshot they took, registration never
// races them.
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/buffers/buffer_pool.h"
#include "runtime/buffers/segment_guard.h"
#include "serialize/net_convert_fast2.h"
#include "serialize/operation.h"
#include "serialize/serialize_types.h"

namespace {

using Net::Object;
using Net::Serialize::NetConvertFast2;
using Net::Share::Operation;
using Net::Share::OperationList;

// The main thread does the repeated Init calls, and four workers do the coding. Workers only count
// mismatches in bad, and the gtest checks run once they have joined.
TEST(NetConvertFast2Threads, CodecsRunWhileInitRunsAgain) {
  NetConvertFast2::Init();
  std::atomic<bool> stop{false};
  std::atomic<int> bad{0};
  std::atomic<int> rounds{0};
  auto worker = [&](int seed) {
    // Relaxed order is enough because the flag publishes no other data; join orders the final
    // reads of the counters.
    while (!stop.load(std::memory_order_relaxed)) {
      Net::Array<Operation> ops(8);
      for (int i = 0; i < 8; ++i)
        ops[i] = Operation(109, seed * 100 + i, Net::Vector3(1, 2, 3), Net::Quaternion(0, 0, 0, 1));
      const OperationList list(static_cast<uint32_t>(seed), ops);
      const Net::Array<uint8_t> bytes = NetConvertFast2::SerializeObject(list)->ToArray(true, false);
      const OperationList back = NetConvertFast2::DeserializeObject<OperationList>(
          Net::System::UnpooledSegment(bytes, 0, bytes.Length()), true);
      // Each worker has its own seed, so data mixed up between threads shows: seed 3 expects frame
      // 3 and a last identity of 307.
      if (back.frame != static_cast<uint32_t>(seed) || back.operations.Length() != 8 ||
          back.operations[7].identity != seed * 100 + 7)
        bad.fetch_add(1);
      Net::Share::RPCModel m;
      m.func = "F";
      m.pars = Net::Array<Object>{Object::Box(seed), Object::Box(list), Object()};
      const Net::Array<uint8_t> payload = NetConvertFast2::SerializeModel(m);
      const auto fd = NetConvertFast2::DeserializeModel(Net::System::UnpooledSegment(payload, 0, payload.Length()));
      if (fd.error || fd.pars.Length() != 3 || fd.pars[0].To<int32_t>() != seed) bad.fetch_add(1);
      rounds.fetch_add(1, std::memory_order_relaxed);
    }
  };
  std::vector<std::thread> threads;
  for (int i = 1; i <= 4; ++i) threads.emplace_back(worker, i);
  // Init runs until the workers have done their rounds meanwhile.
  int inits = 0;
  // Goes on until there are 40 Inits and 200 rounds, while the cap of 2000 Inits keeps slow
  // workers from holding the loop; too few rounds then fail the check below.
  while ((inits < 40 || rounds.load() < 200) && inits < 2000) {
    NetConvertFast2::Init();
    ++inits;
  }
  // Must come before the joins, since the workers loop until they see it.
  stop = true;
  for (auto& t : threads) t.join();
  EXPECT_EQ(bad.load(), 0);
  EXPECT_GE(rounds.load(), 200);
  // The count after many Inits shows that a repeat does not add entries twice.
  EXPECT_EQ(NetConvertFast2::Types().Count(), 96);
}

}  // namespace
