/*
 * Compares the run-time typed forms of the segment codec with the typed ones, on both the plain
 * and the packed segment. Boxed writes must give the same bytes as typed writes, and boxed reads
 * must take back what typed writes left. The error cases also check that a failed or skipped call
 * leaves the position where it was. The fixture registers the test types before each case, since
 * the boxed forms look types up in the registry.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/reflection/registry.h"
#include "runtime/buffers/segment.h"
#include "runtime/buffers/segment2.h"

namespace Net::System {
namespace {

using Bytes = std::vector<uint8_t>;

// The widths are chosen for the hash rule: Shade over int comes back from a list, Tiny over byte
// is refused by ReadList, and Wide does not fit in 32 bits and has to be folded.
enum class Shade : int32_t { Dark = 0, Light = 5 };
enum class Tiny : uint8_t { A = 1, B = 2 };
enum class Wide : int64_t { Big = 0x100000002 };
// A registered struct the codec has no form for.
struct Thing {
  int32_t id = 0;
};

const Module& Types() {
  // The static local loads the module once, however many tests call this.
  static const Module& m = Registry::LoadModule("SegmentObjectsTest", [](ModuleBuilder& b) {
    b.Enum<Shade>("Test.Shade");
    b.Enum<Tiny>("Test.Tiny");
    b.Enum<Wide>("Test.Wide");
    b.Struct<Thing>("Test.Thing");
  });
  // Only the instances that C++ code names exist.
  TypeOf<Net::List<Shade>>();
  return m;
}

class SegmentObjects : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { Types(); }
  // An unpooled segment over a fresh array, packed when the parameter is true. Init() readies it
  // for writing, with the window empty.
  std::shared_ptr<Segment> Blank(int n = 256) {
    auto a = Net::Array<uint8_t>(n);
    std::shared_ptr<Segment> s =
        GetParam() ? std::shared_ptr<Segment>(Segment2::Create(a, false)) : Segment::Create(a, false);
    s->Init();
    return s;
  }
  // Copies from the start of the array, which is right only because these segments have offset 0.
  static Bytes Written(const Segment& s) { return Bytes(s.Buffer().begin(), s.Buffer().begin() + s.Position()); }
};

// Returns the error's text so that a test can compare it. Only GeneralError is caught; another
// exception escapes and fails the test.
std::string Message(const std::function<void()>& f) {
  try {
    f();
  } catch (const GeneralError& e) {
    return e.Message();
  }
  return "<no error>";
}

TEST_P(SegmentObjects, BoxedWritesMatchTheTypedForms) {
  auto typed = Blank();
  typed->Write(Net::Array<int32_t>{1, 300});
  typed->Write(Net::List<std::string>{"a"});
  typed->Write(Net::Array<uint8_t>{7});
  typed->Write(Net::Array<TimeSpan>{TimeSpan(3)});
  typed->Write(Net::Array<double>{1.5});
  typed->Write(DateTime(9));
  typed->Write(Shade::Light);
  typed->Write(Net::Array<uint8_t>{1, 2});  // a byte enum array: its raw bytes
  // Wide::Big is 0x100000002, so its hash is 2 ^ 1 = 3.
  typed->Write(Net::List<uint32_t>{3});     // a long enum's hash: low ^ high

  auto boxed = Blank();
  boxed->WriteArray(Object::Box(Net::Array<int32_t>{1, 300}));
  boxed->WriteList(Object::Box(Net::List<std::string>{"a"}));
  boxed->WriteArray(Object::Box(Net::Array<uint8_t>{7}));
  boxed->WriteArray(Object::Box(Net::Array<TimeSpan>{TimeSpan(3)}));
  boxed->WriteGeneric(Object::Box(Net::Array<double>{1.5}));
  boxed->WriteValue(Object::Box(DateTime(9)));
  boxed->WriteValue(Object::Box(Shade::Light));
  boxed->WriteArray(Object::Box(Net::Array<Tiny>{Tiny::A, Tiny::B}));
  boxed->WriteList(Object::Box(Net::List<Wide>{Wide::Big}));
  // One comparison covers all the forms, so each typed write above needs its boxed partner at the
  // same place in the order.
  EXPECT_EQ(Written(*boxed), Written(*typed));
}

TEST_P(SegmentObjects, BoxedReads) {
  auto s = Blank();
  s->Write(Net::Array<int32_t>{1, 300});
  s->Write(Net::List<Shade>{Shade::Dark, Shade::Light});
  s->Write(Net::Array<std::string>{"x", ""});
  s->Write(Net::Array<uint16_t>{9});
  s->Write(-5);
  s->Write(7u);
  s->Write(Net::Array<bool>{true});
  s->Flush();
  // The reads must follow the order of the writes, since the bytes do not say which type comes
  // next.
  Object ints = s->ReadArray(TypeOf<int32_t>());
  EXPECT_TRUE(ContentEquals(ints.To<Net::Array<int32_t>>(), Net::Array<int32_t>{1, 300}));
  Object shades = s->ReadList(TypeOf<Shade>());
  auto list = shades.To<Net::List<Shade>>();
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list[1], Shade::Light);
  // Written as an array and read as a list: both have the same form, a count followed by the
  // elements.
  Object strs = s->ReadList(TypeOf<std::string>());
  EXPECT_EQ(strs.To<Net::List<std::string>>()[0], "x");
  Object gen = s->ReadGeneric(TypeOf<Net::List<uint16_t>>());
  EXPECT_EQ(gen.To<Net::List<uint16_t>>()[0], 9);
  EXPECT_EQ(s->ReadValue(TypeOf<int32_t>()).To<int32_t>(), -5);
  // 7 names no member of Shade; the number is kept as it is and not checked against the names.
  EXPECT_EQ(s->ReadEnum(TypeOf<Shade>()).To<Shade>(), static_cast<Shade>(7));
  EXPECT_TRUE(ContentEquals(s->ReadArray(TypeCode::Boolean).To<Net::Array<bool>>(), Net::Array<bool>{true}));
  EXPECT_EQ(s->Position(), s->Count());
}

TEST_P(SegmentObjects, ErrorsAndNothings) {
  auto s = Blank();
  EXPECT_EQ(Message([&] { s->WriteArray(Object()); }), "错误!基类不能序列化这个类:");
  EXPECT_EQ(Message([&] { s->WriteArray(Object::Box(int32_t{4})); }), "错误!基类不能序列化这个类:4");
  // rfind(prefix, 0) == 0 tests only how the message starts, leaving the array's own text open.
  EXPECT_EQ(Message([&] { s->WriteList(Object::Box(Net::Array<int32_t>{1})); }).rfind("错误!基类不能序列化这个类:", 0),
            0u);
  EXPECT_EQ(Message([&] { s->WriteValue(Object()); }), "错误!基类不能序列化这个类:");
  EXPECT_EQ(Message([&] { s->WriteValue(Object::Box(TimeSpan(TimeSpan::TicksPerSecond))); }),
            "错误!基类不能序列化这个类:00:00:01");
  EXPECT_EQ(Message([&] { s->WriteValue(Object::Box(Thing{})); }).rfind("错误!基类不能序列化这个类:", 0), 0u);
  EXPECT_THROW(s->WriteList(Object()), NullReferenceError);
  // Unsupported collections are skipped without a word.
  s->WriteGeneric(Object());
  s->WriteGeneric(Object::Box(Net::List<Shade>{Shade::Dark}));
  s->WriteGeneric(Object::Box(int32_t{1}));
  // The skipped and the failed writes alike have left nothing behind.
  EXPECT_EQ(s->Position(), 0);

  // Reads by a type the codec has no form for.
  EXPECT_TRUE(s->ReadValue(TypeCode::Object).IsNull());
  EXPECT_TRUE(s->ReadValue(TypeOf<TimeSpan>()).IsNull());
  EXPECT_TRUE(s->ReadValue(TypeCode::DBNull).IsNull());
  EXPECT_EQ(s->Position(), 0);
  EXPECT_EQ(Message([&] { s->ReadArray(TypeOf<TimeSpan>()); }), "错误!");
  EXPECT_EQ(Message([&] { s->ReadArray(TypeCode::Object); }), "错误!");
  EXPECT_EQ(Message([&] { s->ReadList(TypeOf<Thing>()); }), "错误!");
  EXPECT_EQ(Message([&] { s->ReadList(TypeOf<Tiny>()); }), "错误!");
  // The element type is checked even when the count is zero, so the nearly unused buffer is enough
  // to raise this.
  EXPECT_EQ(Message([&] { s->ReadGeneric(TypeOf<Net::List<Shade>>()); }), "不是基础类型! 请联系作者解决!");
  EXPECT_THROW(s->ReadGeneric(TypeOf<int32_t>()), GeneralError);
  EXPECT_THROW(s->ReadEnum(TypeOf<int32_t>()), ArgumentError);
  // ReadGeneric had read its count before it raised, so this also checks the rewind.
  EXPECT_EQ(s->Position(), 0);
}

TEST_P(SegmentObjects, BoxedCountsAreChecked) {
  auto s = Blank(16);
  // The largest positive count, far more elements than 16 bytes can hold.
  s->Write(0x7FFFFFFFu);
  s->Flush();
  EXPECT_THROW(s->ReadArray(TypeCode::String), IndexOutOfRangeError);
  EXPECT_THROW(s->ReadGeneric(TypeOf<Net::List<std::string>>()), IndexOutOfRangeError);
  EXPECT_THROW(s->ReadList(TypeOf<Shade>()), IndexOutOfRangeError);
  EXPECT_EQ(s->Position(), 0);
  auto n = Blank(16);
  // As a signed 32-bit count this is negative: an array read raises an overflow, while ReadGeneric
  // takes it as an empty collection.
  n->Write(0x80000000u);
  n->Flush();
  EXPECT_THROW(n->ReadArray(TypeCode::Int32), OverflowError);
  EXPECT_EQ(n->ReadGeneric(TypeOf<Net::List<int32_t>>()).To<Net::List<int32_t>>().Count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, SegmentObjects, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Packed" : "Plain"; });

}  // namespace
}  // namespace Net::System
