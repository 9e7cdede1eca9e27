/*
 * Writes log lines to a text console, either one after another or collapsed by message. Output
 * finds or creates the entry, moves the cursor to its row and prints through WriteHead and
 * WriteTail, which rely on the lock it holds. The entry table, cursorTop and the screen must
 * change together.
 */
#include "runtime/logging/console_debug.h"

#include "platform/text/format.h"

namespace Net {

std::string LogEntity::ToString() const {
  std::string out = "[";
  out += time.ToString("yyyy-MM-dd HH:mm:ss");
  out += "][";
  out += LogTypeName(log);
  out += "] ";
  out += msg;
  return out;
}

ConsoleDebug::ConsoleDebug(bool collapseRows, std::shared_ptr<TextConsole> console)
    : collapse(collapseRows), console_(std::move(console)) {}

int32_t ConsoleDebug::CursorTop() const {
  std::lock_guard<std::mutex> g(mu_);
  return cursorTop;
}

int32_t ConsoleDebug::EntryCount() const {
  std::lock_guard<std::mutex> g(mu_);
  return dic.Count();
}

void ConsoleDebug::WriteHead(DateTime time, LogType log) {
  const int32_t color = log == LogType::Log ? 10 : log == LogType::Warning ? 14 : 12;
  std::string head = "[";
  head += time.ToString("yyyy-MM-dd HH:mm:ss");
  head += "][";
  console_->Write(head);
  console_->SetForeground(color);
  console_->Write(LogTypeName(log));
  console_->ResetColor();
}

void ConsoleDebug::WriteTail(std::string_view msg) {
  std::string tail = "] ";
  tail += msg;
  tail += "\r\n";
  console_->Write(tail);
}

void ConsoleDebug::Output(DateTime time, LogType log, std::string_view msg) {
  std::lock_guard<std::mutex> g(mu_);
  if (!collapse) {
    WriteHead(time, log);
    WriteTail(msg);
    return;
  }
  // Checked before the add: with count 1000 the table reaches 1001 entries, and the next call
  // clears it along with the screen.
  if (dic.Count() > count) {
    dic.Clear();
    console_->Clear();
    cursorTop = 0;
  }
  // The level is part of the key, so one text logged as Log and as Warning gets two rows.
  const std::string key = LogTypeName(log) + std::string(msg);
  std::shared_ptr<LogEntity> entity;
  if (!dic.TryGetValue(key, entity)) {
    entity = std::make_shared<LogEntity>();
    entity->log = log;
    entity->msg = std::string(msg);
    entity->time = time;
    dic.Add(key, entity);
  }
  entity->count++;
  if (entity->row == -1) entity->row = cursorTop;
  console_->SetCursorPosition(0, entity->row);
  WriteHead(time, log);
  if (entity->count > 1)
    console_->Write(Format("] ({0}) {1}\r\n", entity->count, msg));
  else
    WriteTail(msg);
  // Only grows: after a repeat on row 0 the cursor sits near the top, yet the next new entry must
  // go below the last one.
  if (console_->CursorTop() > cursorTop) cursorTop = console_->CursorTop();
}

}  // namespace Net
