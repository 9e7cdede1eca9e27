/*
 * Builds data tables and sets from JSON and gives checked access to their columns, rows and cells.
 * Text is parsed under a depth limit, then DataTableLoader collects columns in order of first
 * appearance and pads all rows to the same width. The rows share the table's column collection, so
 * looking up a cell by name goes through one index, and a renamed column is seen by all of them.
 * Lookups by position or by column name throw when nothing is found, while IndexOf returns -1.
 */
#include "platform/data/data_table.h"

#include <nlohmann/json.hpp>

#include "platform/core/errors.h"
#include "platform/settings/data_settings.h"
#include "platform/text/to_text.h"

namespace Net {

using Json = nlohmann::ordered_json;

namespace {

[[noreturn]] void Bad(const std::string& why) { throw FormatError(why); }

// Parses with the nesting cap; the library's own faults become FormatErrors.
Json ParseJson(std::string_view text) {
  // The outermost container has depth 0. With a limit of 2, an array of flat row objects (depths 0
  // and 1) passes, and an array inside a cell (depth 2) is refused while parsing, before the tree
  // grows deeper.
  const int32_t maxDepth = DataSettings::MaxJsonDepth.Get();
  Json::parser_callback_t limit = [maxDepth](int depth, Json::parse_event_t event, Json&) {
    if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) &&
        depth >= maxDepth) {
      Bad("The JSON text nests deeper than " + std::to_string(maxDepth) + " levels.");
    }
    return true;
  };
  try {
    return Json::parse(text.begin(), text.end(), limit);
  } catch (const Json::exception& e) {
    Bad(std::string("The JSON text is not valid: ") + e.what());
  }
}

DataValue CellOf(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
      return {};
    case Json::value_t::boolean:
      return {DataValueKind::Boolean, ToText(j.get<bool>())};
    case Json::value_t::number_integer:
      return {DataValueKind::Integer, ToText(j.get<int64_t>())};
    // The library stores non-negative integers as unsigned, so values above the int64_t maximum,
    // up to 18446744073709551615, keep all their digits.
    case Json::value_t::number_unsigned:
      return {DataValueKind::Integer, ToText(j.get<uint64_t>())};
    case Json::value_t::number_float:
      return {DataValueKind::Float, ToText(j.get<double>())};
    case Json::value_t::string:
      return {DataValueKind::String, j.get<std::string>()};
    default:  // object, array, binary
      return {DataValueKind::Json, j.dump()};
  }
}

}  // namespace

// Builds tables from parsed JSON; the one place that fills them.
class DataTableLoader {
 public:
  // Works in two passes, as the column count is known only after the last row. For
  // [{"a":1},{"b":2}] the first pass yields lines of 1 and 2 cells, and the second pads the first
  // line to 2 with a default cell, the same as a JSON null.
  static std::shared_ptr<DataTable> Table(const Json& rows, std::string name) {
    if (!rows.is_array()) Bad("A data table is a JSON array of row objects.");
    auto table = std::make_shared<DataTable>();
    table->name_ = std::move(name);
    DataColumnCollection& columns = *table->columns_;
    // Member name to column, the empty name included.
    std::unordered_map<std::string, int32_t> byMember;
    std::vector<std::vector<DataValue>> cells;
    cells.reserve(rows.size());
    for (const Json& row : rows) {
      if (!row.is_object()) Bad("A data table row is a JSON object.");
      std::vector<DataValue> line(static_cast<size_t>(columns.Count()));
      for (const auto& [key, value] : row.items()) {
        // Count() is taken before Add, so it is the ordinal that Add then assigns. A key seen
        // before keeps its column, whatever its place in this row.
        auto [it, added] = byMember.try_emplace(key, columns.Count());
        if (added) {
          columns.Add(key);
          line.resize(static_cast<size_t>(columns.Count()));
        }
        line[static_cast<size_t>(it->second)] = CellOf(value);
      }
      cells.push_back(std::move(line));
    }
    std::shared_ptr<const DataColumnCollection> shared = table->columns_;
    table->rows_.rows_.reserve(cells.size());
    for (auto& line : cells) {
      line.resize(static_cast<size_t>(columns.Count()));
      table->rows_.rows_.push_back(DataRow(shared, std::move(line)));
    }
    return table;
  }

