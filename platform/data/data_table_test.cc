/*
 * Exercises DataTable and DataSet only through their public interface: each test builds its data
 * with FromJson from literal JSON text, then reads back columns, rows and cells. Cells are reached
 * by ordinal and by name, so the tests also cover the link between a row and the columns it shares
 * with its table. Renaming through that shared collection is followed by lookups through rows that
 * already existed. The later tests pin down which error type goes with a bad index, an unknown
 * name, text that cannot be loaded and nesting beyond the limit.
 */
#include "platform/data/data_table.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/core/errors.h"
#include "platform/settings/data_settings.h"

namespace Net {
namespace {

// Walks the columns by ordinal, so one vector comparison checks the names, their order and their
// count together.
std::vector<std::string> ColumnNames(const DataTable& t) {
  std::vector<std::string> names;
  for (int32_t i = 0; i < t.Columns().Count(); ++i) names.push_back(t.Columns()[i].ColumnName());
  return names;
}

// Row 0 gives b and a, row 1 adds c, row 2 is empty and adds nothing, and row 3 adds d while
// reusing b. The order is therefore b, a, c, d, neither alphabetical nor the order within a later
// row.
TEST(DataTableTest, ColumnsInFirstSeenOrderAndMissingCellsNull) {
  auto t = DataTable::FromJson(R"([{"b":1,"a":2},{"c":3,"a":4},{},{"d":5,"b":6}])");
  EXPECT_EQ(t->TableName(), "");
  EXPECT_EQ(ColumnNames(*t), (std::vector<std::string>{"b", "a", "c", "d"}));
  ASSERT_EQ(t->Rows().Count(), 4);
  // One line per row and one entry per column in the order b, a, c, d; nullptr stands for a null
  // cell. Row 1 has {"c":3,"a":4}, which lands as null, 4, 3, null.
  const char* expected[4][4] = {{"1", "2", nullptr, nullptr},
                                {nullptr, "4", "3", nullptr},
                                {nullptr, nullptr, nullptr, nullptr},
                                {"6", nullptr, nullptr, "5"}};
  for (int32_t r = 0; r < 4; ++r) {
    const DataRow& row = t->Rows()[r];
    // Row 0 was read before c and d were known, yet it must have four cells too. ASSERT stops here
    // because the loop below indexes up to ordinal 3.
    ASSERT_EQ(row.ItemArray().size(), 4u);
    for (int32_t c = 0; c < 4; ++c) {
      if (expected[r][c]) {
        EXPECT_EQ(row[c].Text(), expected[r][c]) << r << "," << c;
      } else {
        EXPECT_TRUE(row[c].IsNull()) << r << "," << c;
        EXPECT_EQ(row[c].Text(), "");
      }
    }
  }
  EXPECT_EQ(t->Rows()[1]["a"].Text(), "4");
  // The name d is known to the table, so a row without it yields a null cell; only a name that no
  // column has is an ArgumentError.
  EXPECT_TRUE(t->Rows()[0]["d"].IsNull());
  EXPECT_TRUE(DataTable::FromJson("[]")->Columns().Count() == 0);
  // A member named "" is one column, found by ordinal only.
  auto unnamed = DataTable::FromJson(R"([{"":1},{"":2,"x":3}])");
  EXPECT_EQ(ColumnNames(*unnamed), (std::vector<std::string>{"", "x"}));
  EXPECT_EQ(unnamed->Rows()[1][0].Text(), "2");
  // The column exists at ordinal 0, but its empty name is never indexed, so lookup by "" fails
  // like an unknown name.
  EXPECT_THROW(unnamed->Rows()[1][""], ArgumentError);
}

// One row holds a cell of each kind, and both kind and text are checked because the text alone is
// ambiguous: 2.0 reads "2" but stays Float. The value of u is 2^64-1, above the signed 64-bit
// range, and must remain an exact Integer. The sixteen threes of third come back as fifteen, the
// digits that general format keeps.
TEST(DataTableTest, CellsKeepTheirKindWithNumberText) {
  auto t = DataTable::FromJson(
      R"([{"i":-42,"u":18446744073709551615,"f":0.1,"big":1e20,"small":0.00001,"third":0.3333333333333333,)"
      R"("whole":2.0,"t":true,"n":false,"s":"文本 \"q\"","z":null,"o":{"k":[1,2.5,"x"]},"a":[]}])");
  const DataRow& row = t->Rows()[0];
  struct Case {
    const char* column;
    DataValueKind kind;
    const char* text;
  };
  const Case cases[] = {
      {"i", DataValueKind::Integer, "-42"},     {"u", DataValueKind::Integer, "18446744073709551615"},
      {"f", DataValueKind::Float, "0.1"},       {"big", DataValueKind::Float, "1E+20"},
      {"small", DataValueKind::Float, "1E-05"}, {"third", DataValueKind::Float, "0.333333333333333"},
      {"whole", DataValueKind::Float, "2"},     {"t", DataValueKind::Boolean, "True"},
      {"n", DataValueKind::Boolean, "False"},   {"s", DataValueKind::String, "文本 \"q\""},
      {"z", DataValueKind::Null, ""},           {"o", DataValueKind::Json, R"({"k":[1,2.5,"x"]})"},
      {"a", DataValueKind::Json, "[]"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(row[c.column].Kind(), c.kind) << c.column;
    EXPECT_EQ(row[c.column].Text(), c.text) << c.column;
  }
}

// Follows a sheet-like use, where the first row carries the real column names and the JSON members
// A and B are only placeholders.
TEST(DataTableTest, SetOfSheetsAndRenamedColumns) {
  auto set = DataSet::FromJson(R"({
    "Item": [{"A":"ID","B":"Name"},{"A":"int","B":"string"},{"A":"","B":""},{"A":1,"B":"sword"}],
    "Empty": []
  })");
  ASSERT_EQ(set->Count(), 2);
  EXPECT_EQ(set->Table(0)->TableName(), "Item");
  EXPECT_EQ(set->Table(1)->TableName(), "Empty");
  EXPECT_EQ(set->Table("Missing"), nullptr);
  auto item = set->Table("Item");
  ASSERT_NE(item, nullptr);
  // Row 0's cells name the columns.
  for (int32_t i = 0; i < item->Columns().Count(); ++i) {
    // Changes the column but leaves the cells alone, so row 0 keeps its texts "ID" and "Name" and
    // the data row is still at index 3.
    item->Columns()[i].ColumnName(item->Rows()[0][i].Text());
  }
  EXPECT_EQ(ColumnNames(*item), (std::vector<std::string>{"ID", "Name"}));
  EXPECT_EQ(item->Rows()[3]["ID"].Text(), "1");
  EXPECT_EQ(item->Rows()[3]["Name"].Text(), "sword");
  EXPECT_EQ(item->Columns()["Name"].Ordinal(), 1);
  EXPECT_FALSE(item->Columns().Contains("A"));
  // The old name must leave the index with the rename, or A would still resolve to the column now
  // called ID.
  EXPECT_THROW(item->Rows()[3]["A"], ArgumentError);
  // Column 0 already has the name ID. The refused rename must leave column 1 as it was, which the
  // next line checks.
  EXPECT_THROW(item->Columns()[1].ColumnName("ID"), ArgumentError);
  EXPECT_EQ(item->Columns()[1].ColumnName(), "Name");
  // A column may be unnamed; it is then found by ordinal only.
  item->Columns()[1].ColumnName("");
  EXPECT_FALSE(item->Columns().Contains(""));
  EXPECT_EQ(item->Rows()[3][1].Text(), "sword");
  // Now both columns are unnamed at once, which is no clash since empty names do not take part in
  // the duplicate check. Naming column 1 again must make it findable by name.
  item->Columns()[0].ColumnName("");
  item->Columns()[1].ColumnName("Name");
  EXPECT_EQ(item->Rows()[3]["Name"].Text(), "sword");
}

