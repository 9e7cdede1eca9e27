/*
 * Exercises the fakes from both sides: the test plays the peer through a FakeLink and the code
 * under test through the ISocket, then does the same with a FakeRlp. Each test builds its own
 * factory or kernel, so no state passes between tests. Within a test the order matters, because
 * queued bytes and armed faults left by one step decide what the next one sees.
 */
#include "net/testdata/fake_transport.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/core/errors.h"

namespace Net::Testing {
namespace {

// Trims the buffer to the count received, so comparing the result checks length and content
// together; r gives the caller the flags.
std::vector<uint8_t> Read(ISocket& s, size_t capacity, IoResult& r) {
  std::vector<uint8_t> buffer(capacity);
  r = s.Receive(buffer);
  buffer.resize(r.count);
  return buffer;
}

TEST(FakeTransport, DatagramsKeepTheirBoundsAndStreamsSplitAnywhere) {
  FakeSocketFactory factory;
  auto udp = factory.Create(SocketKind::Udp);
  // LastLink follows the newest socket, so the link is fetched before the next Create.
  auto link = factory.LastLink();
  link->Feed(std::vector<uint8_t>{1, 2, 3});
  link->Feed(std::vector<uint8_t>{4});
  EXPECT_TRUE(udp->Readable());
  IoResult r;
  EXPECT_EQ(Read(*udp, 2, r), (std::vector<uint8_t>{1, 2}));
  EXPECT_TRUE(r.truncated);  // the rest of the datagram is gone
  EXPECT_EQ(Read(*udp, 8, r), (std::vector<uint8_t>{4}));
  Read(*udp, 8, r);
  EXPECT_TRUE(r.wouldBlock);

  auto tcp = factory.Create(SocketKind::Tcp);
  auto stream = factory.LastLink();
  stream->Feed(std::vector<uint8_t>{1, 2, 3});
  stream->Feed(std::vector<uint8_t>{4, 5});
  EXPECT_EQ(Read(*tcp, 2, r), (std::vector<uint8_t>{1, 2}));
  // There is room for 8 bytes and 3 are unread, yet only the rest of the first chunk arrives.
  EXPECT_EQ(Read(*tcp, 8, r), (std::vector<uint8_t>{3}));
  EXPECT_EQ(Read(*tcp, 8, r), (std::vector<uint8_t>{4, 5}));
  stream->PeerClose();
  Read(*tcp, 8, r);
  EXPECT_TRUE(r.closed);
  EXPECT_EQ(factory.Links().size(), 2u);
}

TEST(FakeTransport, WritesReadinessAndFaults) {
  FakeSocketFactory factory;
  auto s = factory.Create(SocketKind::Udp);
  auto link = factory.LastLink();
  // Connect returns an error code, which converts to false on success.
  EXPECT_FALSE(s->Connect(EndPoint::Loopback(9)));
  EXPECT_EQ(link->Remote(), EndPoint::Loopback(9));
  const std::vector<uint8_t> a{7, 7};
  EXPECT_EQ(s->Send(a).count, 2u);
  auto written = link->TakeWritten();
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0].Length(), 2);

  link->ForceReadable(true);
  EXPECT_TRUE(s->Readable());
  link->ForceReadable(false);
  // This byte is never read in this test. It first shows that the forced value beats the queue,
  // and later that the armed receive fault beats waiting data.
  link->Feed(std::vector<uint8_t>{1});
  EXPECT_FALSE(s->Readable());
  link->ForceReadable(std::nullopt);
  EXPECT_TRUE(s->Readable());

  link->SetWritable(false);
  EXPECT_FALSE(s->Writable());
  EXPECT_TRUE(s->Send(a).wouldBlock);
  link->SetWritable(true);

  const auto reset = std::make_error_code(std::errc::connection_reset);
  link->FailSend(reset);
  EXPECT_EQ(s->Send(a).error, reset);
  EXPECT_TRUE(s->Send(a).Ok());  // once
  link->FailReceive(reset);
  std::vector<uint8_t> buffer(4);
  EXPECT_EQ(s->Receive(buffer).error, reset);
  link->FailConnect(reset);
  EXPECT_EQ(s->Connect(EndPoint::Loopback(1)), reset);
  link->FailBind(reset);
  EXPECT_EQ(s->Bind(EndPoint::Any(0)), reset);

  s->Close();
  EXPECT_TRUE(link->Closed());
  EXPECT_FALSE(s->Send(a).Ok());
  factory.FailCreate(true);
  EXPECT_THROW(factory.Create(SocketKind::Tcp), IOError);
}

TEST(FakeTransport, KernelRecordsAndDelivers) {
  FakeRlp kernel;
  std::vector<Net::Array<uint8_t>> out;
  // Send calls the handler before it returns, so out can be checked straight afterwards and the
  // captured reference stays valid.
  kernel.OnSender([&](Net::Array<uint8_t> f) { out.push_back(f); });
  kernel.Send(Net::Array<uint8_t>::FromVector({1, 2}));
  EXPECT_EQ(out.size(), 1u);
  Net::Array<uint8_t> frame = Net::Array<uint8_t>::FromVector({9, 8, 7, 6});
  EXPECT_EQ(kernel.Input(frame, 1, 2), Share::RlpInputStatus::Accepted);
  // Index 3 plus count 2 is 5, past the 4 bytes of the array. The refused call leaves no record,
  // hence the single input below.
  EXPECT_EQ(kernel.Input(frame, 3, 2), Share::RlpInputStatus::Refused);  // outside the array
  ASSERT_EQ(kernel.Inputs().size(), 1u);
  EXPECT_EQ(kernel.Inputs()[0][0], 8);
  const std::vector<uint8_t> message{5, 5, 5};
  kernel.Deliver(message);
  System::SegmentGuard got;
  EXPECT_EQ(kernel.Receive(got), 3);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->Count(), 3);
  System::SegmentGuard none;
  // With the queue drained, the guard passed in must stay empty.
  EXPECT_EQ(kernel.Receive(none), 0);
  EXPECT_FALSE(none);
}

}  // namespace
}  // namespace Net::Testing
