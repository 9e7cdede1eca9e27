/*
 * Loads a JSON data set, names its columns from the first row, and finds the sheet that belongs to
 * a row type. SheetOf reports trouble by throwing; GetDataConfigs catches that and passes the text
 * to LogFailure.
 */
#include "runtime/config/table_config.h"

#include <fstream>
#include <sstream>
#include <vector>

#include "platform/core/errors.h"
#include "runtime/logging/n_debug.h"

namespace Net {

void TableConfig::LoadTableFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw IOError("Cannot open '" + path.string() + "'.");
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw IOError("Cannot read '" + path.string() + "'.");
  LoadTable(text.str());
}

void TableConfig::LoadTable(std::string_view jsonStr) {
  auto set = DataSet::FromJson(jsonStr);
  for (int32_t t = 0; t < set->Count(); ++t) {
    const auto& table = set->Table(t);
    // An empty table has no row 0 to take names from and keeps the names it was parsed with.
    if (table->Rows().Count() == 0) continue;
    const DataRow& head = table->Rows()[0];
    auto& columns = table->Columns();
    // Clear the names first, so that a name moving to another column is no clash.
    for (int32_t i = 0; i < columns.Count(); ++i) columns[i].ColumnName(std::string());
    for (int32_t i = 0; i < columns.Count(); ++i) columns[i].ColumnName(head[i].Text());
  }
  // Assigned last, so an exception while parsing or renaming leaves the previous data set in
  // place.
  dataSet = std::move(set);
}

std::shared_ptr<DataTable> TableConfig::GetTable(std::string_view sheetName) const {
  if (!dataSet) return nullptr;
  return dataSet->Table(sheetName);
}

std::string TableConfig::SheetNameOf(std::string_view simpleName) {
  static constexpr std::string_view kSuffix = "DataConfig";
  std::string out;
  size_t i = 0;
  while (i < simpleName.size()) {
    // Scans once and does not look again at the joined result: "ItemDataConfig" gives "Item", but
    // "DataDataConfigConfig" gives "DataConfig".
    if (simpleName.substr(i, kSuffix.size()) == kSuffix) {
      i += kSuffix.size();
      continue;
    }
    out.push_back(simpleName[i++]);
  }
  return out;
}

std::shared_ptr<DataTable> TableConfig::SheetOf(const Type* type) const {
  if (type == nullptr) throw InvalidOperationError("The row type is not registered.");
  const std::string sheet = SheetNameOf(type->Name());
  auto table = GetTable(sheet);
  if (!table) throw KeyNotFoundError("No sheet named '" + sheet + "'.");
  return table;
}

void TableConfig::LogFailure(std::string_view what) {
  std::string line = "获取Excel表数据异常: ";
  line += what;
  NDebug::LogError(line);
}

}  // namespace Net
