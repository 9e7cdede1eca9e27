/*
 * Checks the bound for queued and for single frames, and that Clear leaves nothing waiting.
 */
#include "platform/net/ordered_output_buffer.h"

#include <gtest/gtest.h>

#include <vector>

namespace Net {
namespace {

TEST(OrderedOutputBuffer, BoundAndEmptyState) {
  OrderedOutputBuffer b;
  const std::vector<uint8_t> frame(100, 1);
  EXPECT_TRUE(b.Append(frame, 250));
  EXPECT_TRUE(b.Append(frame, 250));
  // 200 bytes wait, but 250 - 100 allows only 150.
  EXPECT_FALSE(b.Append(frame, 250));
  EXPECT_EQ(b.Pending(), 200u);
  b.Clear();
  EXPECT_EQ(b.Pending(), 0u);
  EXPECT_FALSE(b.Append(std::vector<uint8_t>(300), 250));
}

}  // namespace
}  // namespace Net
