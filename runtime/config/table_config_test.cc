/*
 * Loads small JSON workbooks into a TableConfig and checks how sheets become typed row objects,
 * what is cached and which filters are accepted. The fixture registers the row types, hooks the
 * error log and loads kJson before each test. Typed tests go through GetDataConfigs, where a
 * failure comes back as a null array plus a logged line. The filter tests call Select on the raw
 * table, where a bad filter throws.
 */
#include "runtime/config/table_config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/errors.h"
#include "runtime/logging/n_debug.h"

namespace Net {
namespace {

// Init copies the two columns the tests look at out of one sheet row. An ID that does not parse
// becomes -1, which no sheet here uses.
struct RowBase : IDataConfig {
  int32_t id = 0;
  std::string name;
  int32_t ID() const override { return id; }
  void ID(int32_t value) override { id = value; }
  void Init(const DataRow& row) override {
    int32_t v = 0;
    const auto& cell = row["ID"];
    id = TryParseValue(std::string_view(cell.Text()), v) ? v : -1;
    name = row["Name"].Text();
  }
};
struct ItemDataConfig : RowBase {};
struct Item : RowBase {};  // no suffix: reads the sheet "Item" too
struct Hero : RowBase {};
struct Thrower : RowBase {
  void Init(const DataRow&) override { throw InvalidOperationError("bad row"); }
};
struct MissingDataConfig : RowBase {};
struct Unregistered : RowBase {};

// SetUp runs for every test but the registry outlives them, so the flag lets the module load just
// once.
void Register() {
  static bool done = false;
  if (done) return;
  done = true;
  Registry::LoadModule("TableConfigTest", [](ModuleBuilder& m) {
    m.Type<ItemDataConfig>("Game.ItemDataConfig");
    m.Type<Item>("Game.Item");
    m.Type<Hero>("Game.Hero");
    m.Type<Thrower>("Game.Throwing+ItemDataConfig");
    m.Type<MissingDataConfig>("Game.MissingDataConfig");
  });
}

// Row 0 names the columns; rows 1 and 2 are headers; row 4 has an empty ID.
constexpr const char* kJson = R"({
  "Item": [
    {"a": "ID", "b": "Name", "c": "Price", "d": "Tag"},
    {"a": "int", "b": "string", "c": "int", "d": "string"},
    {"a": "编号", "b": "名字", "c": "价格", "d": "标签"},
    {"a": "101", "b": "Sword", "c": 150, "d": "weapon"},
    {"a": "", "b": "Blank", "c": 1, "d": null},
    {"a": "103", "b": "shield", "c": 90, "d": "armour"},
    {"a": "104", "b": "O'Brien", "c": 9.5, "d": "misc"}
  ],
  "Hero": [{"x": "Name", "y": "ID"}, {}, {}, {"x": "Ann", "y": 1}]
})";

struct ErrorLog {
  std::vector<std::string> lines;
  void Take(std::string_view s) { lines.emplace_back(s); }
};

class TableConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Register();
    // The handler points into this fixture, which is why TearDown clears the handle before log is
    // destroyed.
    NDebug::LogErrorHandle().Add(LogHandler(&log, &ErrorLog::Take));
    tc.LoadTable(kJson);
  }
  void TearDown() override { NDebug::LogErrorHandle().Clear(); }
  ErrorLog log;
  TableConfig tc;
};

TEST_F(TableConfigTest, LoadNamesColumnsAfterRowZero) {
  auto t = tc.GetTable("Item");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->Columns()[0].ColumnName(), "ID");
  EXPECT_EQ(t->Columns()[3].ColumnName(), "Tag");
  EXPECT_EQ(tc.GetTable("Hero")->Columns()[1].ColumnName(), "ID");
  EXPECT_EQ(tc.GetTable("Nope"), nullptr);
  EXPECT_THROW(tc.LoadTable("{\"Item\": [ {"), FormatError);
  EXPECT_TRUE(tc.GetTable("Item"));  // the old set stays
}

