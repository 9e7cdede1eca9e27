// The fan-out load's counting: batch heads tallied without decoding, the
// judgement against the reference client, and the reference's full decode.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "net/testdata/test_client.h"
#include "runtime/buffers/segment_guard.h"
#include "serialize/net_convert_fast2.h"
#include "serialize/operation.h"
#include "server/server_types.h"
#include "server/testdata/fanout_driver.h"

namespace {

using Net::Testing::BatchCheck;
using Net::Testing::BatchTally;
using Net::Testing::FanoutOperation;

// A batch head as the scene encodes it (frame, count), the bodies left out:
// the tally reads only the head.
std::vector<uint8_t> Head(uint32_t frame, uint32_t count) {
  std::vector<uint8_t> p{3};
  for (auto v : {frame, count}) {
    const auto c = Net::Testing::Compact(v);
    p.insert(p.end(), c.begin(), c.end());
  }
  return p;
}

TEST(FanoutCheck, JudgeFindsMissingFramesWrongCountsAndShortClients) {
  // Frames 4, 5, 6 with 2, 2, 1 operations: 5 sent. Frame 5 came in two
  // packets at the reference (the scene splits large batches).
  BatchTally ref, same, missing, wrong, shifted;
  for (auto [f, c] : std::vector<std::pair<uint32_t, uint32_t>>{{4, 2}, {5, 1}, {5, 1}, {6, 1}}) {
    const auto h = Head(f, c);
    ASSERT_TRUE(ref.Add(h.data(), h.size()));
  }
  for (auto [f, c] : std::vector<std::pair<uint32_t, uint32_t>>{{4, 2}, {5, 2}, {6, 1}}) {
    const auto h = Head(f, c);
    same.Add(h.data(), h.size());
  }
  for (auto [f, c] : std::vector<std::pair<uint32_t, uint32_t>>{{4, 2}, {6, 1}}) {
    const auto h = Head(f, c);
    missing.Add(h.data(), h.size());
  }
  for (auto [f, c] : std::vector<std::pair<uint32_t, uint32_t>>{{4, 2}, {5, 1}, {6, 2}}) {
    const auto h = Head(f, c);
    wrong.Add(h.data(), h.size());
  }
  // Right total, but joined a frame late and got one frame more at the end.
  for (auto [f, c] : std::vector<std::pair<uint32_t, uint32_t>>{{5, 2}, {6, 1}, {7, 2}}) {
    const auto h = Head(f, c);
    shifted.Add(h.data(), h.size());
  }
  const auto v = Net::Testing::Judge({&ref, &same, &missing, &wrong, &shifted}, 0, 5);
  EXPECT_EQ(v.complete, 2);
  EXPECT_EQ(v.missingFrames, 1 + 1);  // `missing` lacks frame 5, `shifted` frame 4
  EXPECT_EQ(v.shortClients, 1);
  EXPECT_GE(v.wrongCounts, 1);

  // A head that does not read is counted, not taken.
  BatchTally bad;
  const uint8_t cut[] = {3, 2, 5};
  EXPECT_FALSE(bad.Add(cut, sizeof cut));
  EXPECT_EQ(bad.malformed, 1);
  EXPECT_EQ(bad.operations, 0);
}

TEST(FanoutCheck, ReferenceDecodeChecksEachSendersSequence) {
  Net::Server::ServerTypesModule();
  const FanoutOperation op;
  EXPECT_EQ(op.operationSize, 32u);
  // Operations as two clients sent them, stamped, then batched by the codec.
  auto stamped = [&](uint32_t client, uint32_t seq) {
    std::vector<uint8_t> list = op.list;
    FanoutOperation::Stamp(list.data() + op.stampAt, client, seq, FanoutOperation::NowUs());
    const auto a = Net::Array<uint8_t>::FromVector(list);
    return Net::Serialize::NetConvertFast2::DeserializeObject<Net::Share::OperationList>(
               Net::System::UnpooledSegment(a, 0, a.Length()), true)
        .operations[0];
  };
  auto batch = [&](uint32_t frame, std::vector<Net::Share::Operation> ops) {
    Net::System::SegmentGuard s(Net::Serialize::NetConvertFast2::SerializeObject(
        Net::Share::OperationList(frame, Net::Array<Net::Share::Operation>::FromVector(ops))));
    const auto a = s->ToArray(false, false);
    return std::vector<uint8_t>(a.data(), a.data() + a.Length());
  };
  BatchCheck check(2);
  const auto b1 = batch(1, {stamped(0, 1), stamped(1, 1)});
  check.Decode(b1.data(), b1.size(), FanoutOperation::NowUs());
  EXPECT_EQ(check.errors, 0);
  EXPECT_EQ(check.operations, 2);
  EXPECT_EQ(check.latencyUs.size(), 2u);
  // The tally reads the same payload's head.
  BatchTally t;
  ASSERT_TRUE(t.Add(b1.data(), b1.size()));
  EXPECT_EQ(t.operations, 2);
  EXPECT_EQ(t.first, 1u);

  // A repeated sequence number, a skipped one and an unknown client are each an error.
  const auto b2 = batch(2, {stamped(0, 1), stamped(1, 3), stamped(7, 1)});
  check.Decode(b2.data(), b2.size(), FanoutOperation::NowUs());
  EXPECT_EQ(check.errors, 3);
  // So is a payload that does not decode.
  const uint8_t junk[] = {3, 1, 1, 1, 9};
  check.Decode(junk, sizeof junk, FanoutOperation::NowUs());
  EXPECT_EQ(check.errors, 4);
}

}  // namespace
