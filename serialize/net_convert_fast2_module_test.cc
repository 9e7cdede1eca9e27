// Bind tables of further modules. Every test loads modules into the
// process-wide registry, so each runs in a process of its own (ctest).
#include <gtest/gtest.h>

#include "platform/core/errors.h"
#include "serialize/net_convert_fast2.h"
#include "serialize/operation.h"
#include "serialize/serialize_types.h"
#include "serialize/testdata/fast2_test_support.h"
#include "serialize/testdata/fast2_test_types.h"

namespace {

using Fast2Test::ErrorLog;
using Fast2Test::Hex;
using Fast2Test::MessageOf;
using Net::Object;
using Net::TypeOf;
using Net::Serialize::NetConvertFast2;

// Fills the fields with values that a round trip can be checked by: a negative count, non-ASCII
// text, and an empty string as the second tag. The Item with id 9 is both item and items[0], and
// items[1] is a default Item.
std::shared_ptr<Fast2Test::Sample> MakeSample() {
  auto s = std::make_shared<Fast2Test::Sample>();
  s->count = -3;
  s->title = "标题";
  s->flag = true;
  s->kind = Fast2Test::Kind::Negative;
  s->where = Net::Vector3(0.1f, 0, 0);
  s->numbers = Net::Array<int32_t>{1, -1};
  s->tags = Net::List<std::string>{"a", ""};
  s->item = std::make_shared<Fast2Test::Item>();
  s->item->id = 9;
  s->items = Net::Array<std::shared_ptr<Fast2Test::Item>>{s->item, std::make_shared<Fast2Test::Item>()};
  s->names = Net::Dictionary<int32_t, std::string>::New();
  s->names.Add(2, "two");
  s->spots = std::make_shared<Net::System::MyDictionary<int32_t, Net::Vector3>>();
  s->spots->Add(5, Net::Vector3(0, 0, 1));
  return s;
}

// A module whose table lists Net.Vector3 again.
namespace DupTable {
class BindingType : public Net::Serialize::IBindingType {
 public:
  // The pair names the bind by its type. The framework's table already lists Net.Vector3, so this
  // entry is the duplicate that Init refuses.
  BindingType() { pairs_.emplace_back(TypeOf<Net::Vector3>(), TypeOf<Binding::NetVector3Bind>()); }
  // Sorts behind the framework's 0, so the framework's Net.Vector3 is entered first and the one
  // here is the entry that raises.
  int32_t SortingOrder() const override { return 1; }
  const Net::Serialize::BindTypeMap& BindTypes() const override { return pairs_; }

 private:
  Net::Serialize::BindTypeMap pairs_;
};
}  // namespace DupTable

// Loading the module does not raise. The duplicate comes to light when tables are applied, so
// callers expect the error from the next Init or from the first use, not from here.
void LoadDupTable() {
  (void)Net::Serialize::SerializeTypesModule();
  Net::Registry::LoadModule("Fast2DupTable", [](Net::ModuleBuilder& m) {
    m.Type<DupTable::BindingType>("Binding.BindingType").Interface<Net::Serialize::IBindingType>().DefaultCtor();
  });
}

// A later module whose table sorts before the framework's (order -1).
namespace EarlyTable {
class BindingType : public Net::Serialize::IBindingType {
 public:
  BindingType() { pairs_.emplace_back(TypeOf<Engine::Vector2Int>(), TypeOf<Binding::EngineVector2IntBind>()); }
  // With -1 before 0, the single type listed here takes index 48 and the framework's block moves
  // from 48-95 to 49-96.
  int32_t SortingOrder() const override { return -1; }
  const Net::Serialize::BindTypeMap& BindTypes() const override { return pairs_; }

