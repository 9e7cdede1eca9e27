/*
 * Turns text, colours and cursor moves into bytes on a stream or into cells in memory. AnsiConsole
 * sends its output through Raw and keeps its own row count, as it does not ask the terminal where
 * the cursor is. GridConsole splits UTF-8 into one cell per character. Both ignore colour indexes
 * and positions that are out of range.
 */
#include "platform/console/text_console.h"

#include <unistd.h>

#include <string>

namespace Net {

int32_t AnsiForeground(int32_t paletteIndex) noexcept {
  // Palette order: black, blue, green, cyan, red, magenta, yellow, gray, then
  // the bright ones; ANSI order: black, red, green, yellow, blue, magenta,
  // cyan, white.
  static constexpr int32_t kMap[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};
  if (paletteIndex < 0 || paletteIndex > 15) return 39;
  return kMap[paletteIndex];
}

void AnsiConsole::Raw(std::string_view bytes) {
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), out_);
}

void AnsiConsole::Write(std::string_view text) {
  // row_ counts newlines only; a line that the terminal wraps does not change it.
  for (char c : text)
    if (c == '\n') ++row_;
  Raw(text);
  std::fflush(out_);
}

void AnsiConsole::SetForeground(int32_t paletteIndex) {
  if (!terminal_ || paletteIndex < 0 || paletteIndex > 15) return;
  // This does not flush, so the sequence may wait in the stream's buffer until the next Write or
  // Clear.
  Raw("\x1b[" + std::to_string(AnsiForeground(paletteIndex)) + "m");
}

void AnsiConsole::ResetColor() {
  if (terminal_) Raw("\x1b[39;49m");
}

void AnsiConsole::SetCursorPosition(int32_t column, int32_t row) {
  if (!terminal_ || column < 0 || row < 0) return;
  // ANSI positions count from 1 and put the row first: column 4, row 0 is sent as 1;5.
  Raw("\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H");
  row_ = row;
}

void AnsiConsole::Clear() {
  if (!terminal_) return;
  Raw("\x1b[2J\x1b[H");
  std::fflush(out_);
  row_ = 0;
}

std::shared_ptr<TextConsole> StandardConsole() {
  // The pointer is never deleted, so the console outlives static objects that may still write
  // during exit.
  static auto* console = new std::shared_ptr<TextConsole>(std::make_shared<AnsiConsole>(stdout, isatty(1) == 1));
  return *console;
}

void GridConsole::Write(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\r') {
      col_ = 0;
      ++i;
      continue;
    }
    if (c == '\n') {
      col_ = 0;
      ++row_;
      ++i;
      continue;
    }
    // The top bits of the first byte give the length: 0xC3 >> 5 is 6, so é takes 2 bytes. A stray
    // continuation byte gets a cell of its own.
    size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    // A character cut off by the end of the text keeps the bytes that are there; nothing carries
    // over to the next Write.
    if (i + len > text.size()) len = text.size() - i;
    if (rows_.size() <= static_cast<size_t>(row_)) rows_.resize(static_cast<size_t>(row_) + 1);
    auto& line = rows_[static_cast<size_t>(row_)];
    // Cells skipped by a cursor move are filled with default blanks.
    if (line.size() <= static_cast<size_t>(col_)) line.resize(static_cast<size_t>(col_) + 1);
    line[static_cast<size_t>(col_)] = Cell{std::string(text.substr(i, len)), color_};
    ++col_;
    i += len;
  }
}

void GridConsole::SetForeground(int32_t paletteIndex) {
  if (paletteIndex >= 0 && paletteIndex <= 15) color_ = paletteIndex;
}

void GridConsole::SetCursorPosition(int32_t column, int32_t row) {
  if (column < 0 || row < 0) return;
  col_ = column;
  row_ = row;
}

void GridConsole::Clear() {
  rows_.clear();
  col_ = row_ = 0;
  ++clears_;
}

std::string GridConsole::Row(int32_t row) const {
  if (row < 0 || static_cast<size_t>(row) >= rows_.size()) return {};
  const auto& line = rows_[static_cast<size_t>(row)];
  size_t end = line.size();
  while (end > 0 && line[end - 1].ch == " ") --end;
  std::string out;
  for (size_t i = 0; i < end; ++i) out += line[i].ch;
  return out;
}

int32_t GridConsole::ColorAt(int32_t column, int32_t row) const {
  if (row < 0 || static_cast<size_t>(row) >= rows_.size()) return -1;
  const auto& line = rows_[static_cast<size_t>(row)];
  if (column < 0 || static_cast<size_t>(column) >= line.size()) return -1;
  return line[static_cast<size_t>(column)].color;
}

}  // namespace Net
