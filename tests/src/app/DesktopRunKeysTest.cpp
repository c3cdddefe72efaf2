// The desktop run's back key: which terminal input counts as a press of Escape.
#include "DesktopRun.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A lone Escape key and the start of a terminal sequence share the byte 0x1b, so the byte counts
// only when another 0x1b or the end of the input follows: "\x1b[B\x1b" holds two of them and gives
// 1 press.
TEST(DesktopRunKeysTest, OnlyAnEscapeOnItsOwnIsTheBackKey) {
  struct Case {
    const char* label;
    std::string bytes;
    int presses;
  };
  const Case cases[] = {
      {"escape", "\x1b", 1},
      {"two escapes", "\x1b\x1b", 2},
      {"escape after typing", "ab\x1b", 1},
      {"arrow up", "\x1b[A", 0},
      {"ctrl and arrow right", "\x1b[1;5C", 0},
      {"function key", "\x1bOP", 0},
      {"page down", "\x1b[6~", 0},
      {"alt and a letter", "\x1bx", 0},
      {"arrow, then escape", "\x1b[B\x1b", 1},
      {"plain text", "q", 0},
      {"nothing", "", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(DesktopRun::CountEscapeKeys(c.bytes), c.presses) << c.label;
}

}  // namespace
