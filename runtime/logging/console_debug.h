#pragma once
// ConsoleDebug: the console sink of NDebug for console applications (the
// server). Coloured lines; with collapse, a repeated message rewrites its
// own row with a count. Output is serialised by one lock, so lines from
// several threads do not interleave.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "collections/my_dictionary.h"
#include "platform/console/text_console.h"
#include "runtime/logging/n_debug.h"

namespace Net {

// One collapsed console entry.
class LogEntity {
 public:
  int32_t count = 0;
  int32_t row = -1;  // -1 until placed
  DateTime time;     // first occurrence
  LogType log = LogType::Log;
  std::string msg;
  // "[yyyy-MM-dd HH:mm:ss][Level] msg"
  std::string ToString() const;
};

class ConsoleDebug final : public IDebug {
 public:
  explicit ConsoleDebug(bool collapse = true, std::shared_ptr<TextConsole> console = StandardConsole());
  void Output(DateTime time, LogType log, std::string_view msg) override;

  int32_t CursorTop() const;
  int32_t EntryCount() const;

  System::MyDictionary<std::string, std::shared_ptr<LogEntity>> dic;
  int32_t count = 1000;  // the most distinct entries kept
  int32_t cursorTop = 0;
  bool collapse;

 private:
  void WriteHead(DateTime time, LogType log);
  void WriteTail(std::string_view msg);
  mutable std::mutex mu_;
  std::shared_ptr<TextConsole> console_;
};

}  // namespace Net
