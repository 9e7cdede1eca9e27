#include "net/protocol/message_model.h"

#include <gtest/gtest.h>

#include <string>

#include "net/net_types.h"
#include "platform/core/errors.h"
#include "platform/core/list.h"
#include "platform/reflection/registry.h"

namespace MessageModelTesting {

struct Point {
  int32_t x = 0;
  float y = 0;
  std::string name;
  bool operator==(const Point&) const = default;
};

// Registered, but not wire-constructible: nothing from outside may make one.
class Secret {
 public:
  static inline int made = 0;
  Secret() { ++made; }
  int32_t v = 0;
};

enum class Color : uint8_t { Red = 1, Green = 2 };

class Node {
 public:
  std::shared_ptr<Node> next;
};

void Register() {
  Net::NetTypesModule();
  static const Net::Module& m = Net::Registry::LoadModule("NetTest.Messages", [](Net::ModuleBuilder& b) {
    b.Struct<Point>("NetTest.Point")
        .DefaultCtor()
        .Wire()
        .Field("x", &Point::x)
        .Field("y", &Point::y)
        .Field("name", &Point::name);
    b.Type<Secret>("NetTest.Secret").DefaultCtor().Field("v", &Secret::v);
    b.Enum<Color>("NetTest.Color").Value("Red", Color::Red).Value("Green", Color::Green);
    b.Type<Node>("NetTest.Node").DefaultCtor().Wire().Field("next", &Node::next);
  });
  (void)m;
  Net::TypeOf<Net::List<Point>>();  // the list instance exists once C++ names it
  Net::TypeOf<Net::Array<int32_t>>();
}

}  // namespace MessageModelTesting