TEST_F(TableConfigTest, UnfilteredSkipsHeadersAndEmptyIdsAndCaches) {
  auto all = tc.GetDataConfigs<ItemDataConfig>();
  ASSERT_FALSE(all.IsNull());
  // Seven rows less the three at the top and row 4 with its empty ID leaves rows 3, 5 and 6: IDs
  // 101, 103 and 104.
  ASSERT_EQ(all.Length(), 3);
  EXPECT_EQ(all[0]->id, 101);
  EXPECT_EQ(all[1]->id, 103);
  EXPECT_EQ(all[2]->name, "O'Brien");
  EXPECT_EQ(tc.GetDataConfigs<ItemDataConfig>(), all);  // same instance
  // An empty filter counts as no filter and finds the same cached array.
  EXPECT_EQ(tc.GetDataConfigs<ItemDataConfig>(std::string_view("")), all);
  EXPECT_EQ(tc.GetDataConfig<ItemDataConfig>(), all[0]);

  // A filtered call shares the unfiltered objects.
  auto some = tc.GetDataConfigs<ItemDataConfig>(std::string_view("Tag = 'weapon' OR Tag = 'ARMOUR'"));
  // Matching ignores case, so 'ARMOUR' finds row 5; rows 3 and 5 give the objects with IDs 101 and
  // 103.
  ASSERT_EQ(some.Length(), 2);
  EXPECT_EQ(some[0], all[0]);
  EXPECT_EQ(some[1], all[1]);
  // A reload does not drop the cache.
  tc.LoadTable(R"({"Item": [{"a": "ID"}, {}, {}, {"a": "999"}]})");
  EXPECT_EQ(tc.GetDataConfigs<ItemDataConfig>(), all);
  EXPECT_TRUE(log.lines.empty());
}

TEST_F(TableConfigTest, SheetNamesAndFailures) {
  // "Item" without the suffix reads the same sheet; its objects are its own.
  auto items = tc.GetDataConfigs<Item>();
  ASSERT_EQ(items.Length(), 3);
  EXPECT_EQ(tc.GetDataConfig<Hero>()->name, "Ann");
  EXPECT_EQ(TableConfig::SheetNameOf("HeroDataConfigDataConfig"), "Hero");

  // Each call must report failure through its return value. The first five also log; the last is a
  // valid filter that matches no row, which gives nullptr without an error.
  const struct {
    std::function<bool()> call;
  } failing[] = {
      {[&] { return tc.GetDataConfigs<MissingDataConfig>().IsNull(); }},
      {[&] { return tc.GetDataConfigs<Thrower>().IsNull(); }},
      {[&] { return tc.GetDataConfigs<Unregistered>().IsNull(); }},
      {[&] { return tc.GetDataConfigs<Item>(std::string_view("Price >")).IsNull(); }},
      {[&] { return tc.GetDataConfigs<Item>(std::string_view("NoSuchColumn = 1")).IsNull(); }},
      {[&] { return tc.GetDataConfig<Item>(std::string_view("Name = 'nobody'")) == nullptr; }},
  };
  for (const auto& f : failing) EXPECT_TRUE(f.call());
  // Five lines from six calls. The two cache entries counted below for Item are the unfiltered
  // call and the 'nobody' filter; the two rejected filters add none.
  ASSERT_EQ(log.lines.size(), 5u);
  for (const auto& l : log.lines) EXPECT_NE(l.find("获取Excel表数据异常: "), std::string::npos) << l;
  // A failed call caches nothing; the empty match is cached.
  EXPECT_EQ(tc.tableDict[typeid(Item)].size(), 2u);
}

TEST_F(TableConfigTest, MissingIdColumnFailsAndFileLoads) {
  tc.LoadTable(R"({"Hero": [{"x": "Name"}, {}, {}, {"x": "Ann"}]})");
  // The sheet has no ID column, so the whole call fails and logs once instead of returning rows
  // whose id is -1.
  EXPECT_TRUE(tc.GetDataConfigs<Hero>().IsNull());
  EXPECT_EQ(log.lines.size(), 1u);

  const auto path = std::filesystem::temp_directory_path() / ("table_config_" + std::to_string(::getpid()) + ".json");
  std::ofstream(path) << kJson;
  tc.LoadTableFile(path);
  EXPECT_EQ(tc.GetTable("Item")->Rows().Count(), 7);
  std::filesystem::remove(path);
  EXPECT_THROW(tc.LoadTableFile(path), IOError);
}

