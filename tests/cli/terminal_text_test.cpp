// Text bound for a terminal: what the terminal would act on is written out, the rest is kept.
#include <gtest/gtest.h>

#include "base/terminal_text.h"

namespace vx {
namespace {

TEST(TerminalTextTest, ControlsAreWrittenOutAndPrintableTextKept) {
  struct Case {
    QString in;
    QString out;
  };
  const Case cases[] = {
      {"\x1b]0;owned\x07\x1b[2J", "\\x1b]0;owned\\x07\\x1b[2J"},  // retitle, then clear the screen
      {QString("ttyUSB0") + QChar(0x202E) + "0BSU", "ttyUSB0\\u202e0BSU"},
      {QString(QChar(0x2066)) + "a" + QChar(0x2069), "\\u2066a\\u2069"},
      {QString("a\x7f") + QChar(0x9B) + "2J", "a\\x7f\\u009b2J"},  // DEL, and CSI as one C1 code
      {QString("a\r\nb\tc") + QChar(0), "a\\x0d\\x0ab\\x09c\\x00"},
      {"温度 PLC-1 \\x1b é", "温度 PLC-1 \\x1b é"},                   // printable, backslash included
      {QString(QChar(0xA0)) + QChar(0x202F) + QChar(0x2070), QString(QChar(0xA0)) + QChar(0x202F) + QChar(0x2070)},
  };
  for (const Case& c : cases) EXPECT_EQ(EscapeForTerminal(c.in), c.out) << c.out.toStdString();
}

}  // namespace
}  // namespace vx
