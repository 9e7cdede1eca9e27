#pragma once
// TableConfig: spreadsheet sheets exported as JSON, one data table per sheet,
// turned into typed row objects. Row 0 of each sheet names its columns, rows
// 1 and 2 are further headers, data starts at row 3, and "ID" is the key
// column. A row type T implements IDataConfig, is registered in the type
// registry, and reads the sheet named after its simple name with every
// "DataConfig" removed.
//
// Results are cached per (row type, filter) and never dropped, also across
// LoadTable; a row object with a given ID is shared by all cached results of
// its type. Filters use the data table's row filter syntax
// (platform/data/data_filter.h) over all rows, the headers included.
// No locks: a TableConfig belongs to one thread at a time.

#include <any>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>

#include "platform/core/array.h"
#include "platform/data/data_filter.h"
#include "platform/data/data_table.h"
#include "platform/reflection/registry.h"

namespace Net {

class IDataConfig {
 public:
  virtual ~IDataConfig() = default;
  virtual int32_t ID() const = 0;
  virtual void ID(int32_t value) = 0;
  // Fills the object from one table row.
  virtual void Init(const DataRow& row) = 0;
};

class TableConfig {
 public:
  TableConfig() = default;

  // LoadTable with the file's whole text; IOError when it cannot be read.
  void LoadTableFile(const std::filesystem::path& path);
  // Replaces the data set and names each table's columns after row 0's
  // cells. Malformed JSON is a FormatError and leaves the old set; the cache
  // stays as it is.
  void LoadTable(std::string_view jsonStr);
  // The sheet of this name, or null.
  std::shared_ptr<DataTable> GetTable(std::string_view sheetName) const;

  // The row objects for the filter (null counts as empty: every data row
  // with a non-empty ID). On any failure "获取Excel表数据异常: " and the error
  // text are logged as an error and the result is null (nothing cached).
  template <typename T>
  Array<std::shared_ptr<T>> GetDataConfigs(std::optional<std::string_view> filterExpression = std::nullopt);
  // The first element of GetDataConfigs, or null.
  template <typename T>
  std::shared_ptr<T> GetDataConfig(std::optional<std::string_view> filterExpression = std::nullopt) {
    auto all = GetDataConfigs<T>(filterExpression);
    if (all.IsNull() || all.Length() == 0) return nullptr;
    return all[0];
  }

  std::shared_ptr<DataSet> dataSet;
  // Row type -> filter -> Array<std::shared_ptr<T>>.
  std::unordered_map<std::type_index, std::unordered_map<std::string, std::any>> tableDict;

  // "Item" for "ItemDataConfig", "Hero" for "HeroDataConfigDataConfig".
  static std::string SheetNameOf(std::string_view simpleName);

 private:
  static void LogFailure(std::string_view what);
  std::shared_ptr<DataTable> SheetOf(const Type* type) const;
};

template <typename T>
Array<std::shared_ptr<T>> TableConfig::GetDataConfigs(std::optional<std::string_view> filterExpression) {
  static_assert(std::is_base_of_v<IDataConfig, T>, "row types implement IDataConfig");
  static_assert(std::is_default_constructible_v<T>, "row types have a parameterless constructor");
  try {
    const std::string filter(filterExpression.value_or(std::string_view()));
    auto& cache = tableDict[std::type_index(typeid(T))];
    if (auto it = cache.find(filter); it != cache.end()) return std::any_cast<Array<std::shared_ptr<T>>>(it->second);

    const auto table = SheetOf(TypeOf<T>());
    std::vector<std::shared_ptr<T>> made;
    if (filter.empty()) {
      const auto& rows = table->Rows();
      for (int32_t i = 3; i < rows.Count(); ++i) {
        const DataValue& id = rows[i]["ID"];
        if (id.IsNull() || id.Text().empty()) continue;
        auto item = std::make_shared<T>();
        item->Init(rows[i]);
        made.push_back(std::move(item));
      }
    } else {
      for (const DataRow* row : Select(*table, filter)) {
        auto item = std::make_shared<T>();
        item->Init(*row);
        made.push_back(std::move(item));
      }
    }
    // Objects already cached for T keep their identity.
    std::unordered_map<int32_t, std::shared_ptr<T>> known;
    for (auto& [key, any] : cache)
      for (const auto& e : std::any_cast<const Array<std::shared_ptr<T>>&>(any))
        if (e) known[e->ID()] = e;
    for (auto& m : made)
      if (auto it = known.find(m->ID()); it != known.end()) m = it->second;

    auto result = Array<std::shared_ptr<T>>::FromVector(std::move(made));
    cache.emplace(filter, result);
    return result;
  } catch (const std::exception& e) {
    LogFailure(e.what());
    return nullptr;
  }
}

}  // namespace Net