// The filter syntax over the Item sheet (all rows, headers included).
TEST_F(TableConfigTest, FilterSyntaxTable) {
  auto t = tc.GetTable("Item");
  const struct {
    const char* filter;
    // Indexes into Rows(), in sheet order. In the NOT (Price < 100) case row 4 has no Tag, rows 5
    // and 6 cost 90 and 9.5, and the header texts do not compare below 100, which leaves 0 to 3.
    std::vector<int> rows;
  } cases[] = {
      {"ID = 101", {3}},
      {"ID = '101'", {3}},
      {"[ID] = 101.0", {3}},  // numeric when both are numbers
      {"Price >= 90 AND Price < 150", {5}},
      {"Price > 9", {0, 1, 2, 3, 5, 6}},  // 150, 90, 9.5 as numbers; header texts sort after "9"
      {"Name = 'SWORD'", {3}},            // text: case-insensitive
      {"Name <> 'sword'", {0, 1, 2, 4, 5, 6}},
      {"Name LIKE 's%'", {1, 3, 5}},
      {"Name LIKE '*ie*'", {5, 6}},
      {"Name LIKE '%n'", {6}},
      {"Name NOT LIKE '%e%'", {1, 2, 3, 4}},
      {"Name = 'O''Brien'", {6}},
      {"ID IN (101, '103', 7)", {3, 5}},
      {"ID NOT IN (101)", {0, 1, 2, 4, 5, 6}},
      {"Tag IS NULL", {4}},
      {"Tag IS NOT NULL AND NOT (Price < 100)", {0, 1, 2, 3}},
      {"(ID = 101 OR ID = 103) AND Name = 'shield'", {5}},
      {"Tag = 'weapon' or Tag = 'x'", {3}},
      {"true", {0, 1, 2, 3, 4, 5, 6}},
      {"not true", {}},
      {"Tag = Tag", {0, 1, 2, 3, 5, 6}},  // null compares false
      {"Price > -1e3 AND Price <= .95e1", {4, 6}},
  };
  for (const auto& c : cases) {
    std::vector<int> got;
    try {
      // Select returns pointers into the table, so a row's index is found by comparing addresses.
      for (const DataRow* r : Select(*t, c.filter))
        for (int i = 0; i < t->Rows().Count(); ++i)
          if (&t->Rows()[i] == r) got.push_back(i);
    } catch (const std::exception& e) {
      ADD_FAILURE() << c.filter << ": " << e.what();
      continue;
    }
    EXPECT_EQ(got, c.rows) << c.filter;
  }
}

TEST_F(TableConfigTest, FilterSyntaxErrors) {
  auto t = tc.GetTable("Item");
  // Besides unfinished expressions, the list covers a % inside a LIKE pattern, a column name
  // inside IN and an exponent without digits.
  for (const char* bad :
       {"ID =", "ID = 'x", "(ID = 1", "ID = 1)", "ID == 1", "Name LIKE 'a%b'", "Name LIKE 5", "ID IN 1", "ID IN (Name)",
        "ID IS 1", "[ID = 1", "ID = 1 AND", "NOT", "ID ! 1", "12abc = 1", "ID = 1e"}) {
    EXPECT_THROW(Select(*t, bad), FormatError) << bad;
  }
  EXPECT_THROW(Select(*t, "Unknown = 1"), ArgumentError);
  EXPECT_THROW(Select(*t, "name = 'x'"), ArgumentError);  // column names are exact
  // Nesting is limited: 70 open parentheses are refused and 60 pass, so the limit lies between.
  std::string deep(70, '(');
  deep += "ID = 101" + std::string(70, ')');
  EXPECT_THROW(Select(*t, deep), FormatError);
  std::string ok(60, '(');
  ok += "ID = 101" + std::string(60, ')');
  EXPECT_EQ(Select(*t, ok).size(), 1u);
  // NOT nests without parentheses, so a chain of 100 must be refused as well.
  std::string nots;
  for (int i = 0; i < 100; ++i) nots += "NOT ";
  EXPECT_THROW(Select(*t, nots + "true"), FormatError);
  // Blank text selects the whole sheet, headers included.
  EXPECT_EQ(Select(*t, "   ").size(), 7u);
}

}  // namespace
}  // namespace Net
