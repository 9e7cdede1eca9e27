// The data-table loader on arbitrary text, as a table and as a set: it either
// fails with FormatError or gives tables whose every row has one cell per
// column, each readable by ordinal and, when named, by name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/core/errors.h"
#include "platform/data/data_table.h"

namespace {

void Walk(const Net::DataTable& t) {
  const auto& columns = t.Columns();
  for (const Net::DataRow& row : t.Rows()) {
    if (row.ItemArray().size() != static_cast<size_t>(columns.Count())) std::abort();
    for (int32_t c = 0; c < columns.Count(); ++c) {
      const Net::DataValue& v = row[c];
      if (v.IsNull() && !v.Text().empty()) std::abort();
      const std::string& name = columns[c].ColumnName();
      if (!name.empty() && &row[name] != &row[columns.IndexOf(name)]) std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    Walk(*Net::DataTable::FromJson(text));
  } catch (const Net::FormatError&) {
  }
  try {
    auto set = Net::DataSet::FromJson(text);
    for (int32_t i = 0; i < set->Count(); ++i) Walk(*set->Table(i));
  } catch (const Net::FormatError&) {
  }
  return 0;
}
