/*
 * Runs the four package adapters over frames laid out inside larger arrays and compares head, body
 * and surrounding bytes with known digests and separately generated keystreams. A frame goes
 * through Pack with the segment positioned at its body, then through Unpack positioned at its
 * head, so the tests move the position between the two calls. Other cases cover differing
 * passwords, altered and short frames, the lower password limit and the window checks.
 */
#include "net/protocol/package_adapters.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "net/testdata/log_lines.h"
#include "platform/core/errors.h"
#include "platform/crypto/hex.h"
#include "runtime/buffers/segment.h"

namespace Net::Adapter {
namespace {

using System::Segment;

// The keystreams of an independent implementation of the scrambler
// (runtime/util/testdata/scrambler_golden.py), by password.
std::map<int32_t, std::vector<int>> GoldenKeystreams() {
  // If the file can't be opened the loop never runs and the map stays empty, so the caller's `at`
  // throws instead of comparing against nothing.
  std::map<int32_t, std::vector<int>> out;
  std::ifstream f(std::string(BRENNICK_SOURCE_DIR) + "/runtime/util/testdata/scrambler_golden.txt");
  std::string line;
  while (std::getline(f, line)) {
    // The remaining lines are parsed as a password, one separator character and then numbers:
    // "20000001: 5 9" would give key 20000001 with {5, 9}.
    if (line.rfind("raw ", 0) == 0) continue;
    std::istringstream in(line);
    int64_t password;
    char colon;
    in >> password >> colon;
    std::vector<int> ks;
    for (int x; in >> x;) ks.push_back(x);
    // A password may occur on several lines; the longest keystream wins, whatever the line order.
    if (ks.size() > out[static_cast<int32_t>(password)].size()) out[static_cast<int32_t>(password)] = ks;
  }
  return out;
}

// A frame in a larger array: `lead` bytes before it, the 5-byte prefix, the
// head, the body, then `tail` bytes of 0xEE after the frame's end.
struct Frame {
  std::shared_ptr<Segment> seg;
  // `head` and `body` are sizes in bytes; Head() and Body() return the contents.
  int32_t lead, head, body;
  // With lead 3, head 16, a 14-byte body and tail 8 the array has 46 bytes and the body starts at
  // 24. The parameter `body` hides the member, hence `this->body` for the size.
  Frame(int32_t head, std::string_view body, int32_t lead = 0, int32_t tail = 8)
      : lead(lead), head(head), body(static_cast<int32_t>(body.size())) {
    Net::Array<uint8_t> a(lead + 5 + head + this->body + tail);
    // The filler goes in first and only the frame is overwritten, so a stray write outside the
    // frame shows up as a byte other than 0xEE.
    for (auto& b : a) b = 0xEE;
    for (int32_t i = 0; i < 5 + head; ++i) a[lead + i] = 0;
    std::copy(body.begin(), body.end(), a.data() + lead + 5 + head);
    seg = Segment::Create(a, lead, 5 + head + this->body, false);
  }
  // `from` counts from the frame's start, not the array's; nothing checks the range.
  std::vector<uint8_t> Bytes(int32_t from, int32_t n) const {
    return std::vector<uint8_t>(seg->Buffer().data() + lead + from, seg->Buffer().data() + lead + from + n);
  }
  std::vector<uint8_t> Head() const { return Bytes(5, head); }
  std::vector<uint8_t> Body() const { return Bytes(5 + head, body); }
  std::vector<uint8_t> All() const { return std::vector<uint8_t>(seg->Buffer().begin(), seg->Buffer().end()); }
  void AtBody() { seg->Position(lead + 5 + head); }
  void AtHead() { seg->Position(lead + 5); }
};

// Adds the keystream byte by byte modulo 256, so 250 plus 10 is stored as 4. `at` throws when the
// keystream is shorter than the data.
std::vector<uint8_t> Plus(const std::vector<uint8_t>& v, const std::vector<int>& ks) {
  std::vector<uint8_t> out(v);
  for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<uint8_t>(out[i] + ks.at(i));
  return out;
}

std::vector<uint8_t> Text(std::string_view s) { return std::vector<uint8_t>(s.begin(), s.end()); }

TEST(PackageAdaptersTest, PackMatchesAnIndependentDigestAndKeystream) {
  const auto golden = GoldenKeystreams();
  const std::vector<int>& ks = golden.at(75318642);  // the built-in password
  // 26 is the length of the longest body below; the digests need 16.
  ASSERT_GE(ks.size(), 26u);
  // RFC 1321's test suite.
  const std::pair<std::string, std::string> bodies[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
  };
  for (const auto& [text, md5hex] : bodies) {
    SCOPED_TRACE(text);
    const std::vector<uint8_t> plain = Text(text);
    const std::vector<uint8_t> digest = FromHex(md5hex);
    // In the expected values the keystream starts at its first number for whichever part is
    // scrambled: the digest under the head adapter, the body under the other two. The digest is
    // taken over the plain body in both MD5 cases.
    struct Case {
      const char* name;
      std::function<std::unique_ptr<IPackageAdapter>()> make;
      int32_t head;
      std::vector<uint8_t> wantHead, wantBody;
    } cases[] = {
        {"DataAdapter", [] { return std::make_unique<DataAdapter>(); }, 0, {}, plain},
        {"MD5EncryptDataHeadAdapter", [] { return std::make_unique<MD5EncryptDataHeadAdapter>(); }, 16,
         Plus(digest, ks), plain},
        {"MD5EncryptDataBodyAdapter", [] { return std::make_unique<MD5EncryptDataBodyAdapter>(); }, 16, digest,
         Plus(plain, ks)},
        {"EncryptDataBodyAdapter", [] { return std::make_unique<EncryptDataBodyAdapter>(); }, 0, {}, Plus(plain, ks)},
    };
    for (auto& c : cases) {
      SCOPED_TRACE(c.name);
      auto adapter = c.make();
      EXPECT_EQ(adapter->HeadCount(), c.head);
      // A nonzero lead catches an adapter that indexes from the start of the array and not from
      // the segment's offset.
      Frame f(c.head, text, /*lead=*/3);
      f.AtBody();
      adapter->Pack(*f.seg);
      EXPECT_EQ(f.Head(), c.wantHead);
      EXPECT_EQ(f.Body(), c.wantBody);
      EXPECT_EQ(f.Bytes(0, 5), std::vector<uint8_t>(5, 0));  // the prefix is the codec's
      const std::vector<uint8_t> all = f.All();
      for (size_t i = 0; i < 3; ++i) EXPECT_EQ(all[i], 0xEE);
      for (size_t i = all.size() - 8; i < all.size(); ++i) EXPECT_EQ(all[i], 0xEE) << "past the frame's end";

      // The receiving side gets the plain body back, positioned at it.
      f.AtHead();
      EXPECT_TRUE(adapter->Unpack(*f.seg, 5, 7));
      // Unpack has to leave the position on the first body byte: 24 with a 16-byte head, 8 without
      // one.
      EXPECT_EQ(f.seg->Position(), 3 + 5 + c.head);
      EXPECT_EQ(f.Body(), plain);
      const std::vector<uint8_t> after = f.All();
      for (size_t i = after.size() - 8; i < after.size(); ++i) EXPECT_EQ(after[i], 0xEE);
    }
  }
}

TEST(PackageAdaptersTest, AnotherPasswordIsRefusedOrGarbles) {
  const std::string body = "entries of a frame";
  Testing::LogLines log;
  {
    // The receiver unscrambles the digest with a different keystream, so it no longer matches the
    // body, which travelled in plain form.
    MD5EncryptDataHeadAdapter send, recv(20000001);
    Frame f(16, body);
    f.AtBody();
    send.Pack(*f.seg);
    f.AtHead();
    EXPECT_FALSE(recv.Unpack(*f.seg, 5, 42));
  }
  {
    // Here the digest arrives intact, but the body unscrambles to other bytes and hashes
    // differently.
    MD5EncryptDataBodyAdapter send(30000001), recv(30000002);
    Frame f(16, body);
    f.AtBody();
    send.Pack(*f.seg);
    f.AtHead();
    EXPECT_FALSE(recv.Unpack(*f.seg, 5, 43));
  }
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{"Error:[42]MD5CRC校验失败!", "Error:[43]MD5CRC校验失败!"}));
  // Without this the second comparison would also find the lines for 42 and 43.
  log.Clear();
  {
    EncryptDataBodyAdapter send(40000001), recv(40000002);
    Frame f(0, body);
    f.AtBody();
    send.Pack(*f.seg);
    f.AtHead();
    EXPECT_TRUE(recv.Unpack(*f.seg, 5, 44));  // no check of its own
    // The true result says nothing about the password: the body is garbled all the same.
    EXPECT_NE(f.Body(), Text(body));
  }
  // A tampered body under the head adapter fails its digest too.
  {
    MD5EncryptDataHeadAdapter a;
    Frame f(16, body);
    f.AtBody();
    a.Pack(*f.seg);
    // With lead 0, index 24 is the fourth body byte; one flipped bit is enough to change the
    // digest.
    f.seg->Buffer()[5 + 16 + 3] ^= 1;
    f.AtHead();
    EXPECT_FALSE(a.Unpack(*f.seg, 5, 45));
  }
  // A frame shorter than the head.
  {
    MD5EncryptDataBodyAdapter a;
    // Only 5 bytes follow the prefix where the adapter needs a 16-byte head, and this must end in
    // false and a log line, not an exception.
    Frame f(0, "short");
    f.AtHead();
    EXPECT_FALSE(a.Unpack(*f.seg, 5, 46));
  }
  // No line for 44, since that adapter reported success.
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{"Error:[45]MD5CRC校验失败!", "Error:[46]MD5CRC校验失败!"}));
  for (const std::string& line : log.Lines()) EXPECT_EQ(line.find("75318642"), std::string::npos);
}

