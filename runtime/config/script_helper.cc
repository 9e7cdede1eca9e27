/*
 * Loads the source position table on the first call and hands the same table to later callers.
 */
#include "runtime/config/script_helper.h"

#include <mutex>

#include "platform/core/errors.h"
#include "runtime/config/persist_helper.h"
#include "runtime/util/log_seam.h"

namespace Net {

Dictionary<std::string, SequencePoint> ScriptHelper::Cache() {
  using Table = Dictionary<std::string, SequencePoint>;
  static std::once_flag once;
  static Table* table = nullptr;  // never destroyed
  std::call_once(once, [] {
    Table t;
    // An exception leaving call_once would keep the flag unset and make the next caller load
    // again; catching it here makes a failed load final.
    try {
      t = PersistHelper::Deserialize<Table>(kFileName);
    } catch (const std::exception& e) {
      Util::LogError(std::string(kFileName) + " 读取失败: " + ExceptionText(e));
      t = nullptr;
    }
    if (t.IsNull()) t = Table::New();
    table = new Table(t);
  });
  return *table;
}

}  // namespace Net
