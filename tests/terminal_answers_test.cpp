// The terminal's answers at the start, taken out of the bytes that come back,
// with the keys typed in between kept in order.
#include "console/terminal/terminal_answers.h"

#include <gtest/gtest.h>

namespace lbc {
namespace {

TEST(TerminalAnswers, AnswersAndTypedKeys) {
  struct Case {
    const char* name;
    std::string bytes;
    std::optional<int> row, column, shape;
    bool deviceAttributes;
    std::string typed;
  };
  const Case cases[] = {
      {"all three", "\x1b[12;40R\x1bP1$r4 q\x1b\\\x1b[?62;22c", 12, 40, 4, true, ""},
      {"no shape known", "\x1b[1;1R\x1bP0$r\x1b\\\x1b[?1;2c", 1, 1, std::nullopt, true, ""},
      {"only attributes", "\x1b[?6c", std::nullopt, std::nullopt, std::nullopt, true, ""},
      {"keys around them", "ab\x1b[3;5R\r\x1b[A\x1b[?62c", 3, 5, std::nullopt, true, "ab\r\x1b[A"},
      {"a key like a position after the position", "\x1b[2;2R\x1b[1;5R", 2, 2, std::nullopt, false,
       "\x1b[1;5R"},
      {"cut off", "\x1b[5;", std::nullopt, std::nullopt, std::nullopt, false, "\x1b[5;"},
      {"nothing", "", std::nullopt, std::nullopt, std::nullopt, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TerminalAnswers answers = parseTerminalAnswers(c.bytes);
    EXPECT_EQ(answers.cursorRow, c.row);
    EXPECT_EQ(answers.cursorColumn, c.column);
    EXPECT_EQ(answers.cursorShape, c.shape);
    EXPECT_EQ(answers.deviceAttributes, c.deviceAttributes);
    EXPECT_EQ(answers.typedKeys, c.typed);
  }
}

// The colour probe's SGR comes back as the terminal keeps it: the 24-bit
// colour as sent (with ";" or ":"), or the palette entry it made of it.
TEST(TerminalAnswers, DirectColourFromTheProbesReport) {
  const struct {
    const char* name;
    const char* bytes;
    bool directColour;
  } cases[] = {
      {"colons", "\x1bP1$r0;38:2::1:2:3m\x1b\\\x1b[?62c", true},
      {"colons, no colour space", "\x1bP1$r38:2:1:2:3m\x1b\\\x1b[?62c", true},
      {"semicolons", "\x1bP1$r0;38;2;1;2;3m\x1b\\\x1b[?62c", true},
      {"a palette entry", "\x1bP1$r0;38:5:16m\x1b\\\x1b[?62c", false},
      {"another colour", "\x1bP1$r38;2;1;2;4m\x1b\\\x1b[?62c", false},
      {"not known", "\x1bP0$r\x1b\\\x1b[?62c", false},
      {"no answer", "\x1b[?62c", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TerminalAnswers answers = parseTerminalAnswers(c.bytes);
    EXPECT_EQ(answers.directColour, c.directColour);
    EXPECT_FALSE(answers.cursorShape);
    EXPECT_TRUE(answers.deviceAttributes);
    EXPECT_EQ(answers.typedKeys, "");
  }
}

// The cursor's colour as the terminal names it (ended by ST, or by BEL as st
// ends it) and the XTVERSION text; the Linux console is asked neither.
TEST(TerminalAnswers, CursorColourAndVersion) {
  const struct {
    const char* name;
    const char* bytes;
    std::optional<std::string> colour;
    std::optional<std::string> version;
    std::string typed;
  } cases[] = {
      {"xterm", "\x1b]12;rgb:0000/0000/0000\x1b\\\x1bP>|XTerm(379)\x1b\\\x1b[?64;1c",
       "rgb:0000/0000/0000", "XTerm(379)", ""},
      {"st, with BEL", "\x1b]12;rgb:cccc/cccc/cccc\a\x1b[?6c", "rgb:cccc/cccc/cccc", std::nullopt,
       ""},
      {"tmux", "\x1bP>|tmux 3.3a\x1b\\\x1b[?1;2c", std::nullopt, "tmux 3.3a", ""},
      {"neither", "\x1b[?1;2c", std::nullopt, std::nullopt, ""},
      {"a control inside is no answer", "\x1b]12;rgb\r\x1b[?1;2c", std::nullopt, std::nullopt,
       "\x1b]12;rgb\r"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TerminalAnswers answers = parseTerminalAnswers(c.bytes);
    EXPECT_EQ(answers.cursorColour, c.colour);
    EXPECT_EQ(answers.version, c.version);
    EXPECT_TRUE(answers.deviceAttributes);
    EXPECT_EQ(answers.typedKeys, c.typed);
  }
  EXPECT_EQ(terminalRequests(false), "\x1b[6n\x1b[c");
  const std::string all = terminalRequests(true);
  EXPECT_TRUE(all.starts_with("\x1b[6n") && all.ends_with("\x1b[c"));
  EXPECT_NE(all.find("\x1b]12;?\x1b\\"), std::string::npos);
  EXPECT_NE(all.find("\x1b[>0q"), std::string::npos);
}

}  // namespace
}  // namespace lbc
