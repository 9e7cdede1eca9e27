/*
 * Checks the colour mapping, the bytes AnsiConsole sends with and without a terminal, and the
 * cells GridConsole keeps. The stream cases write to a temporary file and compare its whole
 * content, so one extra or missing byte fails them.
 */
#include "platform/console/text_console.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace Net {
namespace {

// C requires a flush or a reposition between writing and reading one stream; the rewind also makes
// the read start at the first byte.
std::string Read(std::FILE* f) {
  std::fflush(f);
  std::rewind(f);
  std::string out;
  char buf[256];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  return out;
}

TEST(TextConsoleTest, PaletteMapsOntoAnsiOrder) {
  const int32_t expected[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};
  for (int32_t i = 0; i < 16; ++i) EXPECT_EQ(AnsiForeground(i), expected[i]) << i;
  EXPECT_EQ(AnsiForeground(-1), 39);
  EXPECT_EQ(AnsiForeground(16), 39);
}

TEST(TextConsoleTest, AnsiTerminalSendsSequencesAndTracksTheRow) {
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  AnsiConsole c(f, true);
  c.Write("a\r\n");
  c.SetForeground(12);
  c.Write("b");
  c.ResetColor();
  c.Write("\n");
  EXPECT_EQ(c.CursorTop(), 2);
  c.SetCursorPosition(0, 0);
  EXPECT_EQ(c.CursorTop(), 0);
  c.Clear();
  EXPECT_EQ(Read(f), "a\r\n\x1b[91mb\x1b[39;49m\n\x1b[1;1H\x1b[2J\x1b[H");
  std::fclose(f);
}

TEST(TextConsoleTest, PlainOutputOnlyAppends) {
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  AnsiConsole c(f, false);
  c.Write("x\r\n");
  c.SetForeground(10);
  c.Write("y");
  c.ResetColor();
  c.SetCursorPosition(0, 0);
  c.Clear();
  c.Write("\n");
  // The two newlines written still count, while the ignored cursor move and clear leave the row
  // alone.
  EXPECT_EQ(c.CursorTop(), 2);
  EXPECT_EQ(Read(f), "x\r\ny\n");
  std::fclose(f);
}

TEST(TextConsoleTest, GridKeepsCellsColoursAndCursor) {
  GridConsole g;
  g.Write("héllo\r\n");
  g.SetForeground(14);
  g.Write("ab");
  g.ResetColor();
  g.Write("c");
  EXPECT_EQ(g.Row(0), "héllo");
  EXPECT_EQ(g.Row(1), "abc");
  EXPECT_EQ(g.ColorAt(1, 1), 14);
  EXPECT_EQ(g.ColorAt(2, 1), -1);
  EXPECT_EQ(g.CursorTop(), 1);
  EXPECT_EQ(g.CursorLeft(), 3);
  g.SetCursorPosition(1, 0);
  // é takes two bytes but one cell, so column 1 is the whole character.
  g.Write("E");  // overwrites in place
  EXPECT_EQ(g.Row(0), "hEllo");
  g.Clear();
  EXPECT_EQ(g.RowCount(), 0);
  EXPECT_EQ(g.CursorTop(), 0);
  EXPECT_EQ(g.Row(5), "");
}

}  // namespace
}  // namespace Net
