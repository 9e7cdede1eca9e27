// TableConfig::LoadTable on arbitrary text: malformed JSON is a FormatError,
// a row 0 that names two columns alike an ArgumentError; anything loaded
// can be read back as rows without a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/core/errors.h"
#include "runtime/config/table_config.h"
#include "runtime/logging/n_debug.h"

namespace {
struct AnyDataConfig : Net::IDataConfig {
  int32_t id = 0;
  int32_t ID() const override { return id; }
  void ID(int32_t v) override { id = v; }
  void Init(const Net::DataRow& row) override { id = static_cast<int32_t>(row.ItemArray().size()); }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool once = [] {
    Net::NDebug::LogErrorMax(0);  // failures are expected; keep the run quiet
    Net::Registry::LoadModule("FuzzTables", [](Net::ModuleBuilder& m) { m.Type<AnyDataConfig>("Fuzz.AnyDataConfig"); });
    return true;
  }();
  (void)once;
  Net::TableConfig tc;
  try {
    tc.LoadTable(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const Net::FormatError&) {
    return 0;
  } catch (const Net::ArgumentError&) {
    return 0;
  }
  (void)tc.GetDataConfigs<AnyDataConfig>();
  if (auto t = tc.GetTable("Any")) {
    try {
      (void)Net::Select(*t, "ID IS NOT NULL");
    } catch (const Net::ArgumentError&) {  // no "ID" column
    }
  }
  return 0;
}
