// The generator's text: names, C++ spellings, member positions, the
// condition/piece/reader of each member-type row, the map texts, the bind
// table and the file rules.

#include "serialize/bindgen/fast2_build_method.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <span>
#include <sstream>

#include <unistd.h>

#include "serialize/bindgen/bind_naming.h"
#include "serialize/bindgen/invoke_helper_config.h"
#include "serialize/bindgen/testdata/sample_types.h"

namespace BindgenText {

// N int fields, f0 to f(N-1).
template <int N>
struct Wide {
  // All 17 fields exist whatever N is; N only sets how many are registered. The field count seen
  // by the generator therefore comes from RegisterWide, not from the C++ layout.
  int32_t f0 = 0, f1 = 0, f2 = 0, f3 = 0, f4 = 0, f5 = 0, f6 = 0, f7 = 0, f8 = 0, f9 = 0, f10 = 0, f11 = 0, f12 = 0,
          f13 = 0, f14 = 0, f15 = 0, f16 = 0;
};

// Registers the first N fields under the name "Text.Wide" + N, so Wide<9> becomes "Text.Wide9"
// with f0 to f8. N may be at most 17, the length of the pointer table the loop indexes.
template <int N>
void RegisterWide(Net::ModuleBuilder& m) {
  auto t = m.Struct<Wide<N>>("Text.Wide" + std::to_string(N));
  int32_t Wide<N>::*fields[] = {&Wide<N>::f0,  &Wide<N>::f1,  &Wide<N>::f2,  &Wide<N>::f3,  &Wide<N>::f4,
                                &Wide<N>::f5,  &Wide<N>::f6,  &Wide<N>::f7,  &Wide<N>::f8,  &Wide<N>::f9,
                                &Wide<N>::f10, &Wide<N>::f11, &Wide<N>::f12, &Wide<N>::f13, &Wide<N>::f14,
                                &Wide<N>::f15, &Wide<N>::f16};
  // Registration order is member order, so fI ends up as member I, which the bit position test
  // relies on.
  for (int i = 0; i < N; ++i) t.Field("f" + std::to_string(i), fields[i]);
}

}  // namespace BindgenText

