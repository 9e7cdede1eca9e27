/*
 * Pins down the registry's indices and the exact bytes of the wire format, then checks how
 * encoding and decoding fail. Values are encoded and compared with literal hex, and payloads are
 * decoded from windows that may have foreign bytes behind them, so that reading too far shows. The
 * registry is shared by the whole process; the fixture rebuilds it before each test, which lets a
 * test register more types and count on the first free index being 96. Encoders report failures
 * through the log, which ErrorLog collects, while single-value decoding raises. Segment ownership
 * is checked by comparing the pool's outstanding count before and after a call.
 */
#include "serialize/net_convert_fast2.h"

#include <cstring>
#include <functional>

#include <gtest/gtest.h>

#include "platform/core/errors.h"
#include "runtime/buffers/buffer_pool.h"
#include "runtime/buffers/segment_guard.h"
#include "serialize/binds/math_binds.h"
#include "serialize/binds/operation_binds.h"
#include "serialize/operation.h"
#include "serialize/serialize_types.h"
#include "serialize/testdata/fast2_test_support.h"

namespace {

using Fast2Test::ErrorLog;
using Fast2Test::Hex;
using Fast2Test::MessageOf;
using Fast2Test::Window;
using Net::Object;
using Net::TypeOf;
using Net::Serialize::NetConvertFast2;
using Net::Share::FuncData;
using Net::Share::Operation;
using Net::Share::OperationList;
using Net::Share::RPCModel;
using Net::System::BufferPool;
using Net::System::Segment;

enum class Color8 : uint8_t { Red = 1 };
// Registered during the tests without a table. B is 7 so that the body 01 07 decodes to a named
// value.
enum class Mode : int32_t { A = 0, B = 7 };
// Only TypeOf may be used on this enumeration. Passing it to AddSerializeType<E>,
// AddSerializeType3<E> or KeepEnumBinds would keep its base binds, and RegistrationRules relies on
// their absence.
enum class Unmade : int32_t { X = 1 };
// Neither an enumeration nor listed in a table, so registering it raises until AddBindType
// supplies a pair.
class Plain {
 public:
  int32_t v = 0;
};

// Types of this test with no bind table.
const Net::Module& RegistryTestModule() {
  (void)Net::Serialize::SerializeTypesModule();
  // The static local loads the module once, although SetUp comes through here before each test.
  static const Net::Module& m = Net::Registry::LoadModule("Fast2RegistryTest", [](Net::ModuleBuilder& b) {
    b.Enum<Color8>("Fast2RegistryTest.Color8").Value("Red", Color8::Red);
    b.Enum<Mode>("Fast2RegistryTest.Mode").Value("A", Mode::A).Value("B", Mode::B);
    b.Enum<Unmade>("Fast2RegistryTest.Unmade").Value("X", Unmade::X);
    b.Type<Plain>("Fast2RegistryTest.Plain").DefaultCtor().Field("v", &Plain::v);
  });
  return m;
}

class NetConvertFast2Test : public ::testing::Test {
 protected:
  void SetUp() override {
    (void)RegistryTestModule();
    // Drops what the previous test registered explicitly. Without it, Mode at 96 in one test would
    // shift the indices expected by the next.
    NetConvertFast2::Init();
  }
};

// ---- registry ----

template <typename T>
struct Row {
  // Tells the bind's concrete class by dynamic_cast, since ISerialize<> alone does not show which
  // one was registered. Form 0 is the value, 1 the array, and anything else the list.
  static bool IsBase(const Net::Serialize::ISerialize<>* b, int form) {
    if (form == 0) return dynamic_cast<const Binding::BaseBind<T>*>(b) != nullptr;
    if (form == 1) return dynamic_cast<const Binding::BaseArrayBind<T>*>(b) != nullptr;
    return dynamic_cast<const Binding::BaseListBind<T>*>(b) != nullptr;
  }
};

// One row stands for three consecutive wire indices. Exactly one of bindIs and bindName is set,
// and the index test picks its check by whether bindIs is empty.
struct IndexRow {
  const Net::Type* types[3];
  std::function<bool(const Net::Serialize::ISerialize<>*, int)> bindIs;  // base rows
  const char* bindName;                                                  // table rows
};

template <typename T>
IndexRow BaseRow() {
  // The order value, array, list is the order of the indices, so the position in types is also the
  // form passed to IsBase.
  return {{TypeOf<T>(), TypeOf<Net::Array<T>>(), TypeOf<Net::List<T>>()}, &Row<T>::IsBase, nullptr};
}
template <typename T>
IndexRow TableRow(const char* name) {
  return {{TypeOf<T>(), TypeOf<Net::Array<T>>(), TypeOf<Net::List<T>>()}, nullptr, name};
}

// Checks the index table in both directions. 16 base rows and 16 table rows of three forms each
// give 96 types.
TEST_F(NetConvertFast2Test, TheNinetySixBuiltInIndices) {
  // The position of a row is part of the wire format: moving or inserting one changes the indices
  // of the rows after it, and peers with the old order would no longer agree.
  const IndexRow rows[] = {
      BaseRow<uint8_t>(),
      BaseRow<int8_t>(),
      BaseRow<bool>(),
      BaseRow<int16_t>(),
      BaseRow<uint16_t>(),
      BaseRow<char16_t>(),
      BaseRow<int32_t>(),
      BaseRow<uint32_t>(),
      BaseRow<float>(),
      BaseRow<int64_t>(),
      BaseRow<uint64_t>(),
      BaseRow<double>(),
      BaseRow<std::string>(),
      BaseRow<Net::Decimal>(),
      BaseRow<Net::DateTime>(),
      BaseRow<std::shared_ptr<Net::DBNull>>(),
      TableRow<Net::Vector2>("NetVector2"),
      TableRow<Net::Vector3>("NetVector3"),
      TableRow<Net::Vector4>("NetVector4"),
      TableRow<Net::Quaternion>("NetQuaternion"),
      TableRow<Net::Rect>("NetRect"),
      TableRow<Net::Color>("NetColor"),
      TableRow<Net::Color32>("NetColor32"),
      TableRow<Engine::Vector2>("EngineVector2"),
      TableRow<Engine::Vector3>("EngineVector3"),
      TableRow<Engine::Vector4>("EngineVector4"),
      TableRow<Engine::Quaternion>("EngineQuaternion"),
      TableRow<Engine::Rect>("EngineRect"),
      TableRow<Engine::Color>("EngineColor"),
      TableRow<Engine::Color32>("EngineColor32"),
      TableRow<Operation>("NetShareOperation"),
      TableRow<OperationList>("NetShareOperationList"),
  };
  ASSERT_EQ(std::size(rows), 32u);
  EXPECT_EQ(NetConvertFast2::Types().Count(), 96);
  // The list form is named GenericBind, not ListBind: index 50, the list of Net.Vector2, expects
  // Binding.NetVector2GenericBind.
  const char* suffix[] = {"Bind", "ArrayBind", "GenericBind"};
  for (size_t r = 0; r < 32; ++r) {
    for (int f = 0; f < 3; ++f) {
      // Row r and form f give r * 3 + f. The int32_t row is row 6, so int is 18 (hex 12), and the
      // float row is row 8, so float is 24 (hex 18); both appear in the payloads further down.
      const auto index = static_cast<uint16_t>(r * 3 + f);
      const Net::Type* type = rows[r].types[f];
      ASSERT_NE(type, nullptr) << index;
      EXPECT_EQ(NetConvertFast2::IndexToType(index), type) << index;
      EXPECT_EQ(NetConvertFast2::TypeToIndex(type), index) << type->FullName();
      Net::Serialize::TypeBind tb;
      ASSERT_TRUE(NetConvertFast2::Types2().TryGetValue(type, tb)) << index;
      EXPECT_EQ(tb.hashCode, index);
      if (rows[r].bindIs) {
        EXPECT_TRUE(rows[r].bindIs(tb.bind, f)) << index;
      } else {
        // Only table rows are looked up here. Base types get their binds without an entry in
        // BindTypes, which is why its count below is 48 and not 96.
        Net::Serialize::BindTypeEntry e;
        ASSERT_TRUE(NetConvertFast2::BindTypes().TryGetValue(type, e)) << index;
        EXPECT_EQ(e.name, std::string("Binding.") + rows[r].bindName + suffix[f]) << index;
      }
    }
  }
  EXPECT_EQ(NetConvertFast2::IndexToType(96), nullptr);
  // Index 45 is row 15, form 0. Models write this index alone for a null parameter, so it must not
  // move.
  EXPECT_EQ(NetConvertFast2::IndexToType(45), Net::Registry::DBNullType());
  EXPECT_EQ(NetConvertFast2::BindTypes().Count(), 48);
}

TEST_F(NetConvertFast2Test, RegistrationRules) {
  EXPECT_EQ(MessageOf([] { NetConvertFast2::AddSerializeType(TypeOf<int32_t>()); }),
            "已经添加System.Int32键，不需要添加了!");
  // Running this again is harmless because present types are skipped, whereas InitBindInterfaces
  // below raises at the first pair it finds again, Net.Vector2, and adds nothing.
  NetConvertFast2::AddBaseType();
  EXPECT_EQ(NetConvertFast2::Types().Count(), 96);
  EXPECT_EQ(MessageOf([] { NetConvertFast2::InitBindInterfaces(); }), "已经有Net.Vector2键存在!, 添加失败!");
  EXPECT_EQ(NetConvertFast2::Types().Count(), 96);

  // Enumerations need no table; a plain class does.
  NetConvertFast2::AddSerializeType<Mode>();
  // Registering Mode did not bring in its array, so each form is added by its own call and they
  // take 96, 97 and 98.
  NetConvertFast2::AddSerializeType<Net::Array<Mode>>();
  NetConvertFast2::AddSerializeType<Net::List<Mode>>();
  EXPECT_EQ(NetConvertFast2::TypeToIndex(TypeOf<Mode>()), 96);
  EXPECT_EQ(NetConvertFast2::TypeToIndex(TypeOf<Net::List<Mode>>()), 98);
  EXPECT_EQ(MessageOf([] { NetConvertFast2::AddSerializeType(TypeOf<std::shared_ptr<Plain>>()); }),
            "类型Fast2RegistryTest.Plain尚未实现绑定类型,请使用工具生成绑定类型!");
  // An enumeration no C++ code has instantiated has no bind.
  EXPECT_EQ(MessageOf([] { NetConvertFast2::AddSerializeType(TypeOf<Unmade>()); }),
            "类型Fast2RegistryTest.Unmade尚未实现绑定类型,请使用工具生成绑定类型!");
  // 96 + 3: the two registrations that raised used up no index.
  EXPECT_EQ(NetConvertFast2::Types().Count(), 99);

  // AddSerializeType3s: a generic type alone, any other as its triple.
  NetConvertFast2::AddSerializeType3<Color8>();
  // The triple follows the 99 types as 99, 100 and 101, with the list last.
  EXPECT_EQ(NetConvertFast2::TypeToIndex(TypeOf<Net::List<Color8>>()), 101);
  // Clears the registrations but not the enumeration binds kept by the template calls above; the
  // call with plain type pointers below depends on them.
  NetConvertFast2::Init();
  (void)TypeOf<Net::List<Color8>>();
  // List<Mode> is generic and takes 96 alone, while Color8 brings its array and list and takes 97
  // to 99, which makes 100 types. Mode itself stays unregistered, as the error checked below
  // shows.
  NetConvertFast2::AddSerializeType3s({TypeOf<Net::List<Mode>>(), TypeOf<Color8>()});
  EXPECT_EQ(NetConvertFast2::TypeToIndex(TypeOf<Net::List<Mode>>()), 96);
  EXPECT_EQ(NetConvertFast2::TypeToIndex(TypeOf<Color8>()), 97);
  EXPECT_EQ(NetConvertFast2::TypeToIndex(TypeOf<Net::Array<Color8>>()), 98);
  EXPECT_EQ(NetConvertFast2::Types().Count(), 100);
  EXPECT_EQ(MessageOf([] { (void)NetConvertFast2::TypeToIndex(TypeOf<Mode>()); }),
            "没有注册[Fast2RegistryTest.Mode]类为序列化对象, 请使用序列化生成工具生成Fast2RegistryTest.Mode绑定类! "
            "(如果是基类,请联系作者修复!谢谢)");

  // AddBindType: a pair as a table adds it, with the same duplicate rule.
  NetConvertFast2::AddBindType(TypeOf<std::shared_ptr<Plain>>(), "Binding.PlainBind",
                               [] { return std::make_shared<Binding::SystemInt32Bind>(); });
  EXPECT_EQ(MessageOf([] { NetConvertFast2::AddBindType(TypeOf<Net::Vector3>(), "x", [] { return nullptr; }); }),
            "已经有Net.Vector3键存在!, 添加失败!");
  // AddBindType gave no index; this call does, and it is the next free one, 100.
  NetConvertFast2::AddSerializeType<std::shared_ptr<Plain>>();
  EXPECT_EQ(NetConvertFast2::TypeToIndex(TypeOf<std::shared_ptr<Plain>>()), 100);
}

// ---- RPC models ----

RPCModel Model(std::optional<std::string> func, uint16_t hash, std::initializer_list<Object> pars) {
  // An absent func and an empty one are different inputs here, but ModelPayloads expects an empty
  // name with hash 0 to shrink to the head byte alone.
  RPCModel m;
  m.func = std::move(func);
  m.methodHash = hash;
  m.pars = Net::Array<Object>(pars);
  return m;
}

TEST_F(NetConvertFast2Test, ModelPayloads) {
  EXPECT_EQ(Hex(NetConvertFast2::SerializeModel(Model("", 0, {}))), "00");
  // Head 01 means a name follows, and 02 01 00 41 is the name "A". Then 01 12 is index 18 in one
  // byte, 01 05 the int 5, and 01 2D index 45, the null parameter with no body.
  EXPECT_EQ(Hex(NetConvertFast2::SerializeModel(Model("A", 0, {Object::Box(5), Object()}))),
            "01 02 01 00 41 01 12 01 05 01 2D");
  // Head 02 means a hash: 02 34 12 is 0x1234 in two bytes, low byte first. 01 18 is index 24,
  // float, and 04 precedes the four bytes of 1.5.
  EXPECT_EQ(Hex(NetConvertFast2::SerializeModel(Model(std::nullopt, 0x1234, {Object::Box(1.5f)}))),
            "02 02 34 12 01 18 04 00 00 C0 3F");

  // The 01 05 behind the window looks like the start of another parameter. The length of 2 checked
  // below proves that reading stopped at the window's end.
  FuncData fd = NetConvertFast2::DeserializeModel(Window("01 02 01 00 41 01 12 01 05 01 2D", 2, "01 05"));
  EXPECT_FALSE(fd.error);
  EXPECT_EQ(fd.name, "A");
  ASSERT_EQ(fd.pars.Length(), 2);
  EXPECT_EQ(fd.pars[0].To<int32_t>(), 5);
  EXPECT_TRUE(fd.pars[1].IsNull());
  fd = NetConvertFast2::DeserializeModel(Window("02 02 34 12 01 18 04 00 00 C0 3F"));
  EXPECT_FALSE(fd.name.has_value());
  EXPECT_EQ(fd.hash, 0x1234);
  EXPECT_EQ(fd.pars[0].To<float>(), 1.5f);
  fd = NetConvertFast2::DeserializeModel(Window("00"));
  EXPECT_FALSE(fd.error);
  EXPECT_FALSE(fd.name.has_value());
  EXPECT_EQ(fd.hash, 0);
  // An empty model yields an array of length 0, not a null one. A null pars is what a failed
  // decode returns, so the two stay distinguishable.
  ASSERT_FALSE(fd.pars.IsNull());
  EXPECT_EQ(fd.pars.Length(), 0);

  // A third parameter of an unregistered index: the first two, error true, no log.
  ErrorLog log;
  // 02 E7 03 is index 999. The length of an unknown type's body cannot be known, so nothing after
  // it is read, and the two parameters before it are kept.
  fd = NetConvertFast2::DeserializeModel(Window("00 01 12 01 05 01 2D 02 E7 03 01 05"));
  EXPECT_TRUE(fd.error);
  EXPECT_EQ(fd.pars.Length(), 2);
  EXPECT_TRUE(log.lines.empty());
}

TEST_F(NetConvertFast2Test, ModelsCarryEveryBuiltInParameterType) {
  const Net::DateTime when(2020, 1, 2, 3, 4, 5);
  Operation op(109, 10001, Net::Vector3(1, 0, 0), Net::Quaternion(0, 0, 0, 1));
  std::vector<Object> pars = {
      Object::Box(uint8_t{1}),
      Object::Box(int8_t{-2}),
      Object::Box(true),
      Object::Box(int16_t{-3}),
      Object::Box(uint16_t{4}),
      Object::Box(u'中'),
      Object::Box(-5),
      Object::Box(6u),
      Object::Box(7.5f),
      Object::Box(int64_t{-8}),
      Object::Box(uint64_t{9}),
      Object::Box(10.25),
      Object::Box(std::string("文本")),
      Object::Box(Net::Decimal(1u, 2u, 3u, false, 4)),
      Object::Box(when),
      Object(),
      Object::Box(Net::Array<int32_t>{1, -1}),
      Object::Box(Net::List<std::string>{"a", ""}),
      Object::Box(Net::Vector2(1, 2)),
      Object::Box(Net::Vector3(3, 0, 4)),
      Object::Box(Net::Vector4(0, 0, 0, 1)),
      Object::Box(Net::Quaternion(0, 1, 0, 0)),
      Object::Box(Net::Rect(1, 2, 3, 4)),
      Object::Box(Net::Color(1, 0, 0, 1)),
      Object::Box(Net::Color32(1, 2, 3, 4)),
      Object::Box(Engine::Vector2(1, 2)),
      Object::Box(Engine::Vector3(1, 2, 3)),
      Object::Box(Engine::Vector4(1, 2, 3, 4)),
      Object::Box(Engine::Quaternion(1, 2, 3, 4)),
      Object::Box(Engine::Rect(1, 2, 3, 4)),
      Object::Box(Engine::Color(1, 2, 3, 4)),
      Object::Box(Engine::Color32(1, 2, 3, 4)),
      Object::Box(op),
      Object::Box(OperationList(3, Net::Array<Operation>{op})),
      Object::Box(Net::Array<Net::Vector3>{{1, 2, 3}}),
      Object::Box(Net::List<Operation>{op, Operation()}),
  };
  RPCModel m;
  m.func = "Call";
  m.pars = Net::Array<Object>::FromVector(pars);
  const Net::Array<uint8_t> bytes = NetConvertFast2::SerializeModel(m);
  ASSERT_GT(bytes.Length(), 0);
  const FuncData fd = NetConvertFast2::DeserializeModel(Net::System::UnpooledSegment(bytes, 0, bytes.Length()));
  ASSERT_FALSE(fd.error);
  ASSERT_EQ(fd.pars.Length(), static_cast<int32_t>(pars.size()));
  for (size_t i = 0; i < pars.size(); ++i) {
    SCOPED_TRACE(i);
    const Object& got = fd.pars[static_cast<int64_t>(i)];
    // A null has no run-time type to compare, and encoding it as a single value would fail, so it
    // is checked by IsNull alone.
    if (pars[i].IsNull()) {
      EXPECT_TRUE(got.IsNull());
      continue;
    }
    // Equal bytes alone would not show a mix-up of types that share a layout, so the run-time type
    // is compared as well.
    EXPECT_EQ(got.GetType(), pars[i].GetType());
    // Each value encodes again to the same body.
    EXPECT_EQ(Hex(NetConvertFast2::SerializeObject(got)->ToArray(true, false)),
              Hex(NetConvertFast2::SerializeObject(pars[i])->ToArray(true, false)));
  }
  EXPECT_EQ(fd.pars[12].To<std::string>(), "文本");
  EXPECT_EQ(fd.pars[14].To<Net::DateTime>().Ticks(), when.Ticks());
  EXPECT_EQ(fd.pars[32].To<Operation>().identity, 10001);
}

// Failures of decoding: a cut payload, the bytes that would complete it
// behind the window, never a value made of them.
TEST_F(NetConvertFast2Test, TruncationAtEveryLength) {
  // A model carries no parameter count, so a payload cut exactly between two parameters is a valid
  // shorter model. Any other cut has to fail as a whole, and the loop below tries each length from
  // 0 to one less than the full one.
  Operation op(109, 10001, Net::Vector3(1, 0, 0), Net::Quaternion(0, 0, 0, 1));
  op.name = "名字";
  op.buffer = Net::Array<uint8_t>{1, 2, 3};
  const std::vector<Object> pars = {Object::Box(std::string("text")), Object::Box(Net::Vector3(1, 2, 3)),
                                    Object::Box(op), Object::Box(Net::Array<int32_t>{1, 2, 3}), Object::Box(-1)};
  // The lengths at which a shorter model ends: after the head and name, and
  // after each parameter.
  std::vector<int32_t> ends;
  for (size_t k = 0; k <= pars.size(); ++k) {
    RPCModel m;
    m.func = "F";
    m.pars = Net::Array<Object>::FromVector(std::vector<Object>(pars.begin(), pars.begin() + k));
    // With k parameters the length is ends[k]. For k = 0 it is 5: the head byte and the four bytes
    // of the name "F".
    ends.push_back(NetConvertFast2::SerializeModel(m).Length());
  }
  RPCModel full;
  full.func = "F";
  full.pars = Net::Array<Object>::FromVector(pars);
  const Net::Array<uint8_t> bytes = NetConvertFast2::SerializeModel(full);
  ASSERT_EQ(bytes.Length(), ends.back());
  for (int32_t cut = 0; cut < bytes.Length(); ++cut) {
    SCOPED_TRACE(cut);
    Net::Array<uint8_t> big(bytes.Length() + 8);
    // The whole payload is copied, with four spare bytes on either side, but the window covers
    // only cut bytes. A read past its end would find the true continuation and succeed unnoticed,
    // so only a bounds check can make it fail.
    std::memcpy(big.data() + 4, bytes.data(), bytes.size());
    ErrorLog log;
    const FuncData fd = NetConvertFast2::DeserializeModel(Net::System::UnpooledSegment(big, 4, cut));
    const auto at = std::find(ends.begin(), ends.end(), cut);
    if (at != ends.end()) {
      EXPECT_FALSE(fd.error);
      // The position in ends is the number of parameters that fit, so a cut at ends[2] must give
      // two.
      EXPECT_EQ(fd.pars.Length(), at - ends.begin());
      EXPECT_TRUE(log.lines.empty());
    } else {
      EXPECT_TRUE(fd.error);
      // Unlike an unknown index, which keeps the parameters read so far, a broken body discards
      // them all.
      EXPECT_TRUE(fd.pars.IsNull());
      ASSERT_EQ(log.lines.size(), 1u);
      // From 5 bytes on the name has been read completely and appears in the log line; a shorter
      // cut fails inside the head or name and leaves it empty.
      const std::string head = cut >= 5 ? "解析func:[F]hash:[0]出错 详细信息:" : "解析func:[]hash:[0]出错 详细信息:";
      EXPECT_EQ(log.lines[0].rfind(head, 0), 0u) << log.lines[0];
    }
  }
}

TEST_F(NetConvertFast2Test, DeserializeModelPushesOnlyAfterReadingTheParameters) {
  struct Case {
    const char* name;
    const char* payload;
    bool isPush;
    bool error;
    bool pushed;
  };
  // In the failure rows the int announces four bytes (04) and only one follows. An unknown index
  // also sets error, yet still gives the segment back, so error alone does not tell the caller who
  // owns it.
  const Case cases[] = {
      {"read, pushed", "01 02 01 00 41 01 12 01 05", true, false, true},
      {"read, kept", "01 02 01 00 41 01 12 01 05", false, false, false},
      {"unknown index, pushed", "00 01 12 01 05 02 E7 03", true, true, true},
      {"failure, kept", "00 01 12 04 05", true, true, false},
      {"failure without isPush", "00 01 12 04 05", false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::shared_ptr<Segment> s = BufferPool::Take(256);
    const Net::Array<uint8_t> p = Fast2Test::Bytes(c.payload);
    // Five bytes of another user before the payload; Position past Offset.
    s->Offset(2);
    for (int i = 0; i < 5; ++i) s->WriteByte(0xEE);
    (void)s;
    s->Position(7);
    for (uint8_t b : p) s->WriteByte(b);
    // Count is measured from Offset: 2 + 5 + length is where the payload written at 7 ends. For
    // the nine-byte payload that is Count 14 and end 16.
    s->Count(5 + p.Length());
    s->Position(7);
    // Taken after the segment has left the pool, so a push by the decoder lowers the count by
    // exactly one.
    const int64_t before = BufferPool::Outstanding();
    ErrorLog log;
    const FuncData fd = NetConvertFast2::DeserializeModel(s, c.isPush);
    EXPECT_EQ(fd.error, c.error);
    EXPECT_EQ(BufferPool::Outstanding(), before - (c.pushed ? 1 : 0));
    // Returns the segment only where the decoder kept it, so that it goes back to the pool once
    // and not twice.
    if (!c.pushed) BufferPool::Push(s);
  }
}

TEST_F(NetConvertFast2Test, EncodingFailures) {
  ErrorLog log;
  // An unregistered parameter type, and a value too large for the segment.
  EXPECT_EQ(NetConvertFast2::SerializeModel(Model("F", 7, {Object::Box(Net::TimeSpan(1))})).Length(), 0);
  // The array type is registered, so the failure comes from writing 70000 bytes and not from the
  // lookup.
  EXPECT_EQ(NetConvertFast2::SerializeModel(Model("F", 7, {Object::Box(Net::Array<uint8_t>(70000))})).Length(), 0);
  RPCModel nullPars;
  nullPars.func = "N";
  // A pars that was not set is a failure, in contrast to the empty array, which encodes as a model
  // without parameters.
  EXPECT_EQ(NetConvertFast2::SerializeModel(nullPars).Length(), 0);
  ASSERT_EQ(log.lines.size(), 3u);
  EXPECT_EQ(log.lines[0],
            "序列化func:[F]hash:[7]出错 详细信息:GeneralError: 没有注册[System.TimeSpan]类为序列化对象, "
            "请使用序列化生成工具生成System.TimeSpan绑定类! (如果是基类,请联系作者修复!谢谢)");
  EXPECT_EQ(log.lines[1].rfind("序列化func:[F]hash:[7]出错 详细信息:", 0), 0u);
  EXPECT_EQ(log.lines[2].rfind("序列化func:[N]hash:[0]出错 详细信息:NullReferenceError", 0), 0u);

  // Single values: the log line and a segment of Count 0.
  log.lines.clear();
  auto s = NetConvertFast2::SerializeObject(Object::Box(Net::TimeSpan(5)));
  EXPECT_EQ(s->Count(), 0);
  EXPECT_EQ(s->Position(), 0);
  BufferPool::Push(s);
  // A null object has no run-time type to find a bind by, hence the missing type name in the
  // second log line below. The overload that takes a declared type exists for such values.
  s = NetConvertFast2::SerializeObject(Object());
  EXPECT_EQ(s->Count(), 0);
  BufferPool::Push(s);
  s = NetConvertFast2::SerializeObject(Net::Array<uint8_t>(70000));
  EXPECT_EQ(s->Count(), 0);
  BufferPool::Push(s);
  ASSERT_EQ(log.lines.size(), 3u);
  EXPECT_EQ(log.lines[0],
            "序列化:00:00:00.0000005出错 详细信息:GeneralError: 请注册或绑定:System.TimeSpan类型后才能序列化!");
  EXPECT_EQ(log.lines[1], "序列化:出错 详细信息:GeneralError: 请注册或绑定:类型后才能序列化!");

  // Decoding an unregistered type raises, unlogged.
  log.lines.clear();
  EXPECT_EQ(MessageOf([] { (void)NetConvertFast2::DeserializeObject(TypeOf<Net::TimeSpan>(), Window("00")); }),
            "请注册或绑定:System.TimeSpan类型后才能反序列化!");
  EXPECT_TRUE(log.lines.empty());
}

TEST_F(NetConvertFast2Test, FailedEncodeIntoTheCallersSegmentKeepsItsBytes) {
  ErrorLog log;
  // Ten bytes in all, of which three are filled first: the seven left are too few for the
  // operation but enough for the six-byte vector tried afterwards.
  auto s = Segment::Create(Net::Array<uint8_t>(10), 0, 10, false);
  s->WriteByte(0xA1);
  s->WriteByte(0xA2);
  s->WriteByte(0xA3);
  // The operation needs 18 bytes: the bind fails in the middle.
  Operation op(109, 10001, Net::Vector3(1, 0, 0), Net::Quaternion(0, 0, 0, 1));
  EXPECT_FALSE(NetConvertFast2::SerializeObject(op, s));
  // Back at the mark taken before the bind ran, so the caller can go on writing as if the failed
  // call had not happened.
  EXPECT_EQ(s->Position(), 3);
  EXPECT_EQ(Hex(s->Buffer().data(), 3), "A1 A2 A3");
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0].rfind("序列化:109:", 0), 0u) << log.lines[0];
  // A fitting value is written at the caller's position, which moves on.
  EXPECT_TRUE(NetConvertFast2::SerializeObject(Net::Vector3(1, 0, 0), s));
  // The vector's body is 01 for x alone, 04 for its length, then the float 1. It ends at byte 9 of
  // 10.
  EXPECT_EQ(Hex(s->Buffer().data(), 9), "A1 A2 A3 01 04 00 00 80 3F");
  EXPECT_EQ(s->Position(), 9);
}