 private:
  Net::Serialize::BindTypeMap pairs_;
};
}  // namespace EarlyTable

// A "Binding.BindingType" that is not a table.
class NotATable {};

// The 102 types are 48 base types, 48 of the framework's table and 6 of the test module's, which
// take 96 to 101. OperationList stays at 93 because the later table only appends.
TEST(NetConvertFast2Module, GeneratedTableAppliedAfterTheFrameworkTable) {
  (void)Fast2Test::Fast2TestTypesModule();
  NetConvertFast2::Init();
  EXPECT_EQ(NetConvertFast2::Types().Count(), 102);
  EXPECT_EQ(NetConvertFast2::TypeToIndex(TypeOf<Net::Share::OperationList>()), 93);
  EXPECT_EQ(NetConvertFast2::IndexToType(96), TypeOf<Fast2Test::Item>());
  EXPECT_EQ(NetConvertFast2::IndexToType(101), TypeOf<Net::List<std::shared_ptr<Fast2Test::Sample>>>());

  const auto sample = MakeSample();
  // ToArray(true, false) also hands the pooled segment back, so the bytes outlive it and nothing
  // is left to push.
  const Net::Array<uint8_t> bytes = NetConvertFast2::SerializeObject(sample)->ToArray(true, false);
  const auto back = NetConvertFast2::DeserializeObject<std::shared_ptr<Fast2Test::Sample>>(
      Net::System::UnpooledSegment(bytes, 0, bytes.Length()));
  EXPECT_EQ(back->count, -3);
  EXPECT_EQ(back->title, "标题");
  EXPECT_TRUE(back->flag);
  EXPECT_EQ(back->kind, Fast2Test::Kind::Negative);
  EXPECT_EQ(back->where.x, 0.1f);
  EXPECT_EQ(back->numbers[1], -1);
  EXPECT_EQ(back->tags[1], "");
  EXPECT_EQ(back->items[0]->id, 9);
  EXPECT_EQ(back->names[2], "two");
  EXPECT_EQ(back->spots->Get(5).z, 1.0f);
  // Encoding the decoded value gives the same bytes.
  EXPECT_EQ(Hex(NetConvertFast2::SerializeObject(back)->ToArray(true, false)), Hex(bytes));

  // An RPC model carries the module's types by their indices.
  Net::Share::RPCModel m;
  m.methodHash = 1;
  // The second parameter is an array of class instances, so its index has to lead back to exactly
  // that array type for the To call below to succeed.
  m.pars = Net::Array<Object>{Object::Box(sample), Object::Box(sample->items)};
  const auto payload = NetConvertFast2::SerializeModel(m);
  const auto fd = NetConvertFast2::DeserializeModel(Net::System::UnpooledSegment(payload, 0, payload.Length()));
  ASSERT_FALSE(fd.error);
  EXPECT_EQ(fd.pars[1].To<Net::Array<std::shared_ptr<Fast2Test::Item>>>().Length(), 2);
}

// A null parameter of a model has an encoding of its own (index 45), but a null inside this body
// has none. The bind raises, the encoder catches and logs it, and the whole sample is given up.
TEST(NetConvertFast2Module, NullClassInstancesAreFailures) {
  (void)Fast2Test::Fast2TestTypesModule();
  NetConvertFast2::Init();
  ErrorLog log;
  auto sample = MakeSample();
  sample->items = Net::Array<std::shared_ptr<Fast2Test::Item>>{nullptr};
  auto s = NetConvertFast2::SerializeObject(sample);
  EXPECT_EQ(s->Count(), 0);
  Net::System::BufferPool::Push(s);
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_NE(log.lines[0].find("NullReferenceError"), std::string::npos) << log.lines[0];
  auto scratch = Fast2Test::Scratch();
  // Called directly, the binds let the error through. It is the encoder around them that turns it
  // into a log line and an empty segment.
  EXPECT_THROW(Binding::Fast2Test::Fast2TestItemBind().Write(nullptr, *scratch), Net::NullReferenceError);
  EXPECT_THROW(Binding::Fast2Test::Fast2TestSampleBind().WriteValue(Object(), *scratch), Net::NullReferenceError);
}

// The early table is loaded last, yet its type comes first: Net.Vector2 moves from 48 to 49, Item
// from 96 to 97, and the total from 102 to 103.
TEST(NetConvertFast2Module, TablesApplyBySortingOrderNotModuleOrder) {
  (void)Fast2Test::Fast2TestTypesModule();
  (void)Net::Registry::LoadModule("Fast2EarlyTable", [](Net::ModuleBuilder& m) {
    m.Type<EarlyTable::BindingType>("Binding.BindingType").Interface<Net::Serialize::IBindingType>().DefaultCtor();
  });
  NetConvertFast2::Init();
  EXPECT_EQ(NetConvertFast2::IndexToType(48), TypeOf<Engine::Vector2Int>());
  EXPECT_EQ(NetConvertFast2::IndexToType(49), TypeOf<Net::Vector2>());
  EXPECT_EQ(NetConvertFast2::IndexToType(97), TypeOf<Fast2Test::Item>());
  EXPECT_EQ(NetConvertFast2::Types().Count(), 103);
}

TEST(NetConvertFast2Module, InitAgainAfterAModuleLoads) {
  // This Init has to run before the Fast2Test module is loaded. With that table applied, 96 would
  // belong to Item and Late could not get it.
  NetConvertFast2::Init();
  enum class Late : int32_t { A = 1 };
  (void)Net::Registry::LoadModule("Fast2Late", [](Net::ModuleBuilder& m) { m.Enum<Late>("Fast2Late.Late"); });
  // The template form also keeps the base binds of Late, which registration needs because no table
  // lists the enumeration.
  NetConvertFast2::AddSerializeType<Late>();
  EXPECT_EQ(NetConvertFast2::TypeToIndex(TypeOf<Late>()), 96);
  (void)Fast2Test::Fast2TestTypesModule();
  NetConvertFast2::Init();
  // The explicit registration is gone, and the module's table is applied.
  EXPECT_EQ(NetConvertFast2::IndexToType(96), TypeOf<Fast2Test::Item>());
  EXPECT_EQ(NetConvertFast2::Types().Count(), 102);
  EXPECT_THROW((void)NetConvertFast2::TypeToIndex(TypeOf<Late>()), Net::GeneralError);
}

TEST(NetConvertFast2Module, ATableListingATypeAgainStopsInit) {
  (void)Fast2Test::Fast2TestTypesModule();
  NetConvertFast2::Init();
  LoadDupTable();
  // Module order puts Fast2Test before the duplicate; both have order 1.
  EXPECT_EQ(MessageOf([] { NetConvertFast2::Init(); }), "已经有Net.Vector3键存在!, 添加失败!");
  EXPECT_EQ(NetConvertFast2::Types().Count(), 102);  // the indices before it stay
  EXPECT_EQ(NetConvertFast2::IndexToType(96), TypeOf<Fast2Test::Item>());
}

TEST(NetConvertFast2Module, AFailedAutomaticFirstInitIsRaisedByEveryLaterUse) {
  LoadDupTable();
  const std::string text = "已经有Net.Vector3键存在!, 添加失败!";
  // Nothing here calls Init, so this lookup triggers the automatic one and the calls after it get
  // the same error. The encoders raise too instead of logging: the SerializeObject template, for
  // one, fetches the tables before its try block.
  EXPECT_EQ(MessageOf([] { (void)NetConvertFast2::IndexToType(0); }), text);
  EXPECT_EQ(MessageOf([] { (void)NetConvertFast2::SerializeObject(Net::Vector3()); }), text);
  EXPECT_EQ(MessageOf([] { (void)NetConvertFast2::SerializeModel(Net::Share::RPCModel()); }), text);
  EXPECT_EQ(MessageOf([] { (void)NetConvertFast2::DeserializeObject<Net::Vector3>(Fast2Test::Window("00")); }), text);
  EXPECT_EQ(MessageOf([] { NetConvertFast2::AddSerializeType<int32_t>(); }), text);
  EXPECT_EQ(MessageOf([] { (void)NetConvertFast2::Types(); }), text);
}

TEST(NetConvertFast2Module, ATableThatIsNoIBindingTypeIsAnInvalidCast) {
  NetConvertFast2::Init();
  (void)Net::Registry::LoadModule(
      "Fast2NotATable", [](Net::ModuleBuilder& m) { m.Type<NotATable>("Binding.BindingType").DefaultCtor(); });
  // The second Init clears the 96 types of the first before it meets the bad table, so the count
  // below is 48 and not the old 96.
  EXPECT_THROW(NetConvertFast2::Init(), Net::InvalidCastError);
  // The tables are collected before any is applied: only the base types stay.
  EXPECT_EQ(NetConvertFast2::Types().Count(), 48);
}

}  // namespace