  static std::shared_ptr<DataSet> Set(const Json& sheets) {
    if (!sheets.is_object()) Bad("A data set is a JSON object of tables.");
    auto set = std::make_shared<DataSet>();
    for (const auto& [name, rows] : sheets.items()) set->tables_.push_back(Table(rows, name));
    return set;
  }
};

std::shared_ptr<DataTable> DataTable::FromJson(std::string_view json) {
  return DataTableLoader::Table(ParseJson(json), {});
}

std::shared_ptr<DataSet> DataSet::FromJson(std::string_view json) { return DataTableLoader::Set(ParseJson(json)); }

const std::shared_ptr<DataTable>& DataSet::Table(int32_t index) const {
  if (index < 0 || index >= Count()) throw IndexOutOfRangeError("Cannot find table " + std::to_string(index) + ".");
  return tables_[static_cast<size_t>(index)];
}

// The match is exact, case included. An unknown name gives null, unlike an unknown index, which
// throws.
std::shared_ptr<DataTable> DataSet::Table(std::string_view name) const {
  for (const auto& t : tables_) {
    if (t->TableName() == name) return t;
  }
  return nullptr;
}

// Goes through the owner because its name index has to change along with the column.
void DataColumn::ColumnName(std::string name) { owner_->Rename(*this, std::move(name)); }

DataColumn& DataColumnCollection::operator[](int32_t index) const {
  if (index < 0 || index >= Count()) throw IndexOutOfRangeError("Cannot find column " + std::to_string(index) + ".");
  return *columns_[static_cast<size_t>(index)];
}

DataColumn& DataColumnCollection::operator[](std::string_view name) const {
  int32_t at = IndexOf(name);
  if (at < 0) throw ArgumentError("Column '" + std::string(name) + "' does not belong to table.");
  return *columns_[static_cast<size_t>(at)];
}

int32_t DataColumnCollection::IndexOf(std::string_view name) const {
  if (name.empty()) return -1;
  auto it = byName_.find(name);
  return it == byName_.end() ? -1 : it->second;
}

// Expects a name not yet in use, as emplace would keep the older entry. Columns are held by
// pointer, so returned references stay valid when the vector grows. An empty name is not indexed,
// and such a column is reachable by position only.
DataColumn& DataColumnCollection::Add(std::string name) {
  const int32_t ordinal = Count();
  columns_.push_back(std::unique_ptr<DataColumn>(new DataColumn(this, name, ordinal)));
  if (!name.empty()) byName_.emplace(std::move(name), ordinal);
  return *columns_.back();
}

void DataColumnCollection::Rename(DataColumn& column, std::string name) {
  // Without this return, a column given its own name would find itself in the index and be refused
  // as a duplicate.
  if (name == column.name_) return;
  // Checked before anything changes, so a refused rename leaves the column and the index as they
  // were.
  if (!name.empty() && byName_.contains(name)) {
    throw ArgumentError("A column named '" + name + "' already belongs to this DataTable.");
  }
  if (!column.name_.empty()) byName_.erase(column.name_);
  if (!name.empty()) byName_.emplace(name, column.ordinal_);
  column.name_ = std::move(name);
}

const DataValue& DataRow::operator[](int32_t column) const {
  if (column < 0 || static_cast<size_t>(column) >= cells_.size()) {
    throw IndexOutOfRangeError("Cannot find column " + std::to_string(column) + ".");
  }
  return cells_[static_cast<size_t>(column)];
}

const DataValue& DataRow::operator[](std::string_view columnName) const {
  int32_t at = columns_->IndexOf(columnName);
  if (at < 0) throw ArgumentError("Column '" + std::string(columnName) + "' does not belong to table.");
  return cells_[static_cast<size_t>(at)];
}

const DataRow& DataRowCollection::operator[](int32_t index) const {
  if (index < 0 || index >= Count()) {
    throw IndexOutOfRangeError("There is no row at position " + std::to_string(index) + ".");
  }
  return rows_[static_cast<size_t>(index)];
}

}  // namespace Net