namespace Net::Share {
namespace {

using MessageModelTesting::Color;
using MessageModelTesting::Point;
using MessageModelTesting::Secret;

MessageModelBase Model(std::initializer_list<std::pair<std::string, std::string>> pars) {
  MessageModelBase m;
  m.pars = Net::Array<std::shared_ptr<Parameter>>(static_cast<int32_t>(pars.size()));
  int32_t i = 0;
  for (const auto& [type, json] : pars) m.pars[i++] = std::make_shared<Parameter>(type, json);
  return m;
}

TEST(MessageModelTest, GetParsByTypeName) {
  MessageModelTesting::Register();
  const std::string listName = TypeOf<Net::List<Point>>()->FullName();
  const Net::Array<Object> got = Model({
                                           {"System.Int32", "42"},
                                           {"NetTest.Point", R"({"x":3,"y":1.5,"name":"p","extra":1})"},
                                           {listName, R"([{"x":1},{"x":2,"name":"b"}])"},
                                           {"NetTest.Secret", R"({"v":7})"},
                                           {"No.Such.Type", "1"},
                                           {"System.Object", "{}"},
                                           {"NetTest.Color", "2"},
                                           {"System.String", R"("hi")"},
                                           {"System.Int32[]", "[1,2,3]"},
                                           {"System.Int32", "null"},
                                       })
                                     .GetPars();
  ASSERT_EQ(got.Length(), 10);
  EXPECT_EQ(got[0].To<int32_t>(), 42);
  EXPECT_EQ(got[1].To<Point>(), (Point{3, 1.5f, "p"}));
  const auto list = got[2].To<Net::List<Point>>();
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list[1], (Point{2, 0, "b"}));
  EXPECT_TRUE(got[3].IsNull());  // registered, not wire-constructible
  EXPECT_EQ(Secret::made, 0);    // and no constructor ran
  EXPECT_TRUE(got[4].IsNull());
  EXPECT_TRUE(got[5].IsNull());
  EXPECT_EQ(got[6].To<Color>(), Color::Green);
  EXPECT_EQ(got[7].To<std::string>(), "hi");
  EXPECT_EQ(got[8].To<Net::Array<int32_t>>()[2], 3);
  EXPECT_TRUE(got[9].IsNull());
}

TEST(MessageModelTest, NullAndEmptyParsGiveNull) {
  MessageModelTesting::Register();
  MessageModelBase none;
  EXPECT_TRUE(none.GetPars().IsNull());
  MessageModelBase empty;
  empty.pars = Net::Array<std::shared_ptr<Parameter>>(0);
  EXPECT_TRUE(empty.GetPars().IsNull());
  MessageModelBase holes;
  holes.pars = Net::Array<std::shared_ptr<Parameter>>(2);
  const auto got = holes.GetPars();
  ASSERT_EQ(got.Length(), 2);
  EXPECT_TRUE(got[0].IsNull());
}

TEST(MessageModelTest, BadTextsAreSerializationErrors) {
  MessageModelTesting::Register();
  const std::pair<const char*, std::string> bad[] = {
      {"System.Int32", "not json"},  {"System.Int32", "\"42\""},
      {"System.Byte", "256"},        {"System.UInt32", "-1"},
      {"System.Boolean", "1"},       {"System.Char", "\"ab\""},
      {"NetTest.Point", "[1]"},      {"NetTest.Point", R"({"x":"three"})"},
      {"NetTest.Color", "\"Blue\""}, {"System.Int32[]", std::string(100000, '[') + std::string(100000, ']')},
  };
  for (const auto& [type, json] : bad) {
    EXPECT_THROW(Model({{type, json}}).GetPars(), SerializationError) << type << " " << json.substr(0, 20);
  }
}

TEST(MessageModelTest, CyclesAndDeepValuesAreRefused) {
  MessageModelTesting::Register();
  auto loop = std::make_shared<MessageModelTesting::Node>();
  loop->next = loop;
  EXPECT_THROW(MessageModel(1, std::string("F"), Net::Array<Object>{Object::Box(loop)}), SerializationError);
  loop->next = nullptr;  // break the cycle so the node can go
  std::string deep;
  for (int i = 0; i < 300; ++i) deep += R"({"next":)";
  deep += "null";
  for (int i = 0; i < 300; ++i) deep += "}";
  EXPECT_THROW(Model({{"NetTest.Node", deep}}).GetPars(), SerializationError);
  const auto one = Model({{"NetTest.Node", R"({"next":{"next":null}})"}}).GetPars();
  EXPECT_NE(one[0].To<std::shared_ptr<MessageModelTesting::Node>>()->next, nullptr);
}

TEST(MessageModelTest, RoundTripThroughParameters) {
  MessageModelTesting::Register();
  Net::List<Point> list = Net::List<Point>::New();
  list.Add(Point{5, -2.5f, "q"});
  const Net::Array<Object> args{Object::Box(int32_t{-7}),
                                Object(),
                                Object::Box(std::string("text \"quoted\"")),
                                Object::Box(Point{1, 2, "n"}),
                                Object::Box(list),
                                Object::Box(Color::Red),
                                Object::Box(std::numeric_limits<double>::infinity()),
                                Object::Box(char16_t{u'é'})};
  const MessageModel m(12, std::string("Move"), args);
  EXPECT_EQ(m.cmd, 12);
  EXPECT_EQ(m.func, "Move");
  ASSERT_EQ(m.pars.Length(), args.Length());
  EXPECT_EQ(m.pars[0]->typeName, "System.Int32");
  EXPECT_EQ(m.pars[0]->jsonStr, "-7");
  EXPECT_EQ(m.pars[1], nullptr);
  EXPECT_EQ(m.pars[3]->jsonStr, R"({"x":1,"y":2.0,"name":"n"})");
  EXPECT_EQ(m.pars[5]->jsonStr, "1");
  const Net::Array<Object> back = m.GetPars();
  ASSERT_EQ(back.Length(), args.Length());
  EXPECT_EQ(back[0].To<int32_t>(), -7);
  EXPECT_TRUE(back[1].IsNull());
  EXPECT_EQ(back[2].To<std::string>(), "text \"quoted\"");
  EXPECT_EQ(back[3].To<Point>(), (Point{1, 2, "n"}));
  EXPECT_EQ(back[4].To<Net::List<Point>>()[0], (Point{5, -2.5f, "q"}));
  EXPECT_EQ(back[5].To<Color>(), Color::Red);
  EXPECT_EQ(back[6].To<double>(), std::numeric_limits<double>::infinity());
  EXPECT_EQ(back[7].To<char16_t>(), u'é');
}

}  // namespace
}  // namespace Net::Share
