/*
 * Drives synchronized variables end to end: AddRpc puts an object's variables into a client's
 * table, CheckSyncVar turns the changed ones into a byte batch, and SyncVarHandler writes such a
 * batch into the variables of another table. The fixture pairs a sender holding hero with a
 * receiver holding twin and moves the bytes by hand, so tests can also feed handwritten batches.
 * Later tests carry the same batches as network commands between two fake connections. The
 * reflection types must be registered before an object is added to a client. Time comes from a
 * manual clock, because a variable that was just received is held back from sending for a while.
 */
#include "net/rpc/sync_var.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "net/client/client_base.h"
#include "net/net_types.h"
#include "net/rpc/rpc_helper.h"
#include "net/rpc/rpc_mark.h"
#include "net/testdata/log_lines.h"
#include "net/testdata/test_client.h"
#include "platform/reflection/registry.h"
#include "platform/text/to_text.h"
#include "serialize/net_cmd.h"

namespace Net::Testing {
namespace {

using Share::SyncField;
using Share::SyncVar;
using Share::SyncVarHelper;
using Share::SyncVariable;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Bytes = std::vector<uint8_t>;

// Covers the forms a variable can take: SyncField members, a shared SyncVariable object, and a
// property backed by a plain int. Sender and receiver both use this type, so their ids match and a
// batch from one can be read by the other.
struct Hero {
  Hero() {
    // level is registered without a SyncVar mark, so its id and authorize flag are set on the
    // object itself, before AddRpc sees it. Id 4 fills the gap between the marked ids 1, 2, 3, 5
    // and 6.
    level->id = 4;
    level->authorize = true;
  }
  SyncField<int32_t> hp;
  SyncField<std::string> name;
  SyncField<Net::List<int32_t>> bag;
  std::shared_ptr<SyncVariable<int32_t>> level = std::make_shared<SyncVariable<int32_t>>();
  SyncField<int32_t> secret;
  int32_t speed = 0;
  // Written only by OnHp, so it shows whether the hook ran and with which old and new values.
  std::vector<std::string> changes;

