/*
 * Drives single kernels, or pairs whose segments are passed by hand, on a clock that moves only
 * when a test moves it, so each resend, window and report falls on a known millisecond. End
 * collects what its kernel emits; a test takes that output, inspects it with Parse or feeds it to
 * another End, and reads messages back with Drain. Encode writes segments directly, malformed ones
 * included. The fixture notes the pool's outstanding count before each test and restores two
 * receive limits after it.
 */
#include "net/rlp/rlp_kernel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "net/net_settings.h"
#include "platform/core/errors.h"
#include "runtime/buffers/buffer_pool.h"
#include "runtime/buffers/segment.h"
#include "runtime/buffers/segment_guard.h"

namespace Net::Share {
namespace {

using System::BufferPool;
using System::SegmentGuard;
using Bytes = std::vector<uint8_t>;

Net::Array<uint8_t> Message(int32_t length, uint8_t seed = 1) {
  Net::Array<uint8_t> m(length);
  for (int32_t i = 0; i < length; ++i) m[i] = static_cast<uint8_t>(seed + i * 7);
  return m;
}

// A segment as a peer writes it: the kind, the numbers, then raw bytes.
Bytes Encode(uint8_t kind, std::vector<uint32_t> numbers, const Bytes& data = {}) {
  SegmentGuard s = SegmentGuard::Take(64 + static_cast<int32_t>(data.size()));
  s->WriteByte(kind);
  for (uint32_t n : numbers) s->Write(n);
  if (!data.empty()) s->Write(data.data(), static_cast<int32_t>(data.size()));
  return Bytes(s->Buffer().data(), s->Buffer().data() + s->Position());
}

struct Parsed {
  uint8_t kind = 0;
  uint32_t p = 0, i = 0, length = 0;
  int32_t dataBytes = 0;
};
// A DAck ends after its package number, hence the early return. For an Ack dataBytes comes out as
// 0; for a Frame it is the size of the fragment's data.
Parsed Parse(const Net::Array<uint8_t>& segment) {
  auto s = System::UnpooledSegment(segment, 0, segment.Length());
  Parsed r;
  r.kind = s->ReadByte();
  r.p = s->ReadUInt32();
  if (r.kind == RlpKernel::DAck) return r;
  r.i = s->ReadUInt32();
  r.length = s->ReadUInt32();
  r.dataBytes = segment.Length() - s->Position();
  return r;
}

// A kernel on a manual clock whose output is kept, not delivered.
struct End {
  // The callback holds this object's address, so an End must stay where it is; the kernel's
  // deleted copy operations already make it neither copyable nor movable.
  explicit End(ManualTickClock& clock) : kernel(clock) {
    kernel.OnSender([this](Net::Array<uint8_t> s) { out.push_back(std::move(s)); });
  }
  // Empties the list before returning, so a kernel that emits while a test loops over the result
  // starts a fresh one.
  std::vector<Net::Array<uint8_t>> Take() { return std::exchange(out, {}); }
  RlpInputStatus Feed(const Net::Array<uint8_t>& s) { return kernel.Input(s, 0, s.Length()); }
  RlpInputStatus Feed(const Bytes& s) { return Feed(Net::Array<uint8_t>::FromVector(Bytes(s))); }
  std::vector<Bytes> Drain() {
    std::vector<Bytes> got;
    for (;;) {
      SegmentGuard m;
      if (kernel.Receive(m) <= 0) break;
      got.emplace_back(m->Buffer().data() + m->Offset(), m->Buffer().data() + m->Offset() + m->Count());
    }
    return got;
  }
  RlpKernel kernel;
  std::vector<Net::Array<uint8_t>> out;
};

class RlpKernelTest : public ::testing::Test {
 protected:
  void SetUp() override { outstanding_ = BufferPool::Outstanding(); }
  // The limits live outside the kernel, so a cap lowered by one test would otherwise decide which
  // packages later tests may open.
  void TearDown() override {
    NetSettings::RlpReceiveWindow.Set(NetSettings::RlpReceiveWindow.Default());
    NetSettings::RlpReassemblyBytes.Set(NetSettings::RlpReassemblyBytes.Default());
  }
  int64_t outstanding_ = 0;
  ManualTickClock clock_{5000};
};

// A fragment is added only past a full MTU: 200 bytes make two of 100, while 201 make 100, 100 and
// 1. Quick mode lets them all leave in one Update, where Normal would stop after the first.
TEST_F(RlpKernelTest, FragmentCountsAtTheMtuBoundary) {
  struct Case {
    int32_t length, fragments, last;
  } cases[] = {{1, 1, 1}, {99, 1, 99}, {100, 1, 100}, {101, 2, 1}, {200, 2, 100}, {201, 3, 1}, {1000, 10, 100}};
  for (const Case& c : cases) {
    End a(clock_);
    a.kernel.MTU(100);
    a.kernel.FlowControl(FlowControlMode::Quick);
    a.kernel.Send(Message(c.length));
    a.kernel.Update();
    auto out = a.Take();
    ASSERT_EQ(static_cast<int32_t>(out.size()), c.fragments) << c.length;
    for (int32_t i = 0; i < c.fragments; ++i) {
      Parsed f = Parse(out[i]);
      EXPECT_EQ(f.kind, RlpKernel::Frame);
      EXPECT_EQ(f.p, 0u);
      EXPECT_EQ(f.i, static_cast<uint32_t>(i));
      EXPECT_EQ(f.length, static_cast<uint32_t>(c.length));
      EXPECT_EQ(f.dataBytes, i + 1 == c.fragments ? c.last : 100) << c.length << " fragment " << i;
    }
  }
}

// Segments sent per second with and without acknowledgements.
TEST_F(RlpKernelTest, PacingOfBothFlowControlModes) {
  // Without acknowledgements, Normal sends its base of 1 and Quick its base of 100 out of the 150
  // fragments. Each acknowledgement raises the allowance and releases another fragment, so with
  // them all 150 leave within the first second in either mode. The RTO of 1000 ms keeps resends
  // out of that second.
  struct Case {
    FlowControlMode mode;
    bool acks;
    int32_t firstSecond;  // segments of A in the first second
  } cases[] = {{FlowControlMode::Normal, false, 1},
               {FlowControlMode::Normal, true, 150},
               {FlowControlMode::Quick, false, 100},
               {FlowControlMode::Quick, true, 150}};
  for (const Case& c : cases) {
    End a(clock_), b(clock_);
    a.kernel.MTU(100);
    b.kernel.MTU(100);
    a.kernel.FlowControl(c.mode);
    a.kernel.Send(Message(15000));  // 150 fragments
    int32_t sent = 0;
    const uint32_t start = clock_.NowMs();
    for (uint32_t t = 0; t < 1000; t += 100) {
      clock_.Set(start + t);
      a.kernel.Update();
      // Every acknowledgement lets one more segment go in the same window.
      for (bool more = true; more;) {
        auto out = a.Take();
        more = !out.empty() && c.acks;
        sent += static_cast<int32_t>(out.size());
        if (!c.acks) continue;
        for (auto& s : out) b.Feed(s);
        // An acknowledgement makes A emit at once, so its output fills again without an Update;
        // the loop ends when a round brings nothing.
        for (auto& ack : b.Take()) a.Feed(ack);
      }
    }
    EXPECT_EQ(sent, c.firstSecond) << static_cast<int>(c.mode) << c.acks;
    // The next window opens one second after the first.
    if (!c.acks) {
      // Fragments already sent are due again by now too, but the new window still limits the total
      // to its base.
      clock_.Set(start + 1000);
      a.kernel.Update();
      EXPECT_EQ(static_cast<int32_t>(a.Take().size()), c.firstSecond);
    }
    clock_.Advance(5000);
  }
}

// Polled every 250 ms, the fragment goes out at 0 and then only after each full RTO. The first
// send is no retransmission, so four sends count as three.
TEST_F(RlpKernelTest, UnacknowledgedFragmentIsResentEveryRto) {
  End a(clock_);
  a.kernel.FlowControl(FlowControlMode::Quick);
  a.kernel.Send(Message(10));
  const uint32_t start = clock_.NowMs();
  std::vector<uint32_t> sentAt;
  for (uint32_t t = 0; t <= 3500; t += 250) {
    clock_.Set(start + t);
    a.kernel.Update();
    for (auto& s : a.Take()) {
      EXPECT_EQ(Parse(s).kind, RlpKernel::Frame);
      sentAt.push_back(t);
    }
  }
  EXPECT_EQ(sentAt, (std::vector<uint32_t>{0, 1000, 2000, 3000}));
  EXPECT_EQ(a.kernel.Retransmissions(), 3);
}

TEST_F(RlpKernelTest, ResendKeepsItsPeriodAcrossTheTickWrap) {
  // The first send is at 4294966895, so the next deadline wraps to 599, and advancing by 999 gives
  // 598. A plain comparison of the numbers would have called the deadline passed right after the
  // first send.
  clock_.Set(0xFFFFFFFFu - 400);
  End a(clock_);
  a.kernel.FlowControl(FlowControlMode::Quick);
  a.kernel.Send(Message(10));
  a.kernel.Update();
  EXPECT_EQ(a.Take().size(), 1u);
  clock_.Advance(999);  // past the wrap, one ms short
  a.kernel.Update();
  EXPECT_TRUE(a.Take().empty());
  EXPECT_EQ(a.kernel.NextDueTick(), std::optional<uint32_t>(clock_.NowMs() + 1));
  clock_.Advance(1);
  a.kernel.Update();
  EXPECT_EQ(a.Take().size(), 1u);
}

TEST_F(RlpKernelTest, ReceiveOrderDuplicatesAndDeliveredPackages) {
  End b(clock_);
  b.kernel.MTU(100);
  const Bytes m0(150, 0xA0), m1(30, 0xB1);
  const Bytes f00 = Encode(RlpKernel::Frame, {0, 0, 150}, Bytes(m0.begin(), m0.begin() + 100));
  const Bytes f01 = Encode(RlpKernel::Frame, {0, 1, 150}, Bytes(m0.begin() + 100, m0.end()));
  const Bytes f10 = Encode(RlpKernel::Frame, {1, 0, 30}, m1);
  // A later message is kept until the earlier one completes.
  EXPECT_EQ(b.Feed(f10), RlpInputStatus::Accepted);
  EXPECT_EQ(b.Feed(f00), RlpInputStatus::Accepted);
  EXPECT_TRUE(b.Drain().empty());
  // A duplicate (here with other bytes) is acknowledged again, not copied.
  EXPECT_EQ(b.Feed(Encode(RlpKernel::Frame, {0, 0, 150}, Bytes(100, 0xEE))), RlpInputStatus::Ignored);
  EXPECT_EQ(b.Feed(f01), RlpInputStatus::Accepted);
  // Completing package 0 releases both messages in one call, and the first 100 bytes of m0 are
  // still 0xA0, not the duplicate's 0xEE.
  EXPECT_EQ(b.Drain(), (std::vector<Bytes>{m0, m1}));
  // A fragment of a delivered message: acknowledged, otherwise ignored.
  b.Take();
  // Package 0 now lies behind revderPackage_. Acknowledging it again lets a peer that missed the
  // first reply stop resending, and no new package is opened.
  EXPECT_EQ(b.Feed(f01), RlpInputStatus::Ignored);
  auto acks = b.Take();
  ASSERT_EQ(acks.size(), 1u);
  Parsed ack = Parse(acks[0]);
  EXPECT_EQ(ack.kind, RlpKernel::Ack);
  EXPECT_EQ(ack.p, 0u);
  EXPECT_EQ(ack.i, 1u);
  EXPECT_EQ(ack.length, 150u);
  EXPECT_EQ(b.kernel.RevderDictCount(), 0);
  EXPECT_TRUE(b.Drain().empty());
  EXPECT_EQ(b.kernel.RevderPackage(), 2u);
  EXPECT_EQ(BufferPool::Outstanding(), outstanding_);
}

// The bytes of docs/WIRE.md's example: the acknowledgement of fragment 0
// of a 3-byte package 0.
TEST_F(RlpKernelTest, AcknowledgementBytes) {
  End b(clock_);
  // Kind 2, package 0, index 0, the length 3 written as the bytes 1 and 3, then the data. The
  // reply repeats the numbers after kind 4. No Update has run, since Input itself sends
  // acknowledgements.
  EXPECT_EQ(b.Feed(Bytes{2, 0, 0, 1, 3, 7, 8, 9}), RlpInputStatus::Accepted);
  auto out = b.Take();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(Bytes(out[0].data(), out[0].data() + out[0].Length()), (Bytes{4, 0, 0, 1, 3}));
  EXPECT_EQ(b.Drain(), (std::vector<Bytes>{{7, 8, 9}}));
}

TEST_F(RlpKernelTest, SmallMessagesRaiseNoProgress) {
  End a(clock_), b(clock_);
  int reports = 0;
  a.kernel.OnSendProgress([&](RTProgress) { ++reports; });
  b.kernel.OnRevdProgress([&](RTProgress) { ++reports; });
  a.kernel.FlowControl(FlowControlMode::Quick);
  // The receiver compares 50 * 1300 = 65000 with the default limit of 65535, and the sender
  // compares the length itself, 64234, so neither reports.
  a.kernel.Send(Message(65534 - 1300));  // 50 fragments, less than ProgressDataLen of fragments
  a.kernel.Update();
  b.kernel.Update();
  for (auto& s : a.Take()) b.Feed(s);
  for (auto& s : b.Take()) a.Feed(s);
  EXPECT_EQ(b.Drain().size(), 1u);
  EXPECT_EQ(reports, 0);
}

TEST_F(RlpKernelTest, ProgressStatesAndCadenceOnBothSides) {
  End a(clock_), b(clock_);
  for (End* e : {&a, &b}) {
    e->kernel.MTU(100);
    e->kernel.ProgressDataLen(500);
  }
  std::vector<RTProgress> sent, revd;
  a.kernel.OnSendProgress([&](RTProgress p) { sent.push_back(p); });
  b.kernel.OnRevdProgress([&](RTProgress p) { revd.push_back(p); });
  a.kernel.FlowControl(FlowControlMode::Quick);
  a.kernel.Send(Message(1000));  // 10 fragments
  a.kernel.Update();
  auto frames = a.Take();
  ASSERT_EQ(frames.size(), 10u);
  // One fragment and its acknowledgement every 1000 ms: every step reports.
  for (size_t k = 0; k < frames.size(); ++k) {
    if (k > 0) clock_.Advance(1000);
    // This moves the tick that report deadlines are measured by. It can also resend unacknowledged
    // fragments; Take drops those copies, because frames already holds every fragment.
    a.kernel.Update();
    a.Take();
    b.kernel.Update();
    b.Feed(frames[k]);
    for (auto& ack : b.Take()) a.Feed(ack);
  }
  ASSERT_EQ(revd.size(), 10u);
  ASSERT_EQ(sent.size(), 10u);
  for (size_t k = 0; k < 10; ++k) {
    const float expected = static_cast<float>(k + 1) * 10.0f;
    EXPECT_FLOAT_EQ(revd[k].progress, expected);
    EXPECT_FLOAT_EQ(sent[k].progress, expected);
    const RTState state = k == 9 ? RTState::Complete : RTState::Download;
    EXPECT_EQ(revd[k].state, state);
    EXPECT_EQ(sent[k].state, state);
    EXPECT_FALSE(revd[k].name.has_value());
  }
  // Faster than once a second: at most one report per 1000 ms.
  revd.clear();
  a.kernel.Send(Message(1000));
  clock_.Advance(1000);
  a.kernel.Update();  // moves senderPackage past the acknowledged package
  // senderDict_ held one package, so the first call had one step and used it on the missing number
  // 0. Package 1 goes out here.
  a.kernel.Update();
  frames = a.Take();
  ASSERT_EQ(frames.size(), 10u);
  for (size_t k = 0; k < frames.size(); ++k) {
    // The deadline from B's last report has passed, so fragment 0 reports. Fragments 4 and 8
    // follow, each 1000 ms later, and fragment 9 completes the message without a report.
    clock_.Advance(250);
    b.kernel.Update();
    b.Feed(frames[k]);
  }
  EXPECT_EQ(revd.size(), 3u);  // at 0, 1000 and 2000 ms of the 2500
}

TEST_F(RlpKernelTest, DisposeNumbersFromZeroAndEmptySendTakesNoNumber) {
  End a(clock_);
  EXPECT_THROW(a.kernel.Send(Net::Array<uint8_t>(0)), ArgumentError);
  EXPECT_THROW(a.kernel.Send(Net::Array<uint8_t>()), ArgumentError);
  a.kernel.Update();
  EXPECT_EQ(a.kernel.PushPackage(), 0u);
  a.kernel.Send(Message(5));
  a.kernel.Send(Message(6));
  a.kernel.Update();
  // Each Update fragments one message, so numbering both takes two calls.
  a.kernel.Update();
  EXPECT_EQ(a.kernel.PushPackage(), 2u);
  a.kernel.RemotePoint(EndPoint::Loopback(9));
  EXPECT_EQ(a.kernel.ToString(), "127.0.0.1:9");
  a.kernel.Dispose();
  EXPECT_EQ(a.kernel.PushPackage(), 0u);
  EXPECT_EQ(a.kernel.SenderDictCount(), 0);
  EXPECT_EQ(a.kernel.NextDueTick(), std::nullopt);
  a.Take();
  // Dispose leaves the send window as it was, and its single Normal fragment is spent. The next
  // message can leave only once a new window opens.
  clock_.Advance(2000);
  a.kernel.Send(Message(7));
  a.kernel.Update();
  auto out = a.Take();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(Parse(out[0]).p, 0u);
}

TEST_F(RlpKernelTest, DAckResendsAndUnknownKindsAreIgnored) {
  End a(clock_);
  a.kernel.FlowControl(FlowControlMode::Quick);
  a.kernel.Send(Message(10));
  a.kernel.Update();
  a.Take();
  // The fragment went out in this same tick, so its deadline is an RTO away and the request is
  // Accepted without sending anything.
  EXPECT_EQ(a.Feed(Encode(RlpKernel::DAck, {0})), RlpInputStatus::Accepted);
  EXPECT_TRUE(a.Take().empty());  // not due yet
  clock_.Advance(1000);
  a.kernel.Update();
  a.Take();
  clock_.Advance(1000);
  a.kernel.Update();  // due at the next RTO; the window has room
  a.Take();
  for (uint8_t kind : {0, 1, 3, 5, 7, 255}) {
    EXPECT_EQ(a.Feed(Encode(kind, {0, 0, 10})), RlpInputStatus::Ignored) << int{kind};
  }
  EXPECT_TRUE(a.Take().empty());
}

TEST_F(RlpKernelTest, MtuValuesRefused) {
  RlpKernel k(clock_);
  for (uint16_t v : {uint16_t{0}, static_cast<uint16_t>(RlpKernel::MaxMTU + 1), uint16_t{65535}})
    EXPECT_THROW(k.MTU(v), ArgumentOutOfRangeError) << v;
  EXPECT_EQ(k.MTU(), 1300);
  k.MTU(RlpKernel::MaxMTU);
  EXPECT_EQ(k.MTU(), RlpKernel::MaxMTU);
  EXPECT_THROW(k.MaxMessageLength(0), ArgumentOutOfRangeError);
}

// Hostile segments: each refused or ignored, leaving no state and the pool
// balanced.
TEST_F(RlpKernelTest, HostileSegmentsLeaveNoState) {
  struct Case {
    const char* fault;
    Bytes segment;
    RlpInputStatus status;
    bool acked;
  };
  const Bytes full(100, 1);
  // At MTU 100 a length of 250 means fragments of 100, 100 and 50, so there is no index 3, and 99,
  // 101, 49 or 51 bytes do not match their places. The Ignored cases are well formed but not
  // admitted, and they go unacknowledged too.
  std::vector<Case> cases = {
      {"zero length", Encode(RlpKernel::Frame, {0, 0, 0}), RlpInputStatus::Refused, false},
      {"length above MaxMessageLength", Encode(RlpKernel::Frame, {0, 0, 5242881}, full), RlpInputStatus::Refused,
       false},
      {"index past the fragment count", Encode(RlpKernel::Frame, {0, 3, 250}, Bytes(50, 1)), RlpInputStatus::Refused,
       false},
      {"short middle fragment", Encode(RlpKernel::Frame, {0, 0, 250}, Bytes(99, 1)), RlpInputStatus::Refused, false},
      {"long middle fragment", Encode(RlpKernel::Frame, {0, 1, 250}, Bytes(101, 1)), RlpInputStatus::Refused, false},
      {"last fragment not the rest", Encode(RlpKernel::Frame, {0, 2, 250}, Bytes(49, 1)), RlpInputStatus::Refused,
       false},
      {"last fragment too long", Encode(RlpKernel::Frame, {0, 2, 250}, Bytes(51, 1)), RlpInputStatus::Refused, false},
      {"far ahead", Encode(RlpKernel::Frame, {1024, 0, 10}, Bytes(10, 1)), RlpInputStatus::Ignored, false},
      {"far ahead, wrapped", Encode(RlpKernel::Frame, {0xFFFFFFFFu, 0, 10}, Bytes(10, 1)), RlpInputStatus::Ignored,
       false},
      {"over the reassembly cap", Encode(RlpKernel::Frame, {1, 0, 2000}, full), RlpInputStatus::Ignored, false},
      {"empty", Bytes{}, RlpInputStatus::Refused, false},
      {"kind alone", Bytes{RlpKernel::Frame}, RlpInputStatus::Refused, false},
  };
  // The cap case uses package 1 because the package next in line is exempt from this limit.
  NetSettings::RlpReassemblyBytes.Set(1000);
  for (const Case& c : cases) {
    End b(clock_);
    b.kernel.MTU(100);
    auto bytes = Net::Array<uint8_t>::FromVector(Bytes(c.segment));
    EXPECT_EQ(b.kernel.Input(bytes, 0, bytes.Length()), c.status) << c.fault;
    EXPECT_EQ(b.Take().empty(), !c.acked) << c.fault;
    EXPECT_EQ(b.kernel.RevderDictCount(), 0) << c.fault;
    EXPECT_EQ(b.kernel.ReassemblyBytes(), 0) << c.fault;
    EXPECT_EQ(BufferPool::Outstanding(), outstanding_) << c.fault;
  }
  // Fragments of one package must agree on the length; the next package
  // to deliver is taken over the cap.
  End b(clock_);
  b.kernel.MTU(100);
  // Package 0 is next in line, so its 2500 bytes are admitted against a cap of 1000.
  EXPECT_EQ(b.Feed(Encode(RlpKernel::Frame, {0, 0, 2500}, full)), RlpInputStatus::Accepted);
  EXPECT_EQ(b.kernel.ReassemblyBytes(), 2500);
  b.Take();
  // Index 1 with 100 bytes would also fit a length of 2600; only the clash with the 2500 already
  // on record refuses it.
  EXPECT_EQ(b.Feed(Encode(RlpKernel::Frame, {0, 1, 2600}, full)), RlpInputStatus::Refused);
  EXPECT_TRUE(b.Take().empty());
  EXPECT_EQ(b.Feed(Encode(RlpKernel::Frame, {1, 0, 10}, Bytes(10, 2))), RlpInputStatus::Ignored);
  EXPECT_EQ(b.kernel.RevderDictCount(), 1);
  // Dispose gives the reassembly buffer back.
  b.kernel.Dispose();
  EXPECT_EQ(BufferPool::Outstanding(), outstanding_);
}

// Every segment cut at every length, inside an array whose next bytes
// would complete it: refused without taking those bytes.
TEST_F(RlpKernelTest, CutSegmentsAreRefusedWhateverFollows) {
  // Numbers such as 70000 take several bytes, so some cuts fall inside a number and not just
  // between fields.
  const std::vector<Bytes> segments = {
      Encode(RlpKernel::Frame, {70000, 3, 100000}, Bytes(100, 9)),
      Encode(RlpKernel::Frame, {1, 0, 40}, Bytes(40, 9)),
      Encode(RlpKernel::Ack, {70000, 300, 100000}),
      Encode(RlpKernel::DAck, {70000}),
  };
  for (const Bytes& full : segments) {
    for (size_t cut = 1; cut < full.size(); ++cut) {
      End b(clock_);
      b.kernel.MTU(100);
      Bytes bytes = full;
      bytes.insert(bytes.end(), full.begin() + static_cast<std::ptrdiff_t>(cut), full.end());
      // The window holds the first `cut` bytes; the array continues with the rest.
      Bytes array(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut));
      array.insert(array.end(), full.begin() + static_cast<std::ptrdiff_t>(cut), full.end());
      auto a = Net::Array<uint8_t>::FromVector(std::move(array));
      // Only the count marks the end. Cuts in the numbers fail in ReadNumber, and cuts in the data
      // fail the exact size check.
      EXPECT_EQ(b.kernel.Input(a, 0, static_cast<int32_t>(cut)), RlpInputStatus::Refused)
          << "kind " << int{full[0]} << " cut " << cut;
      EXPECT_TRUE(b.Take().empty());
      EXPECT_EQ(b.kernel.RevderDictCount(), 0);
    }
  }
}

TEST_F(RlpKernelTest, NextDueTickFollowsFragmentsAndWindow) {
  End a(clock_);
  EXPECT_EQ(a.kernel.NextDueTick(), std::nullopt);
  a.kernel.Send(Message(3000));  // 3 fragments, Normal: one per window
  EXPECT_EQ(a.kernel.NextDueTick(), clock_.NowMs());
  a.kernel.Update();
  EXPECT_EQ(a.Take().size(), 1u);
  const uint32_t t0 = clock_.NowMs();
  // Two fragments are still due at t0, but the window has no room before t0 + 1000, so a driver
  // can jump straight to that tick.
  EXPECT_EQ(a.kernel.NextDueTick(), t0 + 1000);  // the window is spent
  clock_.Set(t0 + 1000);
  a.kernel.Update();
  EXPECT_EQ(a.Take().size(), 1u);
}

}  // namespace
}  // namespace Net::Share
