/*
 * Pins the frame layout and the reader's behaviour on whole, damaged and cut frames. Raw builds
 * frames by hand and FrameChecksum computes the checksum apart from the codec, so a mistake shared
 * by the codec's writer and reader still shows. Reader feeds bytes to ReadDatagram and records
 * each dispatched entry as a Seen, which the tests compare with literal expectations. TestPayload
 * and TestDecode are a matching pair for 'D' payloads; the last test uses the default decoder
 * instead. Expected indices count from the start of the buffer, so in a frame without a head the
 * first entry starts at 5.
 */
#include "net/protocol/frame_codec.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "net/net_types.h"
#include "net/protocol/package_adapters.h"
#include "net/testdata/log_lines.h"
#include "platform/core/errors.h"
#include "runtime/buffers/segment.h"
#include "runtime/buffers/segment_guard.h"
#include "serialize/net_convert.h"

namespace Net::Share {
namespace {

using Adapter::DataAdapter;
using Adapter::IPackageAdapter;
using Adapter::MD5EncryptDataHeadAdapter;
using Bytes = std::vector<uint8_t>;
using System::Segment;

// CRC-8, polynomial 0x07, bit by bit; the frame checksum folds each byte
// as crc ^= T[crc ^ b] over the table T of this CRC.
uint8_t Crc8Bitwise(uint8_t v) {
  uint8_t c = v;
  // A set top bit is shifted out and folded back in as 0x07: 0x01 climbs to 0x80 in seven shifts,
  // and the eighth turns it into 0x07.
  for (int i = 0; i < 8; ++i) c = static_cast<uint8_t>((c & 0x80) ? (c << 1) ^ 0x07 : c << 1);
  return c;
}
// For L = 3 the running value goes 0x09, 0x36, 0xB4, 0xB1, the last being the checksum byte in
// WireDocumentExamples. The zero bytes of L still change a nonzero crc, so all four rounds are
// needed.
uint8_t FrameChecksum(const uint8_t* p) {
  uint8_t crc = 0;
  for (int i = 0; i < 4; ++i) crc ^= Crc8Bitwise(static_cast<uint8_t>(crc ^ p[i]));
  return crc;
}

// A frame written byte by byte: the prefix (correct unless told), the
// head bytes, then whatever the case appends.
struct Raw {
  // The prefix bytes stay 0 here; Sealed fills them in a copy, so a Raw can still grow after it
  // was sealed.
  Bytes b;
  explicit Raw(int32_t head = 0) : b(5 + head, 0) {}
  // Chained calls work on a temporary Raw, so the returned reference must not outlive the full
  // expression; Sealed ends a chain by returning a value.
  Raw& Entry(uint8_t kind, uint8_t cmd, const Bytes& payload) {
    b.push_back(kind);
    b.push_back(cmd);
    const uint32_t n = static_cast<uint32_t>(payload.size());
    // An empty payload has the count byte 0 and no length bytes; 256 has the count 2 and then 0x00
    // 0x01, low byte first.
    const int k = n == 0 ? 0 : n < 0x100 ? 1 : n < 0x10000 ? 2 : n < 0x1000000 ? 3 : 4;
    b.push_back(static_cast<uint8_t>(k));
    for (int i = 0; i < k; ++i) b.push_back(static_cast<uint8_t>(n >> (8 * i)));
    b.insert(b.end(), payload.begin(), payload.end());
    return *this;
  }
  // Adds bytes as they stand, for shapes Entry cannot make: a count that lies, a kind with no
  // command, a length past the end.
  Raw& Append(const Bytes& more) {
    b.insert(b.end(), more.begin(), more.end());
    return *this;
  }
  Bytes Sealed(bool goodChecksum = true) const {
    Bytes out = b;
    // L counts the head along with the entries: Raw(16) without entries has L = 16.
    const uint32_t l = static_cast<uint32_t>(out.size() - 5);
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(l >> (8 * i));
    // Runs after the loop because it sums the four bytes just written. XOR with a nonzero constant
    // changes any checksum, so the bad variant can never match by chance.
    out[4] = static_cast<uint8_t>(FrameChecksum(out.data()) ^ (goodChecksum ? 0 : 0x5A));
    return out;
  }
};

// What the dispatch saw of one entry.
struct Seen {
  bool kernel;
  uint8_t cmd;
  int32_t index, count;
  Bytes payload;
  std::optional<std::string> func;
  // Equality covers the index as well, so the right payload found at the wrong place fails.
  bool operator==(const Seen&) const = default;
};

// A test decoder that keeps the window rule: a string (the name) and a
// compact 32-bit value, read over an unpooled window of exactly the
// payload; a read past the window, or bytes left over, is an error.
FuncData TestDecode(const Net::Array<uint8_t>& buffer, int32_t index, int32_t count) {
  FuncData out;
  try {
    auto s = System::UnpooledSegment(buffer, index, count);
    out.name = s->ReadString();
    const uint32_t v = s->ReadUInt32();
    out.pars = Net::Array<Net::Object>{Net::Object::Box(static_cast<int32_t>(v))};
    out.error = s->Position() != index + count;
  } catch (const GeneralError&) {
    // The failure is returned as a mark because the walk skips a marked entry alone; an exception
    // would leave the walk and lose the entries behind it.
    out.error = true;
  }
  return out;
}

// Writes name and value in the order TestDecode reads them. The result stops at Position, since
// the unused rest of the 64 bytes would count as left over and mark the payload as bad.
Bytes TestPayload(std::string_view name, uint32_t v) {
  auto s = Segment::Create(Net::Array<uint8_t>(64), 0, 64, false);
  s->Write(name);
  s->Write(v);
  return Bytes(s->Buffer().data(), s->Buffer().data() + s->Position());
}

// The dispatch callback holds `this`, so a Reader must outlive the walk it is used in. `seen`
// keeps growing from call to call, which is why the loops below take a fresh Reader for each
// frame.
struct Reader {
  std::vector<Seen> seen;
  DeserializeRpcHook hook = &TestDecode;
  EntryDispatch Dispatch() {
    return [this](RPCModel& m, Segment& frame) {
      // The segment must already stand at the payload when the callback starts.
      EXPECT_EQ(frame.Position(), m.index);
      // The bytes are copied because the model only points into the frame's buffer.
      seen.push_back({m.kernel, m.cmd, m.index, m.count,
                      Bytes(m.buffer.data() + m.index, m.buffer.data() + m.index + m.count), m.func});
    };
  }
  // A window of -1 spans the whole array. A smaller one ends the segment early but leaves the
  // later bytes in the array, so a read past the end would find plausible data.
  FrameStatus Datagram(const Bytes& bytes, IPackageAdapter& adapter, int32_t window = -1) {
    Net::Array<uint8_t> a = Net::Array<uint8_t>::FromSpan(bytes);
    auto seg = System::UnpooledSegment(a, 0, window < 0 ? a.Length() : window);
    // With an empty name the log lines show the uid, hence the [7] in the expected texts.
    return FrameCodec::ReadDatagram(*seg, adapter, FramePeer{7, {}}, hook, Dispatch());
  }
};

Seen Entry(bool kernel, uint8_t cmd, int32_t index, const Bytes& payload, std::optional<std::string> func = {}) {
  return Seen{kernel, cmd, index, static_cast<int32_t>(payload.size()), payload, std::move(func)};
}

TEST(FrameCodecTest, SealedFramesByteByByte) {
  // 1000 is the protocol's limit for one frame. With payloads of at most 40 bytes an entry takes
  // at most 44, so 44,000 bytes bound them all, inside the 65,536 of a pooled segment.
  for (int entries : {0, 1, 1000}) {
    SCOPED_TRACE(entries);
    for (bool md5 : {false, true}) {
      std::unique_ptr<IPackageAdapter> adapter;
      if (md5)
        adapter = std::make_unique<MD5EncryptDataHeadAdapter>();
      else
        adapter = std::make_unique<DataAdapter>();
      const int32_t head = adapter->HeadCount();
      System::SegmentGuard g = System::SegmentGuard::Take();
      for (int32_t i = 0; i < g->Length(); ++i) (*g)[i] = 0xCC;  // stale pool bytes
      FrameCodec::Begin(*g, head);
      EXPECT_EQ(g->Position(), 5 + head);
      Raw want(head);
      for (int i = 0; i < entries; ++i) {
        // The cycles of 41, 38 and 2 mix sizes, commands and kinds: entry 41 is a 'J' with command
        // 3 and an empty payload.
        Bytes payload(static_cast<size_t>(i % 41), static_cast<uint8_t>(i));
        FrameCodec::WriteEntry(*g, i % 2 == 0, static_cast<uint8_t>(i % 38), payload);
        want.Entry(i % 2 == 0 ? 'D' : 'J', static_cast<uint8_t>(i % 38), payload);
      }
      const Net::Array<uint8_t> frame = FrameCodec::Seal(*g, *adapter);
      Bytes expect = want.Sealed();
      ASSERT_EQ(frame.Length(), static_cast<int32_t>(expect.size()));
      EXPECT_EQ(g->Count(), frame.Length());
      EXPECT_EQ(g->Position(), frame.Length());
      // The head is the adapter's (checked byte by byte in its own tests);
      // everything else is the literal layout.
      if (md5) std::copy(frame.data() + 5, frame.data() + 21, expect.begin() + 5);
      EXPECT_EQ(Bytes(frame.begin(), frame.end()), expect);

      // And it reads back, every entry.
      Reader r;
      // The filler in the 'D' entries is no real RPC payload, so this hook accepts whatever it
      // gets and every entry reaches the dispatch.
      r.hook = [](const Net::Array<uint8_t>&, int32_t, int32_t) { return FuncData(); };
      EXPECT_EQ(r.Datagram(expect, *adapter), FrameStatus::Complete);
      EXPECT_EQ(static_cast<int>(r.seen.size()), entries);
    }
  }
}

TEST(FrameCodecTest, EntryLengthForms) {
  const std::pair<size_t, Bytes> cases[] = {
      {0, {0x00}}, {255, {0x01, 0xFF}}, {256, {0x02, 0x00, 0x01}}, {65536, {0x03, 0x00, 0x00, 0x01}}};
  for (const auto& [n, form] : cases) {
    auto s = Segment::Create(Net::Array<uint8_t>(70000), 0, 70000, false);
    Bytes payload(n, 0x11);
    FrameCodec::WriteEntry(*s, false, 12, payload);
    // For n = 256 the entry takes 3 + 2 + 256 = 261 bytes. The length form starts at byte 2,
    // behind kind and command.
    EXPECT_EQ(s->Position(), FrameCodec::EntrySize(static_cast<uint32_t>(n)));
    EXPECT_EQ(Bytes(s->Buffer().data() + 2, s->Buffer().data() + 2 + form.size()), form) << n;
  }
  // An entry that does not fit writes nothing.
  auto small = Segment::Create(Net::Array<uint8_t>(8), 0, 8, false);
  // Six bytes remain from here, while a 4-byte payload needs 3 + 1 + 4 = 8.
  small->Position(2);
  EXPECT_THROW(FrameCodec::WriteEntry(*small, true, 1, Bytes(4, 1)), IndexOutOfRangeError);
  EXPECT_EQ(small->Position(), 2);
  for (uint8_t b : small->Buffer()) EXPECT_EQ(b, 0);
  DataAdapter d;
  // Position 3 is still inside the 5-byte prefix, so there is no frame to seal.
  small->Position(3);
  EXPECT_THROW(FrameCodec::Seal(*small, d), ArgumentOutOfRangeError);
}

TEST(FrameCodecTest, ReadingEdgeCases) {
  const Bytes p1 = TestPayload("Echo", 7);
  // A value whose last two bytes are the next raw entry's kind and command
  // ('J', 12): cut there, the decoder would complete it from the next entry
  // if it read past its window.
  const Bytes whole = TestPayload("Cut", 0x0C4A1122u);
  // The value is stored low byte first, as 0x22 0x11 0x4A 0x0C, and 0x4A is 'J'. The cut case
  // proves nothing unless this holds, so it is asserted.
  ASSERT_EQ(whole[whole.size() - 2], 'J');
  ASSERT_EQ(whole[whole.size() - 1], 12);
  const Bytes cut(whole.begin(), whole.end() - 2);
  // 9 is the prefix of 5 plus kind, command, count byte and one length byte, which is where the
  // cut payload begins.
  const int32_t cutEnd = 9 + static_cast<int32_t>(cut.size());  // where the next entry starts

  struct Case {
    const char* name;
    // In "long count bytes fold" the count byte is 5 and the fifth length byte lands on the lowest
    // one again, so the length is 3 and the payload starts at 5 + 8 = 13. A length of 2^32 - 1
    // read as signed would be -1 and slip under a check against the end.
    Bytes datagram;
    // A 'D' entry that fails to decode does not spoil the status: the walk still ends as Complete.
    FrameStatus status;
    // Entries dispatched before a fault stay dispatched. In the zero-length case the entries start
    // at 5, 8 and 11, so the payloads lie at 8, 11 and, behind one length byte, 15.
    std::vector<Seen> seen;
    // An empty list demands silence: cut and too-short frames must log nothing.
    std::vector<std::string> log;
  } cases[] = {
      {"no entries", Raw().Sealed(), FrameStatus::Complete, {}, {}},
      {"zero-length entries",
       Raw().Entry('J', 8, {}).Entry('J', 9, {}).Entry('D', 1, p1).Sealed(),
       FrameStatus::Complete,
       {Entry(false, 8, 8, {}), Entry(false, 9, 11, {}), Entry(true, 1, 15, p1, "Echo")},
       {}},
      {"checksum mismatch with good entries",
       Raw().Entry('J', 12, {1, 2}).Sealed(false),
       FrameStatus::BadChecksum,
       {},
       {"Error:[7]CRC校验失败!"}},
      {"bad kind after good entries",
       Raw().Entry('J', 12, {1, 2}).Entry('X', 12, {3}).Entry('J', 12, {4}).Sealed(),
       FrameStatus::BadKind,
       {Entry(false, 12, 9, {1, 2})},
       {"Error:[7][可忽略]协议出错!"}},
      {"erroneous D entry, then a good one",
       Raw().Entry('D', 1, {0xFF, 0xFF}).Entry('J', 12, {5}).Sealed(),
       FrameStatus::Complete,
       {Entry(false, 12, 15, {5})},
       {}},
      {"payload past the end",
       Raw().Entry('J', 12, {1}).Append({'J', 12, 1, 10, 1, 2, 3}).Sealed(),
       FrameStatus::Truncated,
       {Entry(false, 12, 9, {1})},
       {}},
      {"D payload cut mid-value, the next entry completing it",
       Raw().Entry('D', 1, cut).Entry('J', 12, {9, 9}).Sealed(),
       FrameStatus::Complete,
       {Entry(false, 12, cutEnd + 4, {9, 9})},
       {}},
      {"long count bytes fold",
       Raw().Append({'J', 12, 5, 2, 0, 0, 0, 1, 0xAA, 0xBB, 0xCC}).Sealed(),  // 2 | 1 = 3
       FrameStatus::Complete,
       {Entry(false, 12, 5 + 8, {0xAA, 0xBB, 0xCC})},
       {}},
      {"count byte past the frame", Raw().Append({'J', 12, 200, 1}).Sealed(), FrameStatus::Truncated, {}, {}},
      {"length of 2^32 - 1 is not negative",
       Raw().Append({'J', 12, 4, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2}).Sealed(),
       FrameStatus::Truncated,
       {},
       {}},
      {"kind without command", Raw().Append({'J'}).Sealed(), FrameStatus::Truncated, {}, {}},
      {"datagram under 5 bytes", Bytes{1, 0, 0, 0}, FrameStatus::TooShort, {}, {}},
  };
  DataAdapter adapter;
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    Testing::LogLines log;
    Reader r;
    EXPECT_EQ(r.Datagram(c.datagram, adapter), c.status);
    EXPECT_EQ(r.seen, c.seen);
    EXPECT_EQ(log.Lines(), c.log);
  }
}

// Counts its calls; refuses or accepts as told.
struct CountingAdapter : IPackageAdapter {
  int32_t head = 16;
  int unpacks = 0;
  int32_t HeadCount() const override { return head; }
  void HeadCount(int32_t v) override { head = v; }
  void Pack(Segment&) override {}
  bool Unpack(Segment& s, int32_t, int32_t) override {
    ++unpacks;
    // Unpack has to step over the head, because the walk starts at the position it leaves;
    // otherwise the head's zero bytes would be taken for an entry of a bad kind.
    s.Position(s.Position() + head);
    return true;
  }
};

TEST(FrameCodecTest, BodyShorterThanTheHeadIsDroppedBeforeUnpack) {
  CountingAdapter adapter;
  Testing::LogLines log;
  Reader r;
  // A body of 15 bytes is one short of the 16-byte head.
  EXPECT_EQ(r.Datagram(Raw(0).Append(Bytes(15, 0)).Sealed(), adapter), FrameStatus::TooShort);
  EXPECT_EQ(adapter.unpacks, 0);
  Net::Array<uint8_t> a = Net::Array<uint8_t>::FromSpan(Raw(0).Append(Bytes(15, 0)).Sealed());
  EXPECT_EQ(FrameCodec::ReadFrame(a, 0, a.Length(), adapter, {}, &TestDecode, r.Dispatch()), FrameStatus::TooShort);
  EXPECT_EQ(adapter.unpacks, 0);
  // A body of exactly the head is the smallest that reaches Unpack, and it makes a complete frame
  // with no entries.
  EXPECT_EQ(r.Datagram(Raw(16).Sealed(), adapter), FrameStatus::Complete);
  EXPECT_EQ(adapter.unpacks, 1);
  EXPECT_TRUE(log.Lines().empty());
}

// A frame cut at every length inside an array whose following bytes would
// complete it: only whole entries inside the cut are dispatched, as they
// are in the whole frame.
TEST(FrameCodecTest, CutFramesNeverReadPastTheirEnd) {
  const Bytes full = Raw()
                         .Entry('D', 1, TestPayload("First", 300))
                         .Entry('J', 12, {1, 2, 3})
                         .Entry('D', 3, TestPayload("L", 5))
                         .Sealed();
  DataAdapter adapter;
  Reader whole;
  ASSERT_EQ(whole.Datagram(full, adapter), FrameStatus::Complete);
  ASSERT_EQ(whole.seen.size(), 3u);
  for (int32_t m = 0; m < static_cast<int32_t>(full.size()); ++m) {
    SCOPED_TRACE(m);
    // Datagram: the window ends at m; the bytes after it are still there.
    Reader r;
    // The prefix still states the whole frame's L, so only the window can end the walk. The status
    // is left unchecked because it varies with m: TooShort below 5, Complete where m falls between
    // two entries, Truncated inside one.
    r.Datagram(full, adapter, m);
    // TCP: a frame of m bytes at offset 3 of a larger array.
    Bytes shifted(3, 0xEE);
    shifted.insert(shifted.end(), full.begin(), full.end());
    Net::Array<uint8_t> a = Net::Array<uint8_t>::FromSpan(shifted);
    Reader t;
    FrameCodec::ReadFrame(a, 3, m, adapter, {}, &TestDecode, t.Dispatch());
    for (Reader* x : {&r, &t}) {
      // Indices count from the start of the array, so those of the TCP copy lie 3 higher.
      const int32_t shift = x == &t ? 3 : 0;
      ASSERT_LE(x->seen.size(), whole.seen.size());
      for (size_t i = 0; i < x->seen.size(); ++i) {
        EXPECT_LE(x->seen[i].index + x->seen[i].count, m + shift);
        Seen w = whole.seen[i];
        w.index += shift;
        EXPECT_EQ(x->seen[i], w);
      }
      size_t fits = 0;
      // An entry fits when its payload ends at or before m. Below 5 bytes there is not even a
      // prefix, so nothing may be dispatched.
      for (const Seen& w : whole.seen) fits += w.index + w.count <= m ? 1 : 0;
      EXPECT_EQ(x->seen.size(), m >= 5 ? fits : 0u);
    }
  }
}

TEST(FrameCodecTest, WalkResumesAtTheEntryEndWhateverTheCallbackRead) {
  const Bytes frame = Raw().Entry('J', 12, {1, 2, 3, 4}).Entry('J', 13, {5}).Entry('J', 14, {}).Sealed();
  Net::Array<uint8_t> a = Net::Array<uint8_t>::FromSpan(frame);
  auto seg = System::UnpooledSegment(a, 0, a.Length());
  std::vector<std::pair<int32_t, int32_t>> windows;
  int call = 0;
  DataAdapter adapter;
  const FrameStatus st = FrameCodec::ReadDatagram(*seg, adapter, {}, nullptr, [&](RPCModel& m, Segment& s) {
    windows.emplace_back(m.index, m.count);
    if (call++ == 0)
      s.Position(s.Position() + 1);  // reads too little
    else
      s.Position(static_cast<int32_t>(frame.size()));  // reads too much
  });
  EXPECT_EQ(st, FrameStatus::Complete);
  // The first payload spans 9 to 13, so the second entry starts at 13 although the callback
  // stopped at 10. The second callback jumps to 21, past the third entry at 18, which must still
  // be delivered.
  EXPECT_EQ(windows, (std::vector<std::pair<int32_t, int32_t>>{{9, 4}, {17, 1}, {21, 0}}));
  EXPECT_EQ(seg->Position(), static_cast<int32_t>(frame.size()));
}

TEST(FrameCodecTest, RoundTripThroughEachPackageAdapter) {
  std::unique_ptr<IPackageAdapter> adapters[] = {
      std::make_unique<DataAdapter>(), std::make_unique<MD5EncryptDataHeadAdapter>(),
      std::make_unique<Adapter::MD5EncryptDataBodyAdapter>(), std::make_unique<Adapter::EncryptDataBodyAdapter>()};
  for (auto& adapter : adapters) {
    System::SegmentGuard g = System::SegmentGuard::Take();
    FrameCodec::Begin(*g, adapter->HeadCount());
    FrameCodec::WriteEntry(*g, true, 1, TestPayload("Hello", 65537));
    FrameCodec::WriteEntry(*g, false, 12, Bytes{1, 2, 3});
    const Net::Array<uint8_t> frame = FrameCodec::Seal(*g, *adapter);
    Reader r;
    EXPECT_EQ(r.Datagram(Bytes(frame.begin(), frame.end()), *adapter), FrameStatus::Complete);
    ASSERT_EQ(r.seen.size(), 2u);
    EXPECT_EQ(r.seen[0].func, "Hello");
    EXPECT_EQ(r.seen[1].payload, (Bytes{1, 2, 3}));
  }
  // A peer with another password: the body adapter's garbled entries are
  // rejected by the walk, never dispatched as they came.
  Adapter::EncryptDataBodyAdapter send(20000000), recv(20000001);
  System::SegmentGuard g = System::SegmentGuard::Take();
  FrameCodec::Begin(*g, 0);
  for (int i = 0; i < 4; ++i) FrameCodec::WriteEntry(*g, false, 12, Bytes{1, 2, 3});
  const Net::Array<uint8_t> frame = FrameCodec::Seal(*g, send);
  Testing::LogLines log;
  Reader r;
  EXPECT_NE(r.Datagram(Bytes(frame.begin(), frame.end()), recv), FrameStatus::Complete);
  // Garbled bytes can happen to form a valid entry, so the test allows dispatches and only demands
  // that no original payload comes through.
  for (const Seen& s : r.seen) EXPECT_NE(s.payload, (Bytes{1, 2, 3}));
}

}  // namespace
}  // namespace Net::Share