TEST(DataTableTest, BadIndexesAreRefused) {
  auto t = DataTable::FromJson(R"([{"a":1}])");
  EXPECT_THROW(t->Rows()[1], IndexOutOfRangeError);
  EXPECT_THROW(t->Rows()[-1], IndexOutOfRangeError);
  EXPECT_THROW(t->Rows()[0][1], IndexOutOfRangeError);
  EXPECT_THROW(t->Columns()[1], IndexOutOfRangeError);
  EXPECT_THROW(t->Columns()["b"], ArgumentError);
  // An object without members is a valid set of zero tables, so even index 0 is out of range.
  auto set = DataSet::FromJson("{}");
  EXPECT_EQ(set->Count(), 0);
  EXPECT_THROW(set->Table(0), IndexOutOfRangeError);
}

TEST(DataTableTest, MalformedJsonAndOtherShapesAreFormatErrors) {
  // Covers truncated text, a trailing comma, a leading zero, a byte that is not UTF-8, text after
  // the end, and well-formed JSON whose root or rows have the wrong type.
  const char* tables[] = {
      "",       "[",       R"([{"a":1})", R"([{"a":1},])", R"([{"a":01}])", "[{\"a\":\"\xff\"}]", R"({"a":[]})",
      R"([1])", R"([[]])", R"([null])",   "[] x",          "null"};
  for (const char* j : tables) EXPECT_THROW(DataTable::FromJson(j), FormatError) << j;
  const char* sets[] = {"", "{", "[]", R"({"s":{}})", R"({"s":1})", R"({"s":[1]})", R"({"s":[{"a":}]})"};
  for (const char* j : sets) EXPECT_THROW(DataSet::FromJson(j), FormatError) << j;
}

TEST(DataTableTest, NestingPastTheCapIsAFormatError) {
  ScopedSetting depth(DataSettings::MaxJsonDepth, 4);
  // Depth 4: the array, the row, the cell's object and its array.
  EXPECT_EQ(DataTable::FromJson(R"([{"a":{"b":[]}}])")->Rows()[0]["a"].Text(), R"({"b":[]})");
  // One array more than above: array, row, object, array, array makes depth 5 against a cap of 4.
  EXPECT_THROW(DataTable::FromJson(R"([{"a":{"b":[[]]}}])"), FormatError);
  // A parser that recursed once per bracket without a cap could exhaust the stack here instead of
  // throwing.
  std::string deep(100000, '[');
  EXPECT_THROW(DataTable::FromJson(deep), FormatError);
}

}  // namespace
}  // namespace Net