TEST(PackageAdaptersTest, PasswordBelowTheLimitFailsBeforeAnyChange) {
  // Construction accepts 9999999, one below the limit; the error comes only when Pack or Unpack
  // uses the password.
  std::unique_ptr<ScramblingPackageAdapter> adapters[] = {
      std::make_unique<MD5EncryptDataHeadAdapter>(9999999),
      std::make_unique<MD5EncryptDataBodyAdapter>(9999999),
      std::make_unique<EncryptDataBodyAdapter>(9999999),
  };
  for (auto& a : adapters) {
    Frame f(a->HeadCount(), "0123456789abcdef0123");
    const std::vector<uint8_t> before = f.All();
    for (bool pack : {true, false}) {
      pack ? f.AtBody() : f.AtHead();
      const int32_t pos = f.seg->Position();
      try {
        // Pack returns void, so Unpack's result is cast to give both branches the same type.
        pack ? a->Pack(*f.seg) : (void)a->Unpack(*f.seg, 5, 1);
        ADD_FAILURE() << "no error";
      } catch (const ArgumentError& e) {
        EXPECT_EQ(e.Message(), "密码值不能小于10000000");
      }
      // The password must be checked before the digest is written, the body scrambled or the
      // position moved.
      EXPECT_EQ(f.All(), before);
      EXPECT_EQ(f.seg->Position(), pos);
    }
    // A new password applies to the existing adapter from the next call, and the frame, still
    // untouched, can be packed now.
    a->Password(10000000);  // the limit itself is allowed
    f.AtBody();
    a->Pack(*f.seg);
    f.AtHead();
    EXPECT_TRUE(a->Unpack(*f.seg, 5, 1));
  }
}