namespace Net::Share {
namespace {

// The examples of docs/WIRE.md.
TEST(FrameCodecTest, WireDocumentExamples) {
  auto sealed = [](IPackageAdapter& a, std::initializer_list<std::pair<uint8_t, Bytes>> entries) {
    System::SegmentGuard g = System::SegmentGuard::Take();
    FrameCodec::Begin(*g, a.HeadCount());
    for (const auto& [cmd, payload] : entries) FrameCodec::WriteEntry(*g, false, cmd, payload);
    const Net::Array<uint8_t> f = FrameCodec::Seal(*g, a);
    return Bytes(f.begin(), f.end());
  };
  DataAdapter data;
  EXPECT_EQ(sealed(data, {}), (Bytes{0, 0, 0, 0, 0}));
  // One empty raw entry is three bytes, hence L = 3; 0x4A is its kind 'J'.
  EXPECT_EQ(sealed(data, {{8, {}}}), (Bytes{0x03, 0, 0, 0, 0xB1, 0x4A, 0x08, 0x00}));
  EXPECT_EQ(sealed(data, {{20, {}}}), (Bytes{0x03, 0, 0, 0, 0xB1, 0x4A, 0x14, 0x00}));
  MD5EncryptDataHeadAdapter head(10000000);
  EXPECT_EQ(sealed(head, {}), (Bytes{0x10, 0,    0,    0,    0xE2, 0xB1, 0x1A, 0x37, 0xB5, 0x28, 0x9F,
                                     0x92, 0x7B, 0xE3, 0xBF, 0x9A, 0x82, 0x24, 0x21, 0xE5, 0x7B}));
  Adapter::MD5EncryptDataBodyAdapter body(10000000);
  // The 16-byte head and the 3-byte entry give L = 19, which is 0x13.
  EXPECT_EQ(sealed(body, {{8, {}}}), (Bytes{0x13, 0,    0,    0,    0x53, 0x2E, 0x5B, 0x4E, 0x00, 0x08, 0x09, 0x65,
                                            0xDD, 0x55, 0x42, 0x68, 0x6B, 0x81, 0x03, 0xF5, 0xB5, 0x27, 0x05, 0xAB}));
  Adapter::EncryptDataBodyAdapter enc(10000000);
  // The prefix equals that of the plain frame above, since the checksum covers the four bytes of L
  // and not the body.
  EXPECT_EQ(sealed(enc, {{8, {}}}), (Bytes{0x03, 0, 0, 0, 0xB1, 0x27, 0x05, 0xAB}));
}

}  // namespace
}  // namespace Net::Share

