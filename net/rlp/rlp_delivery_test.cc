/*
 * Sends ten messages each way between two kernels over a link that loses, repeats and reorders
 * datagrams, and expects each side to hand out exactly what the other sent. The test is its own
 * event loop: it delivers what the link has due, updates and drains both kernels, then sets the
 * clock to the earliest next event. It runs for each pair of loss rate and flow control mode
 * listed at the end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "net/rlp/rlp_kernel.h"
#include "net/testdata/lossy_link.h"
#include "runtime/buffers/buffer_pool.h"
#include "runtime/buffers/segment_guard.h"

namespace Net::Share {
namespace {

using Bytes = std::vector<uint8_t>;
using Testing::LinkOptions;
using Testing::LossyLink;

struct Cell {
  double loss;
  FlowControlMode mode;
  uint64_t seed;
};

// The index changes neighbouring bytes and the seed shifts the whole pattern, so misplaced
// fragments and mixed-up messages show in the comparison. Seed 1 starts 65, 74, 82.
Bytes Payload(size_t length, uint32_t seed) {
  Bytes b(length);
  for (size_t i = 0; i < length; ++i) b[i] = static_cast<uint8_t>((seed * 131 + i * 17) >> 1);
  return b;
}

// Two kernels through the lossy link on a manual clock; the driver jumps
// straight to the next due time.
class DeliveryTest : public ::testing::TestWithParam<Cell> {};

TEST_P(DeliveryTest, EveryMessageArrivesOnceInOrderAndIntact) {
  const Cell cell = GetParam();
  // Taken before the kernels exist, so the last check can tell whether they gave back what they
  // took from the pool.
  const int64_t outstanding = System::BufferPool::Outstanding();
  ManualTickClock clock(1000);
  LinkOptions options;
  options.loss = cell.loss;
  options.duplicate = 0.05;
  options.reorder = 0.05;
  options.rttMin = 40;
  options.rttMax = 120;
  options.jitter = 20;
  options.seed = cell.seed;
  LossyLink link(clock, options);
  RlpKernel a(clock), b(clock);
  RlpKernel* ends[2] = {&a, &b};
  for (int side = 0; side < 2; ++side) {
    ends[side]->FlowControl(cell.mode);
    ends[side]->OnSender([&link, side](Net::Array<uint8_t> s) { link.Send(side, std::move(s)); });
  }
  // Sizes from 1 byte to 16 fragments of the default MTU; under 64 KiB each way.
  const std::vector<size_t> sizes = {1, 2, 50, 1299, 1300, 1301, 2600, 4000, 20800, 7};
  std::vector<Bytes> sent[2], got[2];
  for (int side = 0; side < 2; ++side) {
    for (size_t k = 0; k < sizes.size(); ++k) {
      // B sends the sizes in reverse: 7 bytes first, 20800 second.
      const size_t length = side == 0 ? sizes[k] : sizes[sizes.size() - 1 - k];
      sent[side].push_back(Payload(length, static_cast<uint32_t>(k * 2 + side)));
      ends[side]->Send(Net::Array<uint8_t>::FromVector(Bytes(sent[side].back())));
    }
  }
  auto drain = [&](int side) {
    for (;;) {
      System::SegmentGuard m;
      if (ends[side]->Receive(m) <= 0) break;
      got[side].emplace_back(m->Buffer().data() + m->Offset(), m->Buffer().data() + m->Offset() + m->Count());
    }
  };
  const uint32_t start = clock.NowMs();
  const uint32_t bound = 600000;  // simulated ms
  int64_t steps = 0;
  // Delivery alone does not end the loop; both senders must also have seen their last
  // acknowledgement.
  while (got[0].size() < sizes.size() || got[1].size() < sizes.size() || a.SenderDictCount() > 0 ||
         b.SenderDictCount() > 0) {
    ASSERT_LT(TickDifference(clock.NowMs(), start), static_cast<int32_t>(bound)) << "not delivered in time";
    // Catches a loop that spins without moving the clock, which the bound on simulated time would
    // miss.
    ASSERT_LT(++steps, 2000000);
    for (auto& due : link.TakeDue()) {
      RlpKernel& to = *ends[due.direction == 0 ? 1 : 0];
      // Repeats may be Ignored, but nothing one kernel wrote may be Refused by the other.
      EXPECT_NE(to.Input(due.datagram, 0, due.datagram.Length()), RlpInputStatus::Refused);
    }
    a.Update();
    b.Update();
    drain(0);
    drain(1);
    std::optional<uint32_t> next;
    for (auto t : {link.NextDelivery(), a.NextDueTick(), b.NextDueTick()})
      if (t && (!next || TickDifference(*t, *next) < 0)) next = t;
    // With nothing pending no progress is possible, and the comparisons below judge the outcome.
    if (!next) break;
    if (TickDifference(*next, clock.NowMs()) > 0) clock.Set(*next);
  }
  // A's messages arrive at B, B's at A.
  EXPECT_EQ(got[1], sent[0]);
  EXPECT_EQ(got[0], sent[1]);
  EXPECT_EQ(link.InFlight(), 0u);
  a.Dispose();
  b.Dispose();
  EXPECT_EQ(System::BufferPool::Outstanding(), outstanding);
  RecordProperty("simulated_ms", static_cast<int>(TickDifference(clock.NowMs(), start)));
}

INSTANTIATE_TEST_SUITE_P(LossAndFlowControl, DeliveryTest,
                         ::testing::Values(Cell{0.0, FlowControlMode::Normal, 11},
                                           Cell{0.1, FlowControlMode::Normal, 12},
                                           Cell{0.3, FlowControlMode::Normal, 13},
                                           Cell{0.0, FlowControlMode::Quick, 21}, Cell{0.1, FlowControlMode::Quick, 22},
                                           Cell{0.3, FlowControlMode::Quick, 23}),
                         [](const ::testing::TestParamInfo<Cell>& info) {
                           // Test names must be unique in the suite and free of punctuation, hence
                           // the loss as a whole percentage: 0.3 in Quick mode gives QuickLoss30.
                           return std::string(info.param.mode == FlowControlMode::Quick ? "Quick" : "Normal") + "Loss" +
                                  std::to_string(static_cast<int>(info.param.loss * 100));
                         });

}  // namespace
}  // namespace Net::Share