  int32_t Speed() const { return speed; }
  void Speed(int32_t v) { speed = v; }
  void OnHp(int32_t o, int32_t n) {
    // Throws before recording, so a received 13 leaves no entry in changes. Avoid 13 as an hp
    // value in tests that expect the hook to succeed.
    if (n == 13) throw InvalidOperationError("unlucky");
    changes.push_back("hp " + ToText(o) + "->" + ToText(n));
  }
  void Hit(int32_t) {}
};

// A derived class: its own variable and the ones it inherits.
struct Champion : Hero {
  // Takes id 7 because the inherited variables share the same table and already use 1 to 6.
  SyncField<int32_t> mana;
};

// A hook that names no method, and a synchronized property without a setter.
struct BadHook {
  SyncField<int32_t> x;
};
struct ReadOnly {
  int32_t Value() const { return 1; }
};
// A SyncVariable member that holds nothing.
struct Empty {
  std::shared_ptr<SyncVariable<int32_t>> none;
  SyncField<int32_t> x;
};

// Start of a nesting chain for CheckIsClass: ref is the class field, one layer down from Leaf.
// Wrapping adds a layer each time, so it lies at 2 from D4 and Shallow, 3 from D3, 4 from D2 and 5
// from D1.
struct Leaf {
  std::shared_ptr<Hero> ref;
};
struct D4 {
  Leaf leaf;
};
struct D3 {
  D4 d;
};
struct D2 {
  D3 d;
};
struct D1 {
  D2 d;
};
struct Shallow {
  Leaf leaf;
};
struct Plain {
  int32_t a = 0;
};

// The handlers add different amounts so that the sum tells which ones ran: 1 for the low one, 100
// for the high one, 101 for both.
int g_initRuns = 0;
struct LowHandler : Share::ISyncVarHandler {
  int32_t SortingOrder() const override { return 1; }
  void Init() override { g_initRuns += 1; }
};
struct HighHandler : Share::ISyncVarHandler {
  int32_t SortingOrder() const override { return 5; }
  void Init() override { g_initRuns += 100; }
};

// The static local makes the registration run once per process, however many tests call this.
// Tests without the fixture must call it themselves before they use the types.
void Register() {
  static const bool once = [] {
    NetTypesModule();
    Registry::LoadModule("SyncVarTest", [](ModuleBuilder& m) {
      Share::RegisterSyncVariable<int32_t>(m);
      // Speed is overloaded, so the casts are needed to pick the getter and the setter. The hp
      // mark names its hook by text, which is looked up among the registered methods; that is why
      // OnHp is registered too.
      m.Type<Hero>("SyncTest.Hero")
          .DefaultCtor()
          .Method("OnHp", &Hero::OnHp)
          .Method("Hit", &Hero::Hit, Share::RPC{})
          .Property("Speed", static_cast<int32_t (Hero::*)() const>(&Hero::Speed),
                    static_cast<void (Hero::*)(int32_t)>(&Hero::Speed), SyncVar{.id = 5})
          .Field("hp", &Hero::hp, SyncVar{"OnHp", 1})
          .Field("name", &Hero::name, SyncVar{.id = 2})
          .Field("bag", &Hero::bag, SyncVar{.id = 3})
          .Field("level", &Hero::level)
          .Field("secret", &Hero::secret, SyncVar{.id = 6, .authorize = false});
      // Base<Hero>() is what brings the inherited variables and the OnHp hook to a Champion
      // target; only mana is declared here.
      m.Type<Champion>("SyncTest.Champion").Base<Hero>().DefaultCtor().Field("mana", &Champion::mana, SyncVar{.id = 7});
      m.Type<BadHook>("SyncTest.BadHook").DefaultCtor().Field("x", &BadHook::x, SyncVar{"Nope", 1});
      m.Type<ReadOnly>("SyncTest.ReadOnly").DefaultCtor().Property("Value", &ReadOnly::Value, SyncVar{.id = 1});
      m.Type<Empty>("SyncTest.Empty").DefaultCtor().Field("none", &Empty::none).Field("x", &Empty::x, SyncVar{.id = 9});
      m.Struct<Leaf>("SyncTest.Leaf").Field("ref", &Leaf::ref);
      m.Struct<D4>("SyncTest.D4").Field("leaf", &D4::leaf);
      m.Struct<D3>("SyncTest.D3").Field("d", &D3::d);
      m.Struct<D2>("SyncTest.D2").Field("d", &D2::d);
      m.Struct<D1>("SyncTest.D1").Field("d", &D1::d);
      m.Struct<Shallow>("SyncTest.Shallow").Field("leaf", &Shallow::leaf);
      m.Struct<Plain>("SyncTest.Plain").Field("a", &Plain::a);
      m.Type<LowHandler>("SyncTest.LowHandler").Interface<Share::ISyncVarHandler>().DefaultCtor();
      m.Type<HighHandler>("SyncTest.HighHandler").Interface<Share::ISyncVarHandler>().DefaultCtor();
    });
    return true;
  }();
  (void)once;
}

// A null batch becomes an empty vector, so a test that must tell "nothing to send" from an empty
// array has to check IsNull on the batch itself.
Bytes ToBytes(const Net::Array<uint8_t>& a) {
  Bytes out;
  if (a.IsNull()) return out;
  for (int32_t i = 0; i < a.Length(); ++i) out.push_back(a[i]);
  return out;
}
Net::Array<uint8_t> ToArray(const Bytes& b) {
  Net::Array<uint8_t> a(static_cast<int32_t>(b.size()));
  for (size_t i = 0; i < b.size(); ++i) a[static_cast<int32_t>(i)] = b[i];
  return a;
}

class SyncVars : public ::testing::Test {
 protected:
  // Registration happens while the members still have their initial values. Whatever a test sets
  // afterwards therefore counts as a change, without any further setup.
  void SetUp() override {
    Register();
    sender->AddRpc(hero);
    receiver->AddRpc(twin);
  }
  // Not a pure query: a variable put into the batch counts as sent, so a second call returns null
  // unless something changed in between. With isLocal false, variables that are not authorized are
  // left out.
  Net::Array<uint8_t> Check(bool isLocal = true) {
    return SyncVarHelper::CheckSyncVar(isLocal, sender->SyncVarDic(), clock.NowMs());
  }
  // Sends the sender's changes to the receiver.
  void Relay() { Apply(Check()); }
  // A null batch means there is nothing to apply, and it is tested first because Length is read
  // from the same array.
  void Apply(const Net::Array<uint8_t>& batch) {
    if (!batch.IsNull()) SyncVarHelper::SyncVarHandler(receiver->SyncVarDic(), batch, 0, batch.Length(), clock.NowMs());
  }