namespace {

using BindgenText::RegisterWide;
using Net::TypeOf;
using Net::Serialize::Fast2BuildMethod;
using Net::Serialize::MemberRow;
using Net::Serialize::TypeSet;
namespace Naming = Net::Serialize::BindNaming;

// Lives in the anonymous namespace on purpose: it can be registered and described, yet no
// generated header could spell its name.
struct Hidden {
  int32_t v = 0;
};

// Makes both modules available. The function-local static runs LoadModule once per process,
// however many tests call this, so the Text types are not registered twice.
void Load() {
  Sample::SampleTypesModule();
  static const Net::Module& m = Net::Registry::LoadModule("BindgenText", [](Net::ModuleBuilder& b) {
    RegisterWide<0>(b);
    RegisterWide<1>(b);
    RegisterWide<8>(b);
    RegisterWide<9>(b);
    RegisterWide<16>(b);
    RegisterWide<17>(b);
    b.Struct<Hidden>("Text.Hidden").Field("v", &Hidden::v);
  });
  (void)m;
}

// Looks a type up by its registered name, which may differ from its C++ name: "Game.Player" is
// ::Sample::Player. An unknown name records a failure and returns null.
const Net::Type* T(std::string_view name) {
  Load();
  const Net::Type* t = Net::Registry::FindType(name);
  EXPECT_NE(t, nullptr) << name;
  return t;
}

// Reaches constructed types, such as a particular Dictionary or Bag, through a member that has
// that type, so the tests need not spell their full names. An unknown member throws, which ends
// the test at once.
const Net::Type* MemberType(std::string_view type, std::string_view member) {
  const Net::MemberInfo* m = T(type)->GetMember(member);
  if (m == nullptr) throw Net::KeyNotFoundError(std::string(member));
  return m->MemberType();
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A file that cannot be opened reads as an empty string, so a missing file shows up as a failed
// comparison rather than an exception.
std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A scratch folder for one test, deleted with the object. The name holds just the process id, so
// two living at the same time in one process would share, and clear, the same folder.
class TempDir {
 public:
  TempDir() : path_(std::filesystem::temp_directory_path() / ("bindgen_text_" + std::to_string(::getpid()))) {
    // An earlier process with the same id may have left files here; they would upset the tests
    // that compare whole files or check which ones exist.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  std::string Str() const { return path_.string(); }
  // Adds ".h" like FilePath does. FilePath joins with "//" and this with "/", but both name the
  // same file on a POSIX system.
  std::filesystem::path File(const std::string& name) const { return path_ / (name + ".h"); }

 private:
  std::filesystem::path path_;
};

TEST(BindNames, TypeNamesBindNamesAndPaths) {
  struct Case {
    std::string_view full, typeName;
  } cases[] = {
      {"Game.Player", "GamePlayer"},
      {"Game.Outer+Inner", "GameOuterInner"},
      {"Net.Share.Operation", "NetShareOperation"},
      {"Net.Vector3", "NetVector3"},
  };
  // The namespace dots and the nested type's plus sign disappear, and the parts are run together.
  for (const Case& c : cases) EXPECT_EQ(Naming::TypeName(T(c.full)), c.typeName) << c.full;
  // For a generic type the argument's name follows the type's own: "GameBag" and then
  // "SystemInt32".
  EXPECT_EQ(Naming::CodeName(MemberType("Game.Pack", "bag")), "GameBagSystemInt32");
  EXPECT_EQ(Fast2BuildMethod::FilePath("out/binds", "GamePlayerBind"), "out/binds//GamePlayerBind.h");

  // The three binds of a type, as the bind table names them.
  Fast2BuildMethod::Options().cppNamespace = "Sample";
  // The empty save path keeps BuildNew from writing side files, and the null set means that no map
  // types are collected; the text alone is tested.
  const std::string player = Fast2BuildMethod::BuildNew(T("Game.Player"), true, true, {}, "", nullptr);
  EXPECT_TRUE(Has(player,
                  "class GamePlayerBind final : public Net::Serialize::Bind<GamePlayerBind, "
                  "std::shared_ptr<::Sample::Player>>"));
  EXPECT_TRUE(Has(player, "class GamePlayerArrayBind final"));
  EXPECT_TRUE(Has(player, "class GamePlayerGenericBind final"));
  EXPECT_TRUE(Has(player, "namespace Binding::Sample {"));
}

// The name is "Dictionary_", the key's name, "_", the value part and "_Bind". The value part tells
// the value binds apart: the plain type name for a type-coded value, and the names ending in Bind,
// ArrayBind or GenericBind for an object, an array or a list. byId is a MyDictionary and still
// gets the same prefix.
TEST(BindNames, DictionaryBindNames) {
  struct Case {
    std::string_view type, member, name;
  } cases[] = {
      {"Game.Hero", "names", "Dictionary_SystemInt32_SystemString_Bind"},            // a type-coded value
      {"Game.Pack", "byId", "Dictionary_SystemInt32_GameItemBind_Bind"},             // an object value
      {"Game.Hero", "groups", "Dictionary_SystemString_SystemInt32ArrayBind_Bind"},  // an array value
      {"Game.Hero", "lists", "Dictionary_SystemInt32_GameItemGenericBind_Bind"},     // a list value
  };
  for (const Case& c : cases) {
    const Net::Type* m = MemberType(c.type, c.member);
    EXPECT_EQ(Fast2BuildMethod::GetDictionaryBindTypeName(m), c.name) << c.member;
    std::string file;
    // BuildDictionary hands the name back through `file`. It has to match both
    // GetDictionaryBindTypeName and the class in the text, or the bind table and includes would
    // refer to a class that no file declares.
    const std::string text = Fast2BuildMethod::BuildDictionary(m, file);
    EXPECT_EQ(file, c.name);
    EXPECT_TRUE(Has(text, "class " + std::string(c.name) + " final")) << text;
  }
}

TEST(BindNames, CppSpellings) {
  struct Case {
    const Net::Type* type;
    std::string_view spelling;
  };
  Load();
  // Classes are spelled as shared_ptr and structs and enumerations as plain values. The leading
  // "::" makes the name absolute, which matters inside Binding::Sample, where a bare Sample would
  // find the inner namespace first.
  const Case cases[] = {
      {T("Game.Player"), "std::shared_ptr<::Sample::Player>"},  // registered as Game, C++ Sample
      {T("Game.Outer+Inner"), "::Sample::Outer::Inner"},        // nested
      {T("Game.Stats"), "::Sample::Stats"},
      {T("Game.Mood"), "::Sample::Mood"},
      {TypeOf<int32_t>(), "int32_t"},
      {TypeOf<char16_t>(), "char16_t"},
      {TypeOf<std::string>(), "std::string"},
      {TypeOf<Net::Decimal>(), "Net::Decimal"},
      {TypeOf<Net::DateTime>(), "Net::DateTime"},
      {MemberType("Game.Hero", "items"), "Net::Array<std::shared_ptr<::Sample::Item>>"},
      {MemberType("Game.Hero", "tags"), "Net::List<std::string>"},
      {MemberType("Game.Hero", "names"), "Net::Dictionary<int32_t, std::string>"},
      {MemberType("Game.Pack", "byId"),
       "std::shared_ptr<Net::System::MyDictionary<int32_t, std::shared_ptr<::Sample::Item>>>"},
      {MemberType("Game.Pack", "bag"), "std::shared_ptr<::Sample::Bag<int>>"},
  };
  for (const Case& c : cases) EXPECT_EQ(Naming::CppValue(c.type), c.spelling) << c.type->FullName();
  // A type in an anonymous namespace cannot be named from a header.
  EXPECT_THROW(Naming::CppName(T("Text.Hidden")), Net::GeneralError);
}

// Checks the bitmap on both sides of the byte boundaries. The size is the member count divided by
// 8, rounded up, but at least 1: no members still take one byte, 8 fit in one, 9 need two and 17
// need three.
TEST(BindMembers, SizeBitPosAndFieldIndex) {
  struct Case {
    int members, size;
  } cases[] = {{0, 1}, {1, 1}, {8, 1}, {9, 2}, {16, 2}, {17, 3}};
  for (const Case& c : cases) {
    const std::string text =
        Fast2BuildMethod::BuildNew(T("Text.Wide" + std::to_string(c.members)), true, true, {}, "", nullptr);
    // This size is for the writer and the one below for the reader's buffer. If they differed, the
    // reader would take the first value from the wrong offset.
    EXPECT_TRUE(Has(text, "ReserveBitmap(stream, " + std::to_string(c.size) + ");")) << c.members;
    EXPECT_TRUE(Has(text, "uint8_t bits[" + std::to_string(c.size) + "];")) << c.members;
    for (int i = 0; i < c.members; ++i) {
      // Bytes count from 0 but bits from 1. Member 7 is bit 8 of bits[0], member 8 is bit 1 of
      // bits[1] and member 16 is bit 1 of bits[2].
      const std::string bit = "bits[" + std::to_string(i / 8) + "], " + std::to_string(i % 8 + 1);
      const std::string f = "value.f" + std::to_string(i);
      // The value must follow its own SetBit directly, so a set bit and a written value go
      // together. The closing ");" keeps f1 from matching f10.
      EXPECT_TRUE(Has(text, "SetBit(" + bit + ", true);\n    stream.Write(" + f + ");")) << c.members << " " << i;
      EXPECT_TRUE(Has(text, "GetBit(" + bit + ")) " + f + " = (stream.ReadInt32());")) << c.members << " " << i;
    }
  }
}

// Positions are counted over the members that remain, so the ignore list is part of the format.
// Bytes written with one list cannot be read by a bind built with another: without name, dead sits
// at bit 2, where the full bind expects name.
TEST(BindMembers, ExclusionsMoveTheRestUp) {
  // hp, name, dead; ignoring name moves dead to bit 2.
  const auto names = [](const std::vector<Fast2BuildMethod::Member>& ms) {
    std::vector<std::string> out;
    for (const auto& m : ms) out.push_back(m.Name);
    return out;
  };
  EXPECT_EQ(names(Fast2BuildMethod::GetMembers(T("Game.Player"), true, true, {"name"})),
            (std::vector<std::string>{"hp", "dead"}));
  const std::string text = Fast2BuildMethod::BuildNew(T("Game.Player"), true, true, {"name"}, "", nullptr);
  EXPECT_TRUE(Has(text, "SetBit(bits[0], 2, true);\n    stream.Write(value.dead);"));

  // Hero: NonSerialized, private and read-only members take no bit; Luck,
  // the one read-write property, comes after every field.
  const auto all = Fast2BuildMethod::GetMembers(T("Game.Hero"), true, true, {});
  // Stops the test here on a mismatch, as back() on an empty list would be undefined. The 32 are
  // 31 fields and one property, the two counts checked separately below.
  ASSERT_EQ(all.size(), 32u);
  EXPECT_EQ(all.back().Name, "Luck");
  for (const auto& m : all) EXPECT_TRUE(m.Name != "secret" && m.Name != "hidden" && m.Name != "Power") << m.Name;
  EXPECT_EQ(Fast2BuildMethod::GetMembers(T("Game.Hero"), true, false, {}).size(), 31u);
  const auto props = Fast2BuildMethod::GetMembers(T("Game.Hero"), false, true, {});
  ASSERT_EQ(props.size(), 1u);
  EXPECT_EQ(props[0].Name, "Luck");
  // With fields switched off, Luck moves to the first position, bit 1 of bits[0]. As the last of
  // all 32 members it would be bit 8 of bits[3].
  const std::string onlyProps = Fast2BuildMethod::BuildNew(T("Game.Hero"), false, true, {}, "", nullptr);
  // A property is read by calling it and set by calling it with the value, where a field is used
  // and assigned directly.
  EXPECT_TRUE(Has(onlyProps,
                  "if (value.Luck() != 0) {\n    NetConvertBase::SetBit(bits[0], 1, true);\n"
                  "    stream.Write(value.Luck());"));
  EXPECT_TRUE(Has(onlyProps, "GetBit(bits[0], 1)) value.Luck(stream.ReadInt32());"));
}

// The edge case of the hp/name/dead type.
TEST(BindMembers, HpNameDead) {
  // A member at its default gets neither a bit nor a value, and the reader leaves it as it was.
  // The test for this depends on the type: a comparison with 0 or false, or HasText for the
  // string.
  const std::string text = Fast2BuildMethod::BuildNew(T("Game.Player"), true, true, {}, "", nullptr);
  EXPECT_TRUE(Has(text, "ReserveBitmap(stream, 1);"));
  EXPECT_TRUE(Has(text, "if (value.hp != 0) {\n    NetConvertBase::SetBit(bits[0], 1, true);"));
  EXPECT_TRUE(Has(text, "if (Net::Serialize::HasText(value.name)) {\n    NetConvertBase::SetBit(bits[0], 2, true);"));
  EXPECT_TRUE(Has(text, "if (value.dead != false) {\n    NetConvertBase::SetBit(bits[0], 3, true);"));
  EXPECT_TRUE(Has(text, "GetBit(bits[0], 1)) value.hp = (stream.ReadInt32());"));
  EXPECT_TRUE(Has(text, "GetBit(bits[0], 2)) value.name = (stream.ReadString());"));
  EXPECT_TRUE(Has(text, "GetBit(bits[0], 3)) value.dead = (stream.ReadBoolean());"));
  // No chain of members leads from Player back to Player, so its nesting is bounded and needs no
  // guard.
  EXPECT_FALSE(Has(text, "DepthGuard"));
}

// One row per member of Hero: the row, its condition and its read text
// (a reader for the value form, a bind for the bind and map forms).
TEST(BindMembers, MemberTypeTable) {
  // `condition` is the writer's presence test and `read` the text the reader uses. Arrays, lists
  // and Dictionary members test for null and not for emptiness, so an empty one is still written.
  // The struct rows compare against the default value instead, as they have no null.
  struct Case {
    std::string_view member;
    MemberRow row;
    std::string_view condition, read;
  } cases[] = {
      {"alive", MemberRow::Bool, "value.alive != false", "value.alive = (stream.ReadBoolean());"},
      {"born", MemberRow::DateTime, "value.born.Ticks() != 0", "value.born = (stream.ReadDateTime());"},
      {"name", MemberRow::String, "Net::Serialize::HasText(value.name)", "value.name = (stream.ReadString());"},
      {"mood", MemberRow::Enum, "value.mood != ::Sample::Mood{}", "(stream.ReadEnum<::Sample::Mood>());"},
      {"initial", MemberRow::Number, "value.initial != 0", "(stream.ReadChar());"},
      {"tiny", MemberRow::Number, "value.tiny != 0", "(stream.ReadSByte());"},
      {"level", MemberRow::Number, "value.level != 0", "(stream.ReadByte());"},
      {"rank", MemberRow::Number, "value.rank != 0", "(stream.ReadInt16());"},
      {"code", MemberRow::Number, "value.code != 0", "(stream.ReadUInt16());"},
      {"hp", MemberRow::Number, "value.hp != 0", "(stream.ReadInt32());"},
      {"flags", MemberRow::Number, "value.flags != 0", "(stream.ReadUInt32());"},
      {"exp", MemberRow::Number, "value.exp != 0", "(stream.ReadInt64());"},
      {"uid", MemberRow::Number, "value.uid != 0", "(stream.ReadUInt64());"},
      {"speed", MemberRow::Number, "value.speed != 0", "(stream.ReadSingle());"},
      {"ratio", MemberRow::Number, "value.ratio != 0", "(stream.ReadDouble());"},
      {"gold", MemberRow::Number, "value.gold != Net::Decimal()", "(stream.ReadDecimal());"},
      {"scores", MemberRow::ValueArray, "!value.scores.IsNull()", "(stream.ReadInt32Array());"},
      {"moods", MemberRow::EnumArray, "!value.moods.IsNull()", "(BaseArrayBind<::Sample::Mood>().Read(stream));"},
      {"items", MemberRow::ObjectArray, "!value.items.IsNull()", "(GameItemArrayBind().Read(stream));"},
      {"tags", MemberRow::ValueList, "!value.tags.IsNull()", "(stream.ReadStringGeneric<Net::List<std::string>>());"},
      {"moodList", MemberRow::EnumList, "!value.moodList.IsNull()", "(BaseListBind<::Sample::Mood>().Read(stream));"},
      {"bagItems", MemberRow::ObjectList, "!value.bagItems.IsNull()", "(GameItemGenericBind().Read(stream));"},
      {"names", MemberRow::Map, "!value.names.IsNull()",
       "(DictionaryBind<int32_t, std::string>().Read(stream, BaseBind<std::string>()));"},
      {"groups", MemberRow::Map, "!value.groups.IsNull()",
       "(DictionaryBind<std::string, Net::Array<int32_t>>().Read(stream, BaseArrayBind<int32_t>()));"},
      {"lists", MemberRow::Map, "!value.lists.IsNull()",
       "(DictionaryBind<int32_t, Net::List<std::shared_ptr<::Sample::Item>>>().Read(stream, "
       "GameItemGenericBind()));"},
      {"pos", MemberRow::Vector, "Net::Serialize::BindGen::AnyNonZero(value.pos)", "(NetVector3Bind().Read(stream));"},
      {"stats", MemberRow::Struct, "Net::Serialize::BindGen::NotDefault(value.stats)",
       "(GameStatsBind().Read(stream));"},
      {"grade", MemberRow::Struct, "Net::Serialize::BindGen::NotDefault(value.grade)",
       "(GameGradeBind().Read(stream));"},
      {"inner", MemberRow::Struct, "Net::Serialize::BindGen::NotDefault(value.inner)",
       "(GameOuterInnerBind().Read(stream));"},
      {"weapon", MemberRow::Class, "value.weapon != nullptr", "(GameItemBind().Read(stream));"},
      {"root", MemberRow::Class, "value.root != nullptr", "(GameNodeBind().Read(stream));"},
  };
  // Compares each row with both the member list and the generated text, and returns the text so
  // that the caller can check more of it. Rows may stand in any order, because the bit comes from
  // the member's place in GetMembers and not from its place in the table.
  const auto check = [&](std::string_view type, std::span<const Case> rows) {
    const auto members = Fast2BuildMethod::GetMembers(T(type), true, true, {});
    const std::string text = Fast2BuildMethod::BuildNew(T(type), true, true, {}, "", nullptr);
    for (const Case& c : rows) {
      size_t i = 0;
      while (i < members.size() && members[i].Name != c.member) ++i;
      // A member that is not found is reported and skipped; going on would read members[i] past
      // the end.
      if (i == members.size()) {
        ADD_FAILURE() << c.member;
        continue;
      }
      EXPECT_EQ(members[i].Row, c.row) << c.member;
      const std::string bit = "bits[" + std::to_string(i / 8) + "], " + std::to_string(i % 8 + 1);
      // Condition and bit are matched as one piece, so a right condition paired with another
      // member's bit fails.
      EXPECT_TRUE(Has(text, "if (" + std::string(c.condition) + ") {\n    NetConvertBase::SetBit(" + bit + ", true);"))
          << c.member;
      // Several members share a reader text, such as "(stream.ReadInt32());", so the search starts
      // at this member's own GetBit and ignores earlier ones. If the bit is not found, the search
      // starts at npos and fails as well.
      const size_t read = text.find("GetBit(" + bit + "))");
      EXPECT_NE(read, std::string::npos) << c.member;
      EXPECT_NE(text.find(std::string(c.read), read), std::string::npos) << c.member;
    }
    return text;
  };
  // MyDictionary is held by a shared_ptr, so byId is tested against nullptr and read by
  // MyDictionaryBind, though it shares the Map row with Dictionary. The one-argument generic gets
  // a bind named after the constructed type.
  const Case packRows[] = {
      {"bag", MemberRow::Collection, "value.bag != nullptr", "(GameBagSystemInt32Bind().Read(stream));"},
      {"byId", MemberRow::Map, "value.byId != nullptr",
       "(MyDictionaryBind<int32_t, std::shared_ptr<::Sample::Item>>().Read(stream, GameItemBind()));"},
  };
  const std::string pack = check("Game.Pack", packRows);
  // The include has to name the side file written for the collection, or the generated header
  // would not compile.
  EXPECT_TRUE(Has(pack, "#include \"GameBagSystemInt32Bind.h\"\n"));
  const std::string text = check("Game.Hero", cases);
  // 32 members fill exactly four bytes; one more would make it five.
  EXPECT_TRUE(Has(text, "ReserveBitmap(stream, 4);"));
  // The map form hands the value bind to the dictionary bind when writing too.
  EXPECT_TRUE(Has(text, "DictionaryBind<int32_t, std::string>().Write(value.names, stream, BaseBind<std::string>());"));
  // Generated files are included after the declarations; framework binds are not.
  EXPECT_TRUE(Has(text, "#include \"GameItemBind.h\"\n"));
  EXPECT_FALSE(Has(text, "NetVector3Bind.h"));
  // Hero has a Node member but cannot be reached from it, so the guard belongs in Node's bind and
  // not here.
  EXPECT_FALSE(Has(text, "DepthGuard"));
}

// A type that can hold itself can be nested to any depth, and its bind calls itself for each
// level. Such binds get the guard on both the writing and the reading side; the others are spared
// it.
TEST(BindMembers, OnlyTypesThatCanHoldThemselvesGuardTheirDepth) {
  EXPECT_TRUE(Fast2BuildMethod::CanHoldItself(T("Game.Node")));
  EXPECT_FALSE(Fast2BuildMethod::CanHoldItself(T("Game.Hero")));
  EXPECT_FALSE(Fast2BuildMethod::CanHoldItself(T("Game.Item")));
  const std::string node = Fast2BuildMethod::BuildNew(T("Game.Node"), true, true, {}, "", nullptr);
  // One guard in Write, one in Read.
  const size_t first = node.find("Net::Serialize::DepthGuard depth;");
  ASSERT_NE(first, std::string::npos);
  // Searching from first + 1 skips the match already found, so this needs a second guard in the
  // text.
  EXPECT_NE(node.find("Net::Serialize::DepthGuard depth;", first + 1), std::string::npos);
}

// Build has to run before BuildArray and BuildGeneric. It replaces the file and would wipe out
// what they appended, while they write to the end of the same file.
TEST(BindFiles, BuildReplacesArrayAndGenericAppend) {
  TempDir dir;
  const Net::Type* player = T("Game.Player");
  const std::string bind = Fast2BuildMethod::BuildNew(player, true, true, {}, "", nullptr);
  Fast2BuildMethod::Build(player, dir.Str());
  // The second call shows the replacement: had it appended, the file would hold the text twice and
  // differ from `bind`. It also shows that the short overload means fields and properties with no
  // ignores.
  Fast2BuildMethod::Build(player, dir.Str());
  EXPECT_EQ(ReadAll(dir.File("GamePlayerBind")), bind);
  Fast2BuildMethod::BuildArray(player, dir.Str());
  Fast2BuildMethod::BuildGeneric(player, dir.Str());
  EXPECT_EQ(ReadAll(dir.File("GamePlayerBind")),
            bind + Fast2BuildMethod::BuildArray(player) + Fast2BuildMethod::BuildGeneric(player));
  EXPECT_TRUE(ReadAll(dir.File("GamePlayerBind")).starts_with("#pragma once\n"));
}

// Side files are written because a save path is given, and map types join the set because one is
// passed. Each map member of Hero and Pack needs its own file, and so does the Bag collection.
TEST(BindFiles, SideFilesAndMapTypesJoinTheSet) {
  TempDir dir;
  TypeSet set;
  set.Add(T("Game.Hero"));
  set.Add(T("Game.Pack"));
  Fast2BuildMethod::Build(T("Game.Hero"), dir.Str(), true, true, {}, &set);
  Fast2BuildMethod::Build(T("Game.Pack"), dir.Str(), true, true, {}, &set);
  for (const char* side :
       {"GameBagSystemInt32Bind", "Dictionary_SystemInt32_SystemString_Bind",
        "Dictionary_SystemInt32_GameItemBind_Bind", "Dictionary_SystemString_SystemInt32ArrayBind_Bind",
        "Dictionary_SystemInt32_GameItemGenericBind_Bind"})
    EXPECT_TRUE(std::filesystem::exists(dir.File(side))) << side;
  // Two types were added by hand, three maps come from Hero (names, groups, lists) and one from
  // Pack (byId), which makes six. Bag gets a file but no entry. The assertion guards the indexing
  // up to Items()[5] below.
  ASSERT_EQ(set.Count(), 6u);
  // The set keeps insertion order: Hero's maps take 2 to 4 because Hero was built first, and
  // Pack's map follows at 5.
  EXPECT_EQ(set.Items()[2], MemberType("Game.Hero", "names"));
  EXPECT_EQ(set.Items()[4], MemberType("Game.Hero", "lists"));
  EXPECT_EQ(set.Items()[5], MemberType("Game.Pack", "byId"));
  // The collection bind makes the collection with its count.
  EXPECT_TRUE(Has(ReadAll(dir.File("GameBagSystemInt32Bind")),
                  "Net::Serialize::BindGen::New<std::shared_ptr<::Sample::Bag<int>>>(count)"));
  EXPECT_TRUE(Has(ReadAll(dir.File("GameBagSystemInt32Bind")), "const SystemInt32Bind bind;"));
}

TEST(BindFiles, BindingTypeLinesOrderAndSortingOrder) {
  TempDir dir;
  // Options are shared by the whole process, so the namespace is set here again and does not
  // depend on which tests ran before.
  Fast2BuildMethod::Options().cppNamespace = "Sample";
  TypeSet one;
  one.Add(T("Game.Player"));
  Fast2BuildMethod::BuildBindingType(one, dir.Str());
  const std::string text = ReadAll(dir.File("BindingType"));
  std::vector<std::string> pairs;
  std::istringstream lines(text);
  // Table entries are the lines indented with three tabs, so this filter picks out the pairs and
  // skips the rest of the file.
  for (std::string line; std::getline(lines, line);)
    if (line.starts_with("\t\t\t")) pairs.push_back(line);
  // Comparing whole vectors fixes the number of pairs and their order too: the type, its array,
  // its list.
  EXPECT_EQ(pairs, (std::vector<std::string>{
                       "\t\t\t{Net::TypeOf<std::shared_ptr<::Sample::Player>>(), Net::TypeOf<GamePlayerBind>()},",
                       "\t\t\t{Net::TypeOf<Net::Array<std::shared_ptr<::Sample::Player>>>(), "
                       "Net::TypeOf<GamePlayerArrayBind>()},",
                       "\t\t\t{Net::TypeOf<Net::List<std::shared_ptr<::Sample::Player>>>(), "
                       "Net::TypeOf<GamePlayerGenericBind>()},",
                   }));
  EXPECT_TRUE(Has(text, "int32_t SortingOrder() const override { return 1; }"));
  EXPECT_TRUE(Has(text, "namespace Binding::Sample {"));
  EXPECT_TRUE(Has(text, "m.Type<GamePlayerBind>(\"Binding.GamePlayerBind\")"));
  EXPECT_TRUE(Has(text, "m.Type<BindingType>(\"Binding.BindingType\")"));

  // A map type: one pair, and its bind registered under its bare name.
  TypeSet withMap;
  withMap.Add(T("Game.Player"));
  // The map type comes last, so its pair is the last one before the closing brace.
  withMap.Add(MemberType("Game.Hero", "names"));
  Fast2BuildMethod::BuildBindingType(withMap, dir.Str());
  const std::string map = ReadAll(dir.File("BindingType"));
  // The brace directly after the pair shows that a map adds one pair and no array or list pairs,
  // which would otherwise stand between them.
  EXPECT_TRUE(Has(map,
                  "\t\t\t{Net::TypeOf<Net::Dictionary<int32_t, std::string>>(), "
                  "Net::TypeOf<Dictionary_SystemInt32_SystemString_Bind>()},\n        }"));
  EXPECT_TRUE(
      Has(map, "m.Type<Dictionary_SystemInt32_SystemString_Bind>(\"Dictionary_SystemInt32_SystemString_Bind\")"));
}

// The parent folder does not exist, so the file cannot be opened. Build neither creates the folder
// nor ignores the failure, and the error reaches the caller.
TEST(BindFiles, AFolderThatCannotBeWrittenRaises) {
  EXPECT_THROW(Fast2BuildMethod::Build(T("Game.Player"), "/nonexistent-folder/binds"), Net::IOError);
}

}  // namespace

namespace {

// The lists start out empty but not null, so code can count them without a null check first.
// onReloadInvoke is the one flag here that starts as true.
TEST(InvokeHelperConfig, Defaults) {
  const Net::Serialize::InvokeHelperConfigObject asset;
  const Net::Serialize::InvokeHelperConfig& c = asset.Config;
  EXPECT_TRUE(c.onReloadInvoke);
  // The flags are joined with "||", so a single one that starts as true fails the line.
  EXPECT_FALSE(c.syncVarClientEnable || c.syncVarServerEnable || c.collectRpc || c.recordType || c.foldout);
  EXPECT_EQ(c.rpcConfigSize, 0);
  EXPECT_TRUE(c.savePath.empty());
  // These two stop the test on null, before Count is called on the lists below.
  ASSERT_FALSE(c.dllPaths.IsNull());
  ASSERT_FALSE(c.rpcConfig.IsNull());
  EXPECT_EQ(c.dllPaths.Count() + c.rpcConfig.Count(), 0);
  // The data object is created on its own here, so its defaults are checked apart from the
  // asset's.
  const Net::Serialize::InvokeHelperConfigData d;
  EXPECT_FALSE(d.collectRpc || d.foldout);
  ASSERT_FALSE(d.dllPaths.IsNull());
  EXPECT_EQ(d.dllPaths.Count(), 0);
}

}  // namespace
