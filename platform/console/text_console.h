#pragma once
// A text console: writing at a cursor, foreground colours by the sixteen-
// colour console palette index, cursor moves and clearing.
//
// AnsiConsole writes to a stream. On a terminal it sends ANSI sequences (the
// palette maps onto ANSI colours, whose order differs) and tracks the cursor
// row itself; off a terminal it writes plain text, ignores colours and cursor
// moves and only appends. GridConsole keeps a grid of (character, colour)
// cells and a cursor: what a console would show, for tests.
//
// Not locked: one writer at a time (the caller's lock).

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Net {

// Palette indices of the sixteen-colour console.
enum class ConsoleColor : int32_t {
  Black = 0,
  DarkBlue = 1,
  DarkGreen = 2,
  DarkCyan = 3,
  DarkRed = 4,
  DarkMagenta = 5,
  DarkYellow = 6,
  Gray = 7,
  DarkGray = 8,
  Blue = 9,
  Green = 10,
  Cyan = 11,
  Red = 12,
  Magenta = 13,
  Yellow = 14,
  White = 15,
};

class TextConsole {
 public:
  virtual ~TextConsole() = default;
  // UTF-8 text; "\r" returns to column 0, "\n" starts the next row at column 0.
  virtual void Write(std::string_view text) = 0;
  // Foreground by palette index 0-15; other values are ignored.
  virtual void SetForeground(int32_t paletteIndex) = 0;
  // Default foreground and background.
  virtual void ResetColor() = 0;
  virtual void SetCursorPosition(int32_t column, int32_t row) = 0;
  virtual int32_t CursorTop() const = 0;
  virtual void Clear() = 0;
};

// The ANSI foreground code (30-37, 90-97) of a palette index, or 39 (the
// default) outside 0-15.
int32_t AnsiForeground(int32_t paletteIndex) noexcept;

class AnsiConsole final : public TextConsole {
 public:
  // `terminal`: send ANSI sequences; otherwise plain appended text.
  AnsiConsole(std::FILE* out, bool terminal) noexcept : out_(out), terminal_(terminal) {}
  void Write(std::string_view text) override;
  void SetForeground(int32_t paletteIndex) override;
  void ResetColor() override;
  void SetCursorPosition(int32_t column, int32_t row) override;
  int32_t CursorTop() const override { return row_; }
  void Clear() override;
  bool IsTerminal() const noexcept { return terminal_; }

 private:
  void Raw(std::string_view bytes);
  std::FILE* out_;
  bool terminal_;
  int32_t row_ = 0;
};

// The process's standard output as a console (ANSI when it is a terminal).
std::shared_ptr<TextConsole> StandardConsole();

class GridConsole final : public TextConsole {
 public:
  struct Cell {
    std::string ch = " ";  // one UTF-8 character
    int32_t color = -1;    // palette index; -1 is the default colour
  };
  void Write(std::string_view text) override;
  void SetForeground(int32_t paletteIndex) override;
  void ResetColor() override { color_ = -1; }
  void SetCursorPosition(int32_t column, int32_t row) override;
  int32_t CursorTop() const override { return row_; }
  void Clear() override;

  int32_t CursorLeft() const noexcept { return col_; }
  int32_t RowCount() const noexcept { return static_cast<int32_t>(rows_.size()); }
  // The row's text without trailing blanks; "" past the last row.
  std::string Row(int32_t row) const;
  // Palette index at the cell (-1: default colour or empty).
  int32_t ColorAt(int32_t column, int32_t row) const;
  // Times Clear was called.
  int32_t Clears() const noexcept { return clears_; }

 private:
  std::vector<std::vector<Cell>> rows_;
  int32_t col_ = 0, row_ = 0, color_ = -1, clears_ = 0;
};

}  // namespace Net