  LogLines logs;
  // Members are built in declaration order, so the clock and the executor must stay above the
  // clients that are created with them.
  ManualTickClock clock{1000};
  ManualExecutor executor;
  std::shared_ptr<TestClient> sender = TestClient::Create(clock, executor, true);
  std::shared_ptr<TestClient> receiver = TestClient::Create(clock, executor, true);
  std::shared_ptr<Hero> hero = std::make_shared<Hero>();
  std::shared_ptr<Hero> twin = std::make_shared<Hero>();
};

TEST_F(SyncVars, RegistrationCollectsEveryFormUnderItsId) {
  std::vector<uint16_t> ids;
  for (const auto& p : sender->SyncVarDic()) ids.push_back(p.key);
  // The table's iteration order is not part of what is tested, so the ids are sorted before the
  // comparison.
  std::sort(ids.begin(), ids.end());
  EXPECT_THAT(ids, ElementsAre(1, 2, 3, 4, 5, 6));
  // The object form is the member's own object, bound to its target.
  std::shared_ptr<Share::SyncVarInfo> level;
  ASSERT_TRUE(sender->SyncVarDic().TryGetValue(4, level));
  EXPECT_EQ(level.get(), hero->level.get());
  EXPECT_TRUE(level->EqualsTarget(Net::Object::Box(hero)));
  // hero and twin have the same type and equal values here, so this shows that the target is
  // matched by instance and not by content.
  EXPECT_FALSE(level->EqualsTarget(Net::Object::Box(twin)));
  // Removal takes the target's variables out of the handler's table.
  sender->RemoveRpc(Net::Object::Box(hero));
  EXPECT_EQ(sender->SyncVarDic().Count(), 0);
}

TEST_F(SyncVars, AFreshTableIsSilentAndAChangeTravelsWithItsBytes) {
  EXPECT_TRUE(Check().IsNull());
  hero->hp.Set(42);
  // id 1 (compact: count 1, 01), then the int body: bitmap 01 and the
  // compact value (count 1, 2A).
  EXPECT_THAT(ToBytes(Check()), ElementsAre(1, 1, 1, 1, 42));
  EXPECT_TRUE(Check().IsNull());  // sent once
}

TEST_F(SyncVars, EveryFormRoundTripsAndNullsKeepTheBatchInStep) {
  hero->hp.Set(7);
  hero->name.Set("ann");
  auto bag = Net::List<int32_t>::New();
  bag.Add(3);
  bag.Add(4);
  hero->bag.Set(bag);
  hero->level->Set(9);
  // A plain field with no setter call: the change is found because the check reads the property
  // through its getter. On the other side the received value arrives through the setter.
  hero->speed = 11;
  Relay();
  EXPECT_EQ(twin->hp.Get(), 7);
  EXPECT_EQ(twin->name.Get(), "ann");
  ASSERT_FALSE(twin->bag.Get().IsNull());
  EXPECT_TRUE(SyncVarHelper::ALEquals(twin->bag.Get(), bag));
  EXPECT_EQ(twin->level->Value(), 9);
  EXPECT_EQ(twin->speed, 11);
  EXPECT_THAT(twin->changes, ElementsAre("hp 0->7"));

  // A list changed in place is a change; null string and null list are
  // followed by another id that still reads in step.
  clock.Advance(1000);
  // bag is a handle to the list that hero holds, so this edits hero's list without calling Set.
  // The check has to notice the different contents, since the handle stays the same.
  bag.Add(5);
  Relay();
  EXPECT_EQ(twin->bag.Get().Count(), 3);
  hero->name.Set(std::string());
  hero->bag.Set(Net::List<int32_t>());
  // level has to arrive as 10 although a null string and a null list may come before it in the
  // batch. If either were read with the wrong length, the following id would be misread.
  hero->level->Set(10);
  Relay();
  EXPECT_EQ(twin->name.Get(), "");
  EXPECT_EQ(twin->level->Value(), 10);
}

TEST_F(SyncVars, AReceivedValueHoldsItsVariableAcrossTheWrap) {
  struct Case {
    uint32_t start;
    uint32_t after;
    bool sent;
  };
  // The hold ends somewhere between 200 and 500 ticks after receipt. From 0xFFFFFF00, adding 500
  // wraps to 244, a smaller number than the start, so elapsed time must come from wrapping
  // subtraction; a plain comparison of ticks would give the wrong answer.
  for (const Case c : {Case{1000, 200, false}, Case{1000, 500, true}, Case{0xFFFFFF00u, 200, false},
                       Case{0xFFFFFF00u, 500, true}}) {
    auto client = TestClient::Create(clock, executor, true);
    auto h = std::make_shared<Hero>();
    client->AddRpc(h);
    SyncVarHelper::SyncVarHandler(client->SyncVarDic(), ToArray({1, 1, 1, 1, 9}), 0, 5, c.start);
    EXPECT_EQ(h->hp.Get(), 9);
    h->hp.Set(10);
    EXPECT_EQ(SyncVarHelper::CheckSyncVar(true, client->SyncVarDic(), c.start + c.after).IsNull(), !c.sent)
        << c.start << " +" << c.after;
  }
  // Never received: never held, whatever the tick.
  for (uint32_t now : {0u, 0x7FFFFFFFu, 0x80000001u, 0xFFFFFFFFu}) {
    clock.Set(now);
    // The values set are 1, 256, 2 and 256, so every pass differs from the one before and is a
    // real change. secret is not authorized, which does not matter because the check runs as
    // local.
    twin->secret.Set(static_cast<int32_t>(now & 0xFF) + 1);
    EXPECT_FALSE(SyncVarHelper::CheckSyncVar(true, receiver->SyncVarDic(), now).IsNull()) << now;
  }
}

TEST_F(SyncVars, ABatchStopsAtAnUnknownIdAndAtACutValue) {
  // The all-absent body of a string (a null text) reads as "" and the
  // next id stays in step.
  twin->name.Set("old");
  Apply(ToArray({1, 2, 0, 1, 1, 1, 1, 3}));
  EXPECT_EQ(twin->name.Get(), "");
  EXPECT_EQ(twin->hp.Get(), 3);
  // id 1 = 5, id 99 = 6, id 2 = "x": only id 1 applies.
  Apply(ToArray({1, 1, 1, 1, 5, 1, 99, 1, 1, 6, 1, 2, 1, 2, 1, 0, 'x'}));
  EXPECT_EQ(twin->hp.Get(), 5);
  EXPECT_EQ(twin->name.Get(), "");

  // The window ends inside id 1's value (1000: count 2, E8 03); the bytes
  // after it would complete it but belong to the next entry.
  const Bytes both = {1, 1, 1, 2, 0xE8, /* next entry */ 1, 1, 1, 1, 8};
  const auto buffer = ToArray(both);
  // The four bytes end right after the count of 2. Reading on would take E8 01, which is 488, so
  // hp staying at 5 proves that the window's end is respected and that a partial value is not
  // stored.
  SyncVarHelper::SyncVarHandler(receiver->SyncVarDic(), buffer, 0, 4, clock.NowMs());
  EXPECT_EQ(twin->hp.Get(), 5);
  // The arguments are a start index and a byte count, not an end index: this reads bytes 5 to 9,
  // the second entry alone.
  SyncVarHelper::SyncVarHandler(receiver->SyncVarDic(), buffer, 5, 5, clock.NowMs());
  EXPECT_EQ(twin->hp.Get(), 8);
}

TEST_F(SyncVars, NotLocalSendsOnlyAuthorizedVariables) {
  hero->secret.Set(3);
  hero->hp.Set(4);
  EXPECT_THAT(ToBytes(Check(false)), ElementsAre(1, 1, 1, 1, 4));
  // The unauthorized change was skipped by the first check but not marked as sent, so it is still
  // pending here. hp does not appear again because it already went out.
  EXPECT_THAT(ToBytes(Check(true)), ElementsAre(1, 6, 1, 1, 3));
}

TEST_F(SyncVars, SetDefaultValueAndSetWithoutAValueResend) {
  // A clone starts from the member's value: silent until it changes.
  auto other = std::make_shared<Hero>();
  // Set before AddRpc, so 5 becomes the value that later checks compare against, and the first
  // check finds nothing.
  other->hp.Set(5);
  auto client = TestClient::Create(clock, executor, true);
  client->AddRpc(other);
  EXPECT_TRUE(SyncVarHelper::CheckSyncVar(true, client->SyncVarDic(), 0).IsNull());
  std::shared_ptr<Share::SyncVarInfo> hp, secret;
  ASSERT_TRUE(client->SyncVarDic().TryGetValue(1, hp));
  ASSERT_TRUE(client->SyncVarDic().TryGetValue(6, secret));
  // Resets the value compared against to the type's default, 0. The member still holds 5, which
  // now differs and is sent again.
  hp->SetDefaultValue();
  secret->SetDefaultValue();  // its value is the default: nothing to send
  EXPECT_THAT(ToBytes(SyncVarHelper::CheckSyncVar(true, client->SyncVarDic(), 0)), ElementsAre(1, 1, 1, 1, 5));

  std::vector<std::pair<int32_t, int32_t>> seen;
  hero->level->OnValueChanged([&](int32_t o, int32_t n) { seen.emplace_back(o, n); });
  hero->level->Set(6);
  // Flushes the change to 6, so that the last batch can only come from the Set without a value.
  // That call also reports to the callback, with 6 as both old and new.
  Check();
  hero->level->Set();
  EXPECT_THAT(seen, ElementsAre(std::pair{0, 6}, std::pair{6, 6}));
  EXPECT_THAT(ToBytes(Check()), ElementsAre(1, 4, 1, 1, 6));
}

TEST_F(SyncVars, DisposedVariablesAreNotSentAndReadReceivedValuesAway) {
  SyncVarHelper::RemoveSyncVar(receiver->SyncVarDic(), Net::Object::Box(twin));
  SyncVarHelper::RemoveSyncVar(sender->SyncVarDic(), Net::Object::Box(hero));
  // Changed after the removal, so the null batch below is due to the removal and not to an
  // unchanged value.
  hero->hp.Set(3);
  EXPECT_TRUE(Check().IsNull());
  // id 1 = 3 (disposed: read and dropped), then id 4 = 2.
  Apply(ToArray({1, 1, 1, 1, 3, 1, 4, 1, 1, 2}));
  EXPECT_EQ(twin->hp.Get(), 0);
  EXPECT_EQ(twin->level->Value(), 0);
  EXPECT_TRUE(twin->changes.empty());
}

TEST_F(SyncVars, AThrowingHookIsLoggedAndTheBatchGoesOn) {
  hero->hp.Set(13);
  hero->level->Set(2);
  Relay();
  // The value is stored even though its hook throws, and the exception does not keep level from
  // being applied.
  EXPECT_EQ(twin->hp.Get(), 13);
  EXPECT_EQ(twin->level->Value(), 2);
  EXPECT_EQ(LinesContaining(logs, "OnHp方法内部发生错误"), 1);
}

TEST_F(SyncVars, RegistrationErrorsCarryTheirTextsAndLeaveNothing) {
  auto client = TestClient::Create(clock, executor, true);
  struct Case {
    Net::Object target;
    std::string text;
  };
  // One target has a hook name without a method, the other a property without a setter. Both must
  // fail inside AddRpc and leave neither the target in the hash nor a variable in the table, so a
  // failed registration needs no cleanup by the caller.
  for (const Case& c : {Case{Net::Object::Box(std::make_shared<BadHook>()),
                             "SyncTest.BadHook.Nope 方法必须有两个参数, 第一个是oldValue, 第二个是newValue!"},
                        Case{Net::Object::Box(std::make_shared<ReadOnly>()),
                             "请使用stage菜单Brennick/Network/InvokeHelper工具生成字段，属性同步辅助类!"}}) {
    try {
      client->AddRpc(c.target);
      ADD_FAILURE() << c.text;
    } catch (const GeneralError& e) {
      EXPECT_THAT(e.what(), HasSubstr(c.text));
    }
    EXPECT_FALSE(client->RpcTargetHash().ContainsKey(c.target));
  }
  EXPECT_EQ(client->SyncVarDic().Count(), 0);
  // A SyncVariable member holding nothing is skipped with a warning.
  client->AddRpc(std::make_shared<Empty>());
  // The one variable is x: the empty member before it does not stop the rest of the object from
  // being registered.
  EXPECT_EQ(client->SyncVarDic().Count(), 1);
  EXPECT_EQ(LinesContaining(logs, "SyncTest.Empty.none"), 1);
}

TEST_F(SyncVars, TextForms) {
  std::shared_ptr<Share::SyncVarInfo> hp;
  ASSERT_TRUE(sender->SyncVarDic().TryGetValue(1, hp));
  hero->hp.Set(1);
  Check();
  // The 5 written bytes are the whole entry for hp = 1: two for the id, one for the bitmap and two
  // for the value.
  EXPECT_EQ(hp->ToString(), "ID: 1 authorize: True target: Hero.hp writeCount: 1 writeBytes: 5 readCount: 0 readBytes: 0");
  EXPECT_EQ(hp->ToColorString("red"),
            "<color=red>ID:1 Hero.hp</color> <color=#B78024>writeCount:1 writeBytes:5 readCount:0 readBytes:0</color>");
  EXPECT_EQ(hero->level->ToString(), "ID: 4 authorize: True target: Hero.level");
  EXPECT_EQ(hero->level->ToColorString("blue"), "<color=blue>ID: 4 authorize: True target: Hero.level</color>");
}

TEST(SyncVarHelpers, ALEqualsAndCheckIsClass) {
  Register();
  auto a = Net::List<int32_t>::New();
  a.Add(1);
  auto b = Net::List<int32_t>::New();
  b.Add(1);
  auto c = Net::List<int32_t>::New();
  c.Add(2);
  // The argument order matters when a list is null: a null first list counts as equal even to a
  // filled one, while a null second list does not equal a filled first one.
  EXPECT_TRUE(SyncVarHelper::ALEquals(Net::List<int32_t>(), c));
  EXPECT_FALSE(SyncVarHelper::ALEquals(a, Net::List<int32_t>()));
  EXPECT_TRUE(SyncVarHelper::ALEquals(a, b));
  EXPECT_FALSE(SyncVarHelper::ALEquals(a, c));
  EXPECT_FALSE(SyncVarHelper::ALEquals(a, Net::List<int32_t>::New()));

  struct Case {
    const Type* type;
    bool holdsClass;
  };
  // D1 reaches its class field at layer 5, past the limit; Shallow at 2.
  for (const Case& k : {Case{TypeOf<Leaf>(), true}, Case{TypeOf<Shallow>(), true}, Case{TypeOf<D3>(), true},
                        Case{TypeOf<D1>(), false}, Case{TypeOf<Plain>(), false}}) {
    // Starts again at 0 for every type, so the depth reached in one case cannot count toward the
    // limit in the next.
    int32_t layer = 0;
    EXPECT_EQ(SyncVarHelper::CheckIsClass(k.type, layer, true), k.holdsClass) << k.type->FullName();
  }
}

TEST(SyncVarHelpers, InitRunsOnlyTheHighestSortingOrder) {
  Register();
  g_initRuns = 0;
  Share::SyncVarGetSetHelper::Init();
  EXPECT_EQ(g_initRuns, 100);
}

TEST(SyncVarHelpers, DynamicalCompilationReadsTheSourceAndCompilesNothing) {
  std::vector<std::string> lines;
  auto log = [&](const std::string& line) { lines.push_back(line); };
  // The process id in the name keeps test processes that run at the same time out of each other's
  // directory.
  const auto dir = std::filesystem::temp_directory_path() / ("sync_var_test_" + ToText(static_cast<int64_t>(::getpid())));
  std::filesystem::create_directories(dir);
  const auto file = dir / "SyncVarHandler.cs";
  Share::SyncVarGetSetHelper::DynamicalCompilation(file.string(), nullptr, log);
  EXPECT_TRUE(lines.empty());  // no file: nothing
  std::ofstream(file) << "/**class SyncVarHandlerGenerate {}*/ trailing";
  Share::SyncVarGetSetHelper::DynamicalCompilation(file.string(), nullptr, log);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_THAT(lines[0], HasSubstr("No source compiler"));
  EXPECT_THAT(lines[0], HasSubstr("(31 bytes of source)"));
  std::filesystem::remove_all(dir);
}

// Command 29 both ways through the fake transports: one client's send step
// writes the batch, the relay hands its payload to the other client.
TEST(SyncVarClients, TwoClientsRelayTheirVariables) {
  Register();
  ManualTickClock clock{1000};
  ManualExecutor executor;
  auto a = TestClient::Create(clock, executor, true);
  auto b = TestClient::Create(clock, executor, true);
  ASSERT_TRUE(a->ConnectAndIdentify(1, "a"));
  ASSERT_TRUE(b->ConnectAndIdentify(2, "b"));
  auto ha = std::make_shared<Champion>();
  auto hb = std::make_shared<Champion>();
  a->AddRpc(ha);
  b->AddRpc(hb);
  // Reading the written entries also empties them, so what was sent while connecting is dropped
  // here and each relay below sees only its own tick.
  a->WrittenEntries();
  b->WrittenEntries();
  auto relay = [](TestClient& from, TestClient& to) {
    from.NetworkTick();  // the send step runs
    std::vector<WireEntry> out;
    for (auto& e : from.WrittenEntries()) {
      if (e.cmd == Share::NetCmd::SyncVarP2P) out.push_back(e);
    }
    // Receive applies the batch right away: the checks after a relay read the new values without
    // another update call.
    to.Receive(out);
    return out.size();
  };
  ha->hp.Set(21);
  ha->level->Set(3);
  ha->mana.Set(40);
  EXPECT_EQ(relay(*a, *b), 1u);
  EXPECT_EQ(hb->hp.Get(), 21);
  EXPECT_EQ(hb->level->Value(), 3);
  EXPECT_EQ(hb->mana.Get(), 40);
  EXPECT_THAT(hb->changes, ElementsAre("hp 0->21"));  // the inherited hook, on the derived target
  // The values just received are held on b: nothing echoes back.
  EXPECT_EQ(relay(*b, *a), 0u);
  // The hold is kept per variable. name was not received on b, so it goes out at once even though
  // hp, level and mana are still held and the clock has not moved.
  hb->name.Set("back");
  EXPECT_EQ(relay(*b, *a), 1u);
  EXPECT_EQ(ha->name.Get(), "back");
  EXPECT_EQ(relay(*a, *b), 0u);  // unchanged: no 29 at all
  a->Close(false, 0);
  b->Close(false, 0);
}

// A received 29 whose last value is cut at the end of its entry, followed in
// the same frame by an entry whose bytes would complete it: the batch stops
// at its payload's end and the next entry arrives intact.
TEST(SyncVarClients, ACutBatchEndsAtItsEntry) {
  Register();
  ManualTickClock clock{1000};
  ManualExecutor executor;
  auto client = TestClient::Create(clock, executor, true);
  ASSERT_TRUE(client->ConnectAndIdentify(1, "c"));
  auto hero = std::make_shared<Hero>();
  client->AddRpc(hero);
  std::vector<Bytes> raw;
  client->OnReceiveDataHandle().Add([&](const Share::RPCModel& m) {
    // The payload is a window of count bytes at index inside a larger buffer, so exactly that
    // range is copied out for the later comparison.
    raw.emplace_back(m.buffer.data() + m.index, m.buffer.data() + m.index + m.count);
  });
  // id 1, bitmap, count 2, then one byte of 1000 (E8 03): cut.
  client->Receive({{false, Share::NetCmd::SyncVarP2P, {1, 1, 1, 2, 0xE8}},
                   {false, Share::NetCmd::OtherCmd, {0x03, 7}},
                   {false, Share::NetCmd::SyncVarP2P, {1, 2, 1, 2, 1, 0, 'z'}}});
  client->NetworkUpdate();
  // hp keeps its initial 0: completing the value with the 03 of the next entry would have made it
  // 1000. The third entry is a batch of its own, so the cut in the first does not affect it.
  EXPECT_EQ(hero->hp.Get(), 0);
  EXPECT_THAT(raw, ElementsAre(Bytes{0x03, 7}));
  EXPECT_EQ(hero->name.Get(), "z");
  client->Close(false, 0);
}

}  // namespace
}  // namespace Net::Testing
