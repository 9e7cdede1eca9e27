#include <gtest/gtest.h>

#include <deque>
#include <set>
#include <string>
#include <vector>

#include "runtime/buffers/segment.h"
#include "runtime/buffers/segment2.h"

namespace Net::System {
namespace {

using Bytes = std::vector<uint8_t>;

enum class Color : int32_t { Red = 0, Blue = 5 };
enum class Small : uint8_t { One = 1, Two = 2 };
enum class Signed16 : int16_t { Minus = -1 };

std::shared_ptr<Segment> Blank(bool packed, int n = 256) {
  auto a = Net::Array<uint8_t>(n);
  std::shared_ptr<Segment> s =
      packed ? std::shared_ptr<Segment>(Segment2::Create(a, false)) : Segment::Create(a, false);
  s->Init();
  return s;
}
std::shared_ptr<Segment> Over(const Bytes& b, bool packed = false) {
  auto a = Net::Array<uint8_t>::FromVector(b);
  if (packed) return Segment2::Create(a, false);
  return Segment::Create(a, false);
}
Bytes Written(const Segment& s) { return Bytes(s.Buffer().begin(), s.Buffer().begin() + s.Position()); }

std::string Message(const std::function<void()>& f) {
  try {
    f();
  } catch (const GeneralError& e) {
    return e.Message();
  }
  return "<no error>";
}

TEST(SegmentCollections, ArraysListsAndCollectionsShareTheirBytes) {
  const Bytes wire{1, 2, 1, 1, 2, 0x2C, 1};
  for (const auto& write : std::vector<std::function<void(Segment&)>>{
           [](Segment& s) {
             s.Write(Net::List<int32_t>{1, 300});
           },
           [](Segment& s) {
             s.Write(Net::Array<int32_t>{1, 300});
           },
           [](Segment& s) {
             s.Write(std::vector<int32_t>{1, 300});
           },
           [](Segment& s) {
             s.Write(std::set<int32_t>{300, 1});
           },
           [](Segment& s) {
             s.WriteArray(Net::Array<int32_t>{1, 300});
           },
       }) {
    auto s = Blank(false);
    write(*s);
    EXPECT_EQ(Written(*s), wire);
  }
  auto s = Over(wire);
  auto ints = s->ReadInt32Array();
  EXPECT_TRUE(ContentEquals(ints, Net::Array<int32_t>{1, 300}));
  s->Position(0);
  EXPECT_TRUE(ContentEquals(s->ReadUInt32Array(), Net::Array<uint32_t>{1, 300}));
  s->Position(0);
  auto list = s->ReadInt32List();
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list[1], 300);
  s->Position(0);
  EXPECT_EQ(s->ReadInt32Generic<std::vector<int32_t>>(), (std::vector<int32_t>{1, 300}));
  s->Position(0);
  EXPECT_EQ(s->ReadInt32Generic<std::set<int32_t>>(), (std::set<int32_t>{1, 300}));
  s->Position(0);
  EXPECT_EQ(s->ReadInt32Generic<Net::List<int32_t>>().Count(), 2);
  s->Position(0);
  EXPECT_TRUE(ContentEquals(s->ReadArray<int32_t>(), ints));
  s->Position(0);
  EXPECT_EQ(s->ReadList<int32_t>().Count(), 2);
}

TEST(SegmentCollections, EdgeForms) {
  auto s = Blank(false);
  s->Write(Net::Array<int32_t>::Empty());
  s->Write(Net::List<int32_t>::New());
  s->Write(Net::Array<bool>{true, false});
  s->Write(Net::Array<std::string>{"", ""});
  s->WriteArray(Net::Array<uint8_t>{9});
  s->Write(Net::Array<uint8_t>{9}, false);
  EXPECT_EQ(Written(*s), (Bytes{0, 0, 1, 2, 1, 0, 1, 2, 0, 0, 1, 1, 9, 9}));
  s->Flush();
  EXPECT_EQ(s->ReadInt32Array().Length(), 0);
  EXPECT_EQ(s->ReadInt32List().Count(), 0);
  EXPECT_TRUE(ContentEquals(s->ReadBooleanArray(), Net::Array<bool>{true, false}));
  auto strs = s->ReadStringArray();
  ASSERT_EQ(strs.Length(), 2);
  EXPECT_EQ(strs[0], "");
  EXPECT_TRUE(ContentEquals(s->ReadByteArray(), Net::Array<uint8_t>{9}));

  // A received bool byte of 2 is false.
  auto b = Over({1, 3, 1, 2, 0});
  EXPECT_TRUE(ContentEquals(b->ReadBooleanArray(), Net::Array<bool>{true, false, false}));
}

TEST(SegmentCollections, EnumerationForms) {
  auto s = Blank(false);
  s->Write(Net::List<Color>{Color::Red, Color::Blue});
  EXPECT_EQ(Written(*s), (Bytes{1, 2, 0, 1, 5}));
  s->Flush();
  auto colors = s->ReadList<Color>();
  ASSERT_EQ(colors.Count(), 2);
  EXPECT_EQ(colors[1], Color::Blue);

  // Arrays take the underlying form (raw bytes for byte enums); lists and
  // collections the hash code.
  auto t = Blank(false);
  t->WriteArray(Net::Array<Small>{Small::One, Small::Two});
  t->WriteArray(Net::Array<Signed16>{Signed16::Minus});
  EXPECT_EQ(Written(*t), (Bytes{1, 2, 1, 2, 1, 1, 2, 0xFF, 0xFF}));
  t->Flush();
  EXPECT_TRUE(ContentEquals(t->ReadArray<Small>(), Net::Array<Small>{Small::One, Small::Two}));
  EXPECT_TRUE(ContentEquals(t->ReadArray<Signed16>(), Net::Array<Signed16>{Signed16::Minus}));

  auto u = Blank(false);
  u->Write(std::vector<Signed16>{Signed16::Minus});
  EXPECT_EQ(Written(*u), (Bytes{1, 1, 4, 0xFF, 0xFF, 0xFF, 0xFF}));
  u->Flush();
  auto back = u->ReadGenericOf<Signed16, std::vector<Signed16>>();
  EXPECT_EQ(back, std::vector<Signed16>{Signed16::Minus});
}

TEST(SegmentCollections, GenericValuesAndTheirErrors) {
  auto s = Blank(false);
  s->WriteValue(uint8_t{1});
  s->WriteValue(int16_t{-1});
  s->WriteValue(300);
  s->WriteValue(2.0);
  s->WriteValue(std::string("x"));
  s->WriteValue(Color::Blue);
  s->WriteValue(DateTime(5));
  s->Flush();
  EXPECT_EQ(s->ReadValue<uint8_t>(), 1);
  EXPECT_EQ(s->ReadValue<int16_t>(), -1);
  EXPECT_EQ(s->ReadValue<int32_t>(), 300);
  EXPECT_EQ(s->ReadValue<double>(), 2.0);
  EXPECT_EQ(s->ReadValue<std::string>(), "x");
  EXPECT_EQ(s->ReadValue<Color>(), Color::Blue);
  EXPECT_EQ(s->ReadValue<DateTime>().Ticks(), 5);

  auto t = Blank(false);
  EXPECT_EQ(Message([&] { t->WriteValue(std::optional<std::string>()); }), "错误!基类不能序列化这个类:");
  EXPECT_EQ(Message([&] { t->WriteValue(TimeSpan(TimeSpan::TicksPerSecond)); }), "错误!基类不能序列化这个类:00:00:01");
  EXPECT_EQ(Message([&] { t->WriteArray(Net::Array<int32_t>()); }), "错误!基类不能序列化这个类:");
  EXPECT_EQ(t->Position(), 0);
  t->Write(static_cast<const char*>(nullptr));  // the plain write takes null
  EXPECT_EQ(Written(*t), Bytes{0});

  // Time spans are written by the typed forms but read back only by them.
  auto u = Blank(false);
  u->WriteArray(Net::Array<TimeSpan>{TimeSpan(1)});
  u->Flush();
  EXPECT_EQ(Message([&] { u->ReadArray<TimeSpan>(); }), "错误!");
  EXPECT_EQ(u->ReadTimeSpanArray()[0].Ticks(), 1);
  EXPECT_THROW(u->ReadValue<TimeSpan>(), NullReferenceError);

  EXPECT_THROW(u->Write(Net::Array<int32_t>()), NullReferenceError);
  EXPECT_THROW(u->Write(Net::List<int32_t>()), NullReferenceError);
}

TEST(SegmentCollections, CountsAreCheckedBeforeAllocating) {
  // Negative counts: arrays overflow, lists and collections add nothing.
  for (bool packed : {false, true}) {
    auto s = Blank(packed);
    s->Write(0x80000000u);
    s->Flush();
    EXPECT_THROW(s->ReadStringArray(), OverflowError);
    EXPECT_EQ(s->Position(), 0);
    EXPECT_EQ(s->ReadStringList().Count(), 0);
    s->Flush();
    EXPECT_TRUE(s->ReadStringGeneric<std::vector<std::string>>().empty());
  }
  // Counts the bytes left cannot hold: the past-the-end error, no allocation
  // (a count of 2^31 - 1 strings could not be allocated).
  for (bool packed : {false, true}) {
    auto s = Blank(packed, 64);
    s->Write(0x7FFFFFFFu);
    s->Flush();
    EXPECT_THROW(s->ReadStringArray(), IndexOutOfRangeError);
    EXPECT_THROW(s->ReadStringList(), IndexOutOfRangeError);
    EXPECT_THROW(s->ReadDecimalGeneric<std::vector<Decimal>>(), IndexOutOfRangeError);
    EXPECT_EQ(s->Position(), 0);
  }
  // Raw elements need their own size per element.
  auto d = Over({1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});  // 17 bytes after the count
  EXPECT_THROW(d->ReadDecimalArray(), IndexOutOfRangeError);
  auto bytes = Over({1, 3, 7, 7});
  EXPECT_THROW(bytes->ReadByteArray(), IndexOutOfRangeError);
  // The most packed elements a byte can hold still pass.
  auto p = Over({1, 4, 0}, false);
  EXPECT_THROW(p->ReadInt32Array(), IndexOutOfRangeError);
  auto q = Blank(true, 3);
  q->Write(Net::Array<uint16_t>{0, 0, 0, 0, 0, 0});
  EXPECT_EQ(q->Position(), 3);
  q->Flush();
  EXPECT_EQ(q->ReadUInt16Array().Length(), 6);
}

TEST(SegmentCollections, TruncatedCollectionsKeepPosition) {
  for (bool packed : {false, true}) {
    auto s = Blank(packed);
    s->Write(Net::List<std::string>{"ab", "", "cde"});
    s->Write(Net::Array<int64_t>{1, -1, 1LL << 40});
    const Bytes full = Written(*s);
    for (size_t len = 0; len < full.size(); ++len) {
      auto t = Over(Bytes(full.begin(), full.begin() + static_cast<ptrdiff_t>(len)), packed);
      try {
        t->ReadStringList();
        t->ReadInt64Array();
        ADD_FAILURE() << "no error at " << len;
      } catch (const GeneralError&) {
      }
      // The failing read went back to where it started.
      EXPECT_TRUE(t->Position() == 0 || len >= 9) << len;
    }
    // A collection write that does not fit goes back to where it started.
    auto small = Blank(packed, 5);
    small->Write(1u);
    int32_t before = small->Position();
    EXPECT_THROW(small->Write(Net::List<std::string>{"abcdef"}), GeneralError);
    EXPECT_EQ(small->Position(), before);
  }
}

// Every typed read of the collection codec through both kinds.
TEST(SegmentCollections, EveryTypedReadOnBothKinds) {
  for (bool packed : {false, true}) {
    SCOPED_TRACE(packed ? "packed" : "plain");
    auto s = Blank(packed, 1024);
    s->Write(Net::Array<uint8_t>{1, 2});
    s->Write(Net::Array<int8_t>{-1}, true);
    s->Write(Net::Array<bool>{true});
    s->Write(Net::Array<int16_t>{-300});
    s->Write(Net::Array<uint16_t>{65535});
    s->Write(Net::Array<char16_t>{u'Z'});
    s->Write(Net::Array<int32_t>{-5});
    s->Write(Net::Array<uint32_t>{1u << 31});
    s->Write(Net::Array<float>{0.5f});
    s->Write(Net::Array<int64_t>{INT64_MIN});
    s->Write(Net::Array<uint64_t>{UINT64_MAX});
    s->Write(Net::Array<double>{-0.25});
    s->Write(Net::Array<DateTime>{DateTime(2020, 1, 2)});
    s->Write(Net::Array<TimeSpan>{TimeSpan(-7)});
    s->Write(Net::Array<Decimal>{Decimal(12345)});
    s->Write(Net::Array<std::string>{"\xE4\xB8\xAD"});
    s->Flush();
    EXPECT_EQ(s->ReadByteList()[1], 2);
    EXPECT_EQ(s->ReadSByteArray()[0], -1);
    EXPECT_EQ(s->ReadBooleanGeneric<std::vector<bool>>(), std::vector<bool>{true});
    EXPECT_EQ(s->ReadInt16Array()[0], -300);
    EXPECT_EQ(s->ReadUInt16List()[0], 65535);
    EXPECT_EQ(s->ReadCharArray()[0], u'Z');
    EXPECT_EQ(s->ReadInt32Generic<std::deque<int32_t>>().front(), -5);
    EXPECT_EQ(s->ReadUInt32Array()[0], 1u << 31);
    EXPECT_EQ(s->ReadSingleList()[0], 0.5f);
    EXPECT_EQ(s->ReadInt64Array()[0], INT64_MIN);
    EXPECT_EQ(s->ReadUInt64Generic<std::vector<uint64_t>>()[0], UINT64_MAX);
    EXPECT_EQ(s->ReadDoubleArray()[0], -0.25);
    EXPECT_EQ(s->ReadDateTimeList()[0].Ticks(), DateTime(2020, 1, 2).Ticks());
    EXPECT_EQ(s->ReadTimeSpanGeneric<std::vector<TimeSpan>>()[0].Ticks(), -7);
    EXPECT_EQ(s->ReadDecimalArray()[0].Low(), 12345u);
    EXPECT_EQ(s->ReadStringList()[0], "\xE4\xB8\xAD");
    EXPECT_EQ(s->Position(), s->Count());
  }
}

}  // namespace
}  // namespace Net::System