TEST_F(NetConvertFast2Test, OperationListPath) {
  OperationList list(7,
                     Net::Array<Operation>{Operation(109, 10001, Net::Vector3(1, 0, 0), Net::Quaternion(0, 0, 0, 1))});
  const int64_t before = BufferPool::Outstanding();
  const Net::Array<uint8_t> bytes = NetConvertFast2::SerializeObject(list)->ToArray(true, false);
  EXPECT_EQ(BufferPool::Outstanding(), before);  // the encoder's segment went back
  // 03 stands for both fields, 01 07 is frame 7 and 01 01 the count of one operation. The
  // remaining 18 bytes are the operation, from its command 109 (6D) to its identity 10001 (02 11
  // 27).
  EXPECT_EQ(Hex(bytes), "03 01 07 01 01 B1 00 6D 01 04 00 00 80 3F 08 04 00 00 80 3F 02 11 27");
  const OperationList back =
      NetConvertFast2::DeserializeObject<OperationList>(Net::System::UnpooledSegment(bytes, 0, bytes.Length()), true);
  EXPECT_EQ(back.frame, 7u);
  ASSERT_EQ(back.operations.Length(), 1);
  EXPECT_EQ(back.operations[0].identity, 10001);
  // A default list shrinks to the single byte 00, and decoding that gives a null operations array,
  // not an empty one.
  EXPECT_EQ(Hex(NetConvertFast2::SerializeObject(OperationList())->ToArray(true, false)), "00");
  const OperationList none = NetConvertFast2::DeserializeObject<OperationList>(Window("00"));
  EXPECT_EQ(none.frame, 0u);
  EXPECT_TRUE(none.operations.IsNull());
  // A body that runs past its window is a failure, not a value.
  EXPECT_THROW((void)NetConvertFast2::DeserializeObject<OperationList>(Window("03 01 07 01", 0, "01 00 00")),
               Net::GeneralError);
  ErrorLog log;
  (void)NetConvertFast2::SerializeObject(OperationList(3, Net::Array<Operation>(70000)))->ToArray(true, false);
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0].rfind("序列化:frame:3 - opers:Net.Share.Operation[]出错 详细信息:", 0), 0u) << log.lines[0];
}