namespace Net::Share {
namespace {

// The default decoder keeps the window too: a type-name payload cut inside
// its last value, followed by an entry whose first bytes would complete it.
TEST(FrameCodecTest, DefaultDecoderSkipsACutPayload) {
  NetTypesModule();
  const RPCModel model(1, std::string("Cut"), Net::Array<Object>{Object::Box(int32_t{0x0C4A1122})});
  const Net::Array<uint8_t> whole = Serialize::NetConvert::Serialize(model);
  ASSERT_GE(whole.Length(), 2);
  // Should the serialized form ever end in other bytes, these asserts stop the test before it
  // passes without testing the cut.
  ASSERT_EQ(whole[whole.Length() - 2], 'J');
  ASSERT_EQ(whole[whole.Length() - 1], 12);
  const Bytes full(whole.begin(), whole.end());
  const Bytes cut(whole.begin(), whole.end() - 2);

  Reader r;
  r.hook = nullptr;  // the default decoder
  DataAdapter adapter;
  // The whole payload goes first to show that the decoder accepts it. The cut copy must then
  // vanish while the raw entry behind it arrives, so two of the three entries are seen.
  EXPECT_EQ(r.Datagram(Raw().Entry('D', 1, full).Entry('D', 1, cut).Entry('J', 12, {7, 7}).Sealed(), adapter),
            FrameStatus::Complete);
  ASSERT_EQ(r.seen.size(), 2u);
  EXPECT_EQ(r.seen[0].func, "Cut");
  EXPECT_EQ(r.seen[1].payload, (Bytes{7, 7}));
  EXPECT_FALSE(r.seen[1].kernel);
}

}  // namespace
}  // namespace Net::Share