TEST(PackageAdaptersTest, HeadSizesAreFixedAndWindowsChecked) {
  DataAdapter d;
  MD5EncryptDataHeadAdapter h;
  EncryptDataBodyAdapter e;
  // Setting the size an adapter already has is accepted; any other value tried here throws, and
  // the old size stays.
  d.HeadCount(0);
  h.HeadCount(16);
  EXPECT_THROW(d.HeadCount(16), ArgumentOutOfRangeError);
  EXPECT_THROW(h.HeadCount(0), ArgumentOutOfRangeError);
  EXPECT_THROW(e.HeadCount(4), ArgumentOutOfRangeError);
  EXPECT_EQ(h.HeadCount(), 16);

  // No room for the head before Position, or a window past the array.
  Frame f(16, "body");
  // Ten bytes precede this position, too few for a 16-byte head.
  f.seg->Position(10);
  EXPECT_THROW(h.Pack(*f.seg), ArgumentOutOfRangeError);
  f.seg->Position(5 + 16);
  // The array has only 33 bytes (5 + 16 + 4 + 8), so the count must be checked against it before
  // the body is scrambled.
  f.seg->Count(1000);
  EXPECT_THROW(e.Pack(*f.seg), ArgumentOutOfRangeError);
}

}  // namespace
}  // namespace Net::Adapter
