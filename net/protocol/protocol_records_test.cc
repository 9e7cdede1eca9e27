/*
 * Checks the text forms of the send and receive records, then the defaults and conversions their
 * constructors apply. Where a time is derived, a manual clock makes the result exact.
 */
#include "net/protocol/protocol_records.h"

#include <gtest/gtest.h>

#include "net/net_types.h"
#include "net/protocol/public_records.h"
#include "runtime/buffers/buffer_pool.h"
#include "runtime/buffers/segment_guard.h"
#include "serialize/net_cmd.h"

namespace Net::Share {
namespace {

TEST(ProtocolRecordsTest, Texts) {
  NetTypesModule();
  // A request for 300 bytes yields a 512-byte segment, and the text reports that capacity.
  System::SegmentGuard g = System::SegmentGuard::Take(300);
  const RevdDataBuffer r(Object::Box(std::string("player")), g.Get(), 3, 4, true);
  EXPECT_EQ(r.ToString(), "player - buffer:512 - reliable:True");
  EXPECT_EQ(RevdDataBuffer().ToString(), " - buffer:0 - reliable:False");

  // The command of the first entry of a frame without a package head.
  Net::Array<uint8_t> frame{3, 0, 0, 0, 0, 'J', NetCmd::SendHeartbeat, 0};
  // Index 6 holds the command: five prefix bytes, then 'J', then the command itself.
  EXPECT_EQ(SendDataBuffer(Object::Box(int32_t{7}), frame, true).ToString(),
            "7 - buffer:8 - reliable:True - cmd:SendHeartbeat");
  // Two bytes don't reach index 6, so the name after "cmd:" stays empty.
  EXPECT_EQ(SendDataBuffer(Object(), Net::Array<uint8_t>{1, 2}).ToString(), " - buffer:2 - reliable:False - cmd:");
}

TEST(ProtocolRecordsTest, ConstructorsAndSets) {
  const RTProgress a(50.5f, RTState::Download);
  EXPECT_FALSE(a.name.has_value());
  const RTProgress b(std::string("f.bin"), 100, RTState::Complete);
  EXPECT_EQ(b.name, "f.bin");

  // The raw constructor replaces commands below 5; 5 is the first one kept.
  for (uint8_t cmd : {0, 1, 4}) EXPECT_EQ(SendBuffer(cmd, Net::Array<uint8_t>(1)).cmd, NetCmd::OtherCmd);
  EXPECT_EQ(SendBuffer(5, Net::Array<uint8_t>(1)).cmd, 5);
  EXPECT_FALSE(SendBuffer(5, Net::Array<uint8_t>(1)).kernel);
  // The kernel constructor has no such replacement, so command 1 survives.
  const SendBuffer k(1, std::string("Move"), Net::Array<Object>(0));
  EXPECT_TRUE(k.kernel);
  EXPECT_EQ(k.cmd, 1);

  FrameList f(uint16_t{9});
  EXPECT_EQ(f.frameLen, 9);
  EXPECT_TRUE(f.Add(3));
  // A repeated index is refused and leaves the count at 1.
  EXPECT_FALSE(f.Add(3));
  EXPECT_TRUE(f.ContainsKey(3));
  EXPECT_EQ(f.Count(), 1);

  ManualWallClock clock{DateTime(2026, 1, 2, 3, 4, 5).Ticks(), 0};
  EXPECT_EQ(RevdAck(1.5, clock).time, DateTime(2026, 1, 2, 3, 4, 5).AddSeconds(1.5));
  EXPECT_EQ(DataModel().buffers.Count(), 0);
  EXPECT_EQ(Constituency("s1", "10.0.0.1", 9543).port, 9543);
  EXPECT_EQ(Constituency("s1", 12, "busy").online, 12);
  EXPECT_TRUE(NetSystem::CreateScene.load());
}

}  // namespace
}  // namespace Net::Share