TEST_F(NetConvertFast2Test, TypedAndUntypedSingleValues) {
  // Only y is non-zero, so the body is 02, the length 04 and four float bytes, six in all.
  // Position is back at 0, ready for reading.
  const auto s = NetConvertFast2::SerializeObject(Net::Vector3(0, 2.5f, 0));
  EXPECT_EQ(s->Position(), 0);
  EXPECT_EQ(s->Count(), 6);
  const Net::Array<uint8_t> bytes = s->ToArray(true, false);
  EXPECT_EQ(Hex(bytes), "02 04 00 00 20 40");
  // This overload returns a boxed value, while the template below reads through the typed
  // interface when the bind has it. Both must give the same vector from the same bytes.
  const Object o = NetConvertFast2::DeserializeObject(TypeOf<Net::Vector3>(), Window("02 04 00 00 20 40"));
  EXPECT_EQ(o.To<Net::Vector3>().y, 2.5f);
  EXPECT_EQ(NetConvertFast2::DeserializeObject<Net::Vector3>(Window("02 04 00 00 20 40")).y, 2.5f);
  // Mode needs its registration before decoding, which raises for an unknown type. The body 01 07
  // is the value 7 in one byte.
  NetConvertFast2::AddSerializeType<Mode>();
  EXPECT_EQ(NetConvertFast2::DeserializeObject<Mode>(Window("01 07")), Mode::B);
}

}  // namespace
