// The sample module's generated binds against bytes written out by hand
// from the bind forms, against the binds built from the descriptions (the
// same bytes, each reading the other's), the nesting guard of the type that
// holds itself, and hostile counts. The process loads the module with its
// generated binds and table.

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "BindingType.h"
#include "runtime/buffers/segment_guard.h"
#include "serialize/bindgen/dynamic_bind.h"
#include "serialize/bindgen/fast2_build_method.h"
#include "serialize/bindgen/testdata/sample_binds.h"
#include "serialize/bindgen/testdata/sample_types.h"
#include "serialize/net_convert_fast2.h"
#include "serialize/serialize_settings.h"

namespace {

using Net::Serialize::DynamicBinds;
using Net::Serialize::NetConvertFast2;
using Net::System::Segment;
using Bytes = std::vector<uint8_t>;

// The module is loaded before Init because Init applies the module's table. The function-local
// static makes Init run on the first call only, so each test can call this whatever order the
// tests run in.
void Load() {
  Sample::SampleModuleWithBinds();
  static const bool init = NetConvertFast2::Init();
  (void)init;
}

// Loads first, so a lookup succeeds even when the calling test runs alone or a static initialiser
// such as the one in Dynamic() is the first to ask.
const Net::Type* T(std::string_view name) {
  Load();
  return Net::Registry::FindType(name);
}

// The description-driven binds of every sample type but Pack (whose
// members the registry cannot walk), made once.
const DynamicBinds& Dynamic() {
  static const DynamicBinds binds = [] {
    // The hostile count test also looks up Game.Item[] and the list of Game.Item in this set.
    // Neither is named here, but Hero holds both as members, so dropping Game.Hero would affect
    // more than the Hero tests.
    const Net::Type* types[] = {T("Game.Player"),      T("Game.Item"), T("Game.Stats"), T("Game.Grade"),
                                T("Game.Outer+Inner"), T("Game.Node"), T("Game.Hero")};
    DynamicBinds b = DynamicBinds::Make(types);
    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty list of problems.
    EXPECT_TRUE(b.problems.empty()) << b.problems.front();
    return b;
  }();
  return static_cast<const DynamicBinds&>(binds);
}

// Bytes written by a bind into a segment of its own.
Bytes Encode(const std::function<void(Segment&)>& write) {
  // The segment starts at offset 0 of its array, which is why Position() below is also the number
  // of bytes written and the copy can start at data(). With another offset both ends of the copy
  // would have to move.
  auto s = Segment::Create(Net::Array<uint8_t>(1 << 16), 0, 1 << 16, false);
  write(*s);
  return Bytes(s->Buffer().data(), s->Buffer().data() + s->Position());
}

// A window over the bytes inside a larger array, with bytes after it that
// would complete a read that ran past it.
std::shared_ptr<Segment> Window(const Bytes& bytes) {
  // Of the 8 extra bytes, 3 lie before the window and 5 after it. For 4 bytes of input the array
  // has 12: the input at indices 3 to 6 and 0x01 everywhere else. The start at 3 also exposes a
  // reader that indexes from the array's beginning instead of the window's.
  Net::Array<uint8_t> a(static_cast<int32_t>(bytes.size()) + 8);
  std::fill(a.begin(), a.end(), uint8_t{0x01});
  std::copy(bytes.begin(), bytes.end(), a.data() + 3);
  return Net::System::UnpooledSegment(a, 3, static_cast<int32_t>(bytes.size()));
}

// B is named by the caller and V is deduced. The sample classes are passed as shared_ptr, the form
// their binds take and return.
template <typename B, typename V>
Bytes Generated(const V& value) {
  return Encode([&](Segment& s) { B().Write(value, s); });
}

// The bind is chosen by the type of the boxed value, so the value has to be of a type that
// Dynamic() covers.
Bytes Described(const Net::Object& value) {
  const auto bind = Dynamic().Find(value.GetType());
  EXPECT_NE(bind, nullptr) << value.GetType()->FullName();
  return Encode([&](Segment& s) { bind->WriteValue(value, s); });
}

// Tests compare these strings rather than the vectors, so a failure prints both byte sequences in
// readable form. For 0x2C the high half gives '2' and the low half 12 gives 'C'.
std::string Hex(const Bytes& b) {
  static const char* d = "0123456789ABCDEF";
  std::string s;
  for (uint8_t c : b) {
    if (!s.empty()) s += ' ';
    s += d[c >> 4];
    s += d[c & 15];
  }
  return s;
}

// The left side is taken by value, so the append works on a copy and the caller's bitmap is
// unchanged.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// An id of 0 or an empty name is left out of the item's bytes. ItemOf(3) encodes as 01 01 03
// (bitmap, then id), and ItemOf(0, "n") as 02 02 01 00 6E (bitmap with only the name bit, then the
// name).
std::shared_ptr<Sample::Item> ItemOf(int32_t id, std::string name = {}) {
  auto i = std::make_shared<Sample::Item>();
  i->id = id;
  i->name = std::move(name);
  return i;
}

// The hp/name/dead type: one bitmap byte, bits 1 to 3.
TEST(GeneratedBinds, PlayerBytes) {
  Load();
  auto p = std::make_shared<Sample::Player>();
  p->hp = 5;
  p->name = "A";
  p->dead = true;
  // 07 sets the bits of all three members. 01 05 is hp as a size byte and one value byte, 02 01 00
  // is the name's length 1 in two little-endian bytes after their size, 41 is 'A', and the last 01
  // is dead.
  const Bytes expected = {0x07, 0x01, 0x05, 0x02, 0x01, 0x00, 0x41, 0x01};
  EXPECT_EQ(Hex(Generated<Binding::Sample::GamePlayerBind>(p)), Hex(expected));
  EXPECT_EQ(Hex(Described(Net::Object::Box(p))), Hex(expected));
  p->name = "";
  p->dead = false;
  // An empty string and false are default values, so their bits are cleared and nothing is written
  // for them. What remains is the bitmap 01 and hp as 01 05.
  EXPECT_EQ(Hex(Generated<Binding::Sample::GamePlayerBind>(p)), "01 01 05");
  EXPECT_EQ(Hex(Described(Net::Object::Box(p))), "01 01 05");
}

// One member of Hero set at a time: the bitmap (4 bytes, 32 members) with
// that member's bit, then its value in the form of its row.
TEST(GeneratedBinds, OneValuePerRow) {
  Load();
  using Sample::Hero;
  // The member is matched by name against the registry's list, so the rows may stand in any order.
  // The value holds only the bytes that follow the bitmap.
  struct Case {
    std::string member;
    std::function<void(Hero&)> set;
    Bytes value;
  } cases[] = {
      {"alive", [](Hero& h) { h.alive = true; }, {0x01}},
      {"born", [](Hero& h) { h.born = Net::DateTime(1); }, {0x01, 0x01}},
      {"name", [](Hero& h) { h.name = "A"; }, {0x02, 0x01, 0x00, 0x41}},
      {"mood", [](Hero& h) { h.mood = Sample::Mood::Angry; }, {0x01, 0x07}},
      {"initial", [](Hero& h) { h.initial = u'B'; }, {0x01, 0x42}},
      {"tiny", [](Hero& h) { h.tiny = -1; }, {0xFF}},
      {"level", [](Hero& h) { h.level = 200; }, {0xC8}},
      {"rank", [](Hero& h) { h.rank = -2; }, {0x02, 0xFE, 0xFF}},
      {"code", [](Hero& h) { h.code = 0x1234; }, {0x02, 0x34, 0x12}},
      {"hp", [](Hero& h) { h.hp = 300; }, {0x02, 0x2C, 0x01}},
      {"flags", [](Hero& h) { h.flags = 0x01000000; }, {0x04, 0x00, 0x00, 0x00, 0x01}},
      {"exp", [](Hero& h) { h.exp = int64_t{1} << 40; }, {0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}},
      {"uid", [](Hero& h) { h.uid = 5; }, {0x01, 0x05}},
      {"speed", [](Hero& h) { h.speed = 1.5f; }, {0x04, 0x00, 0x00, 0xC0, 0x3F}},
      {"ratio", [](Hero& h) { h.ratio = 0.5; }, {0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE0, 0x3F}},
      {"gold", [](Hero& h) { h.gold = Net::Decimal(1); }, {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
      {"scores",
       [](Hero& h) {
         // An array is its count followed by its elements, each in its own form: 01 02 is the
         // count 2, then 01 01 and 01 02 are the values 1 and 2.
         h.scores = Net::Array<int32_t>{1, 2};
       },
       {0x01, 0x02, 0x01, 0x01, 0x01, 0x02}},
      {"moods", [](Hero& h) { h.moods = Net::Array<Sample::Mood>{Sample::Mood::Happy}; }, {0x01, 0x01, 0x01, 0x01}},
      {"items",
       [](Hero& h) { h.items = Net::Array<std::shared_ptr<Sample::Item>>{ItemOf(3)}; },
       {0x01, 0x01, 0x01, 0x01, 0x03}},
      {"tags",
       [](Hero& h) {
         h.tags = Net::List<std::string>::New();
         h.tags.Add("x");
       },
       {0x01, 0x01, 0x02, 0x01, 0x00, 0x78}},
      {"moodList",
       [](Hero& h) {
         h.moodList = Net::List<Sample::Mood>::New();
         h.moodList.Add(Sample::Mood::Angry);
       },
       {0x01, 0x01, 0x01, 0x07}},
      {"bagItems",
       [](Hero& h) {
         h.bagItems = Net::List<std::shared_ptr<Sample::Item>>::New();
         // The item's id is 0, so after the count 01 01 its body has the bitmap 02 and only the
         // name.
         h.bagItems.Add(ItemOf(0, "n"));
       },
       {0x01, 0x01, 0x02, 0x02, 0x01, 0x00, 0x6E}},
      {"names",
       [](Hero& h) {
         h.names = Net::Dictionary<int32_t, std::string>::New();
         h.names.Add(1, "a");
       },
       {0x01, 0x01, 0x01, 0x01, 0x02, 0x01, 0x00, 0x61}},
      {"groups",
       [](Hero& h) {
         h.groups = Net::Dictionary<std::string, Net::Array<int32_t>>::New();
         // A map is its count, then each key followed by its value. Here 01 01 is the count, 02 01
         // 00 6B the key "k", 01 01 the array's count and 01 09 its element.
         h.groups.Add("k", Net::Array<int32_t>{9});
       },
       {0x01, 0x01, 0x02, 0x01, 0x00, 0x6B, 0x01, 0x01, 0x01, 0x09}},
      {"lists",
       [](Hero& h) {
         h.lists = Net::Dictionary<int32_t, Net::List<std::shared_ptr<Sample::Item>>>::New();
         auto l = Net::List<std::shared_ptr<Sample::Item>>::New();
         l.Add(ItemOf(1));
         // The nested counts read from the outside in: 01 01 for the map, 01 02 for key 2, 01 01
         // for the list, then the item body 01 01 01.
         h.lists.Add(2, l);
       },
       {0x01, 0x01, 0x01, 0x02, 0x01, 0x01, 0x01, 0x01, 0x01}},
      {"pos", [](Hero& h) { h.pos = Net::Vector3(1, 0, 0); }, {0x01, 0x04, 0x00, 0x00, 0x80, 0x3F}},
      {"stats", [](Hero& h) { h.stats.power = 2; }, {0x01, 0x01, 0x02}},
      {"grade", [](Hero& h) { h.grade.title = "t"; }, {0x02, 0x02, 0x01, 0x00, 0x74}},
      {"inner", [](Hero& h) { h.inner.level = 4; }, {0x01, 0x04}},
      {"weapon", [](Hero& h) { h.weapon = ItemOf(1); }, {0x01, 0x01, 0x01}},
      {"root",
       [](Hero& h) {
         h.root = std::make_shared<Sample::Node>();
         h.root->id = 1;
       },
       {0x01, 0x01, 0x01}},
      {"Luck", [](Hero& h) { h.Luck(3); }, {0x01, 0x03}},
  };
  // The position of a member in this list is its bit in the bitmap, so the test takes the order
  // from here instead of repeating it.
  const auto members = Net::Serialize::Fast2BuildMethod::GetMembers(T("Game.Hero"), true, true, {});
  // The fixed 4-byte bitmap below holds for 25 to 32 members. A member added to Hero needs a
  // larger bitmap and a row of its own.
  ASSERT_EQ(members.size(), 32u);
  for (const Case& c : cases) {
    size_t i = 0;
    while (i < members.size() && members[i].Name != c.member) ++i;
    // An unknown name leaves i at 32, which would index byte 4 of a 4-byte bitmap, so the test has
    // to stop here.
    ASSERT_LT(i, members.size()) << c.member;
    Bytes bitmap(4, 0);
    // Bits fill each byte from the lowest up. Member 22, names, lands in byte 2 as bit 6, which
    // gives 00 00 40 00.
    bitmap[i / 8] = static_cast<uint8_t>(1u << (i % 8));
    // A new hero for each row keeps every other member at its default, so exactly one bit is
    // expected.
    auto hero = std::make_shared<Hero>();
    c.set(*hero);
    const Bytes expected = bitmap + c.value;
    const Bytes gen = Generated<Binding::Sample::GameHeroBind>(hero);
    EXPECT_EQ(Hex(gen), Hex(expected)) << c.member;
    EXPECT_EQ(Hex(Described(Net::Object::Box(hero))), Hex(expected)) << c.member;
    // Both read it back to the same value: re-encoding gives the same bytes.
    const auto back = Binding::Sample::GameHeroBind().Read(*Window(gen));
    EXPECT_EQ(Hex(Generated<Binding::Sample::GameHeroBind>(back)), Hex(expected)) << c.member;
    const Net::Object described = Dynamic().Find(T("Game.Hero"))->ReadValue(*Window(gen));
    EXPECT_EQ(Hex(Generated<Binding::Sample::GameHeroBind>(described.To<std::shared_ptr<Hero>>())), Hex(expected))
        << c.member;
  }
}

// Random heroes: generated and described binds write the same bytes, and
// each reads the other's back to a value that writes them again.
TEST(GeneratedBinds, RandomCorpusAgrees) {
  Load();
  // The fixed seed makes a failing round repeatable. All values come from this one sequence, so
  // adding or removing a draw changes every hero after it.
  std::mt19937 rng(20261229);
  auto coin = [&] { return (rng() & 1) != 0; };
  // The range is centred on zero: num(2000) gives -1000 to 999 and num(3) gives -1 to 1. Zero can
  // therefore be assigned explicitly, and must encode like a member left alone.
  auto num = [&](uint32_t mod) { return static_cast<int32_t>(rng() % mod) - static_cast<int32_t>(mod / 2); };
  // Half the results are empty; the others repeat one letter 1 to 5 times.
  auto text = [&] { return coin() ? std::string() : std::string(1 + rng() % 5, static_cast<char>('a' + rng() % 26)); };
  auto item = [&] { return ItemOf(num(2000), text()); };
  for (int round = 0; round < 300; ++round) {
    auto h = std::make_shared<Sample::Hero>();
    if (coin()) h->alive = true;
    if (coin()) h->born = Net::DateTime(static_cast<int64_t>(rng()) * 1000);
    if (coin()) h->name = text();
    if (coin()) h->mood = static_cast<Sample::Mood>(rng() % 8);
    if (coin()) h->initial = static_cast<char16_t>(rng());
    if (coin()) h->tiny = static_cast<int8_t>(rng());
    if (coin()) h->rank = static_cast<int16_t>(rng());
    if (coin()) h->hp = num(1 << 30);
    // The largest result is below 2^32 shifted by 31, thus below 2^63, so the shift stays inside
    // int64_t while reaching widths the 32-bit members cannot.
    if (coin()) h->exp = static_cast<int64_t>(rng()) << (rng() % 32);
    if (coin()) h->speed = static_cast<float>(num(1000)) / 7.0f;
    if (coin()) h->ratio = static_cast<double>(num(100000)) / 3.0;
    if (coin()) h->gold = Net::Decimal(num(100000));
    if (coin()) {
      // The length is 0 to 3, so an array that is set but empty occurs as well as one never
      // assigned.
      h->scores = Net::Array<int32_t>(static_cast<int32_t>(rng() % 4));
      for (auto& v : h->scores) v = num(1000);
    }
    if (coin()) {
      h->items = Net::Array<std::shared_ptr<Sample::Item>>(static_cast<int32_t>(rng() % 3));
      for (auto& v : h->items) v = item();
    }
    if (coin()) {
      h->tags = Net::List<std::string>::New();
      // The count is drawn once, in the initialiser. A draw in the loop condition would pick a new
      // bound on each pass.
      for (uint32_t i = rng() % 3; i > 0; --i) h->tags.Add(text());
    }
    if (coin()) {
      h->bagItems = Net::List<std::shared_ptr<Sample::Item>>::New();
      for (uint32_t i = rng() % 3; i > 0; --i) h->bagItems.Add(item());
    }
    if (coin()) {
      h->names = Net::Dictionary<int32_t, std::string>::New();
      for (uint32_t i = rng() % 3; i > 0; --i) {
        const int32_t key = num(50);
        // Two draws can give the same key. The second is skipped, so the map may end up with fewer
        // entries than were drawn.
        if (!h->names.ContainsKey(key)) h->names.Add(key, text());
      }
    }
    if (coin()) h->pos = Net::Vector3(static_cast<float>(num(3)), static_cast<float>(num(3)), 0.01f * num(3));
    if (coin()) h->stats.speed = static_cast<float>(num(9));
    if (coin()) h->grade.rank = static_cast<int16_t>(num(9));
    if (coin()) h->inner.ratio = num(9) / 4.0;
    if (coin()) h->weapon = item();
    if (coin()) {
      h->root = std::make_shared<Sample::Node>();
      h->root->children = Net::List<std::shared_ptr<Sample::Node>>::New();
      h->root->children.Add(std::make_shared<Sample::Node>());
    }
    if (coin()) h->Luck(num(100));
    const Bytes gen = Generated<Binding::Sample::GameHeroBind>(h);
    // Stops at the first round that differs, since the cross reads below take gen as the bytes of
    // both binds.
    ASSERT_EQ(Hex(Described(Net::Object::Box(h))), Hex(gen)) << round;
    const Net::Object described = Dynamic().Find(T("Game.Hero"))->ReadValue(*Window(gen));
    EXPECT_EQ(Hex(Generated<Binding::Sample::GameHeroBind>(described.To<std::shared_ptr<Sample::Hero>>())), Hex(gen));
    // The opposite direction to the lines above: here the generated bind reads and the described
    // one writes again.
    const auto generated = Binding::Sample::GameHeroBind().Read(*Window(gen));
    EXPECT_EQ(Hex(Described(Net::Object::Box(generated))), Hex(gen));
  }
}

// Init applies the module's table after the framework's: the sample types
// take the indices from 96 on, in table order.
TEST(GeneratedBinds, InitAppliesTheModuleTable) {
  Load();
  EXPECT_EQ(NetConvertFast2::TypeToIndex(T("Game.Player")), 96);
  EXPECT_EQ(NetConvertFast2::TypeToIndex(T("Game.Player[]")), 97);
  auto p = std::make_shared<Sample::Player>();
  p->hp = 5;
  auto s = NetConvertFast2::SerializeObject(p);
  // The three bytes are the bitmap 01 and hp as 01 05. No type index is written with them, so the
  // reader below has to name the type.
  EXPECT_EQ(s->Count(), 3);
  EXPECT_EQ(NetConvertFast2::DeserializeObject<std::shared_ptr<Sample::Player>>(s)->hp, 5);
}

// Node holds itself: at Serialize.MaxDepth nested bodies both kinds of bind
// work; one deeper fails, writing and reading.
TEST(GeneratedBinds, SelfHoldingTypeAtTheDepthLimit) {
  Load();
  // A low limit keeps the chains short: 16 nodes are exactly allowed and 17 are one too many.
  Net::ScopedSetting<int32_t> limit(Net::SerializeSettings::MaxDepth, 16);
  const auto chain = [](int n) {
    auto head = std::make_shared<Sample::Node>();
    auto at = head;
    // The assignment groups from the right: the new node is first linked behind the current one,
    // then becomes the current one. chain(1) skips the loop and returns the head alone.
    for (int i = 1; i < n; ++i) at = at->next = std::make_shared<Sample::Node>();
    return head;
  };
  const auto bind = Dynamic().Find(T("Game.Node"));
  const Bytes ok = Generated<Binding::Sample::GameNodeBind>(chain(16));
  EXPECT_EQ(Hex(Described(Net::Object::Box(chain(16)))), Hex(ok));
  EXPECT_NO_THROW(Binding::Sample::GameNodeBind().Read(*Window(ok)));
  EXPECT_NO_THROW(bind->ReadValue(*Window(ok)));
  EXPECT_THROW(Generated<Binding::Sample::GameNodeBind>(chain(17)), Net::SerializationError);
  EXPECT_THROW(Described(Net::Object::Box(chain(17))), Net::SerializationError);
  // 17 levels of bytes: each body the bitmap 04 (next) and the next body.
  Bytes deep(16, 0x04);
  // The closing 00 is an empty body, so the input is complete and well formed: 16 bodies that hold
  // another, plus the last. Only the depth can make the reads fail.
  deep.push_back(0x00);
  EXPECT_THROW(Binding::Sample::GameNodeBind().Read(*Window(deep)), Net::SerializationError);
  EXPECT_THROW(bind->ReadValue(*Window(deep)), Net::SerializationError);
}

// Negative counts and counts beyond the window fail before anything is
// allocated (a count of 2^31 - 1 would not fit in memory).
TEST(GeneratedBinds, HostileCountsFailFirst) {
  Load();
  // After the size byte 04 come the count's four bytes, least significant first: all FF is -1, and
  // FF FF FF 7F in the next input is 2147483647.
  const Bytes negative = {0x04, 0xFF, 0xFF, 0xFF, 0xFF};
  const Bytes huge = {0x04, 0xFF, 0xFF, 0xFF, 0x7F, 0x01, 0x01};
  const Bytes beyond = {0x01, 0x05, 0x00, 0x00};  // 5 elements, 2 bytes left
  using namespace Binding::Sample;
  const Net::Type* itemArray = T("Game.Item[]");
  const Net::Type* itemList = Net::Registry::FindType("System.Collections.Generic.List`1[Game.Item]");
  for (const Bytes& b : {negative, huge, beyond}) {
    // Any exception type is accepted here, unlike the depth test, which requires
    // SerializationError.
    EXPECT_ANY_THROW(GameItemArrayBind().Read(*Window(b))) << Hex(b);
    EXPECT_ANY_THROW(GameItemGenericBind().Read(*Window(b))) << Hex(b);
    EXPECT_ANY_THROW(GameBagSystemInt32Bind().Read(*Window(b))) << Hex(b);
    EXPECT_ANY_THROW(Dictionary_SystemInt32_SystemString_Bind().Read(*Window(b))) << Hex(b);
    EXPECT_ANY_THROW(Dictionary_SystemInt32_GameItemBind_Bind().Read(*Window(b))) << Hex(b);
    EXPECT_ANY_THROW(Dynamic().Find(itemArray)->ReadValue(*Window(b))) << Hex(b);
    EXPECT_ANY_THROW(Dynamic().Find(itemList)->ReadValue(*Window(b))) << Hex(b);
    // A map member inside a body: Hero with only `names` (member 22) set.
    const Bytes hero = Bytes{0x00, 0x00, 0x40, 0x00} + b;
    // The bitmap is read normally first, so the bad count is met by the code that reads a member
    // and not by a map bind called directly.
    EXPECT_ANY_THROW(GameHeroBind().Read(*Window(hero))) << Hex(b);
    EXPECT_ANY_THROW(Dynamic().Find(T("Game.Hero"))->ReadValue(*Window(hero))) << Hex(b);
  }
}

}  // namespace
