// The row filter parser and evaluator on arbitrary expressions over a fixed
// table: a syntax error is a FormatError, an unknown column an
// ArgumentError, and nothing else escapes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/core/errors.h"
#include "platform/data/data_filter.h"
#include "platform/data/data_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::shared_ptr<Net::DataTable> table = Net::DataTable::FromJson(
      R"([{"ID": 1, "Name": "a", "P": 1.5, "T": true}, {"ID": "2", "Name": "O'B", "P": null},
          {"ID": -3, "Name": "中文", "P": "x", "T": false}])");
  try {
    (void)Net::Select(*table, std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const Net::FormatError&) {
  } catch (const Net::ArgumentError&) {
  }
  return 0;
}
