// The line editor of readLine and the key poll of pollKey, played as key
// scripts against the screen model. The display records what was shown at
// each wait for a key (cursor place and shape) and counts the bells.
#include "console/keyboard/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/keyboard/key_decoder.h"
#include "console/screen/text_console.h"
#include "support/scripted_keys.h"

namespace lbc {
namespace {

using testing::ScriptedKeys;

// Plays key scripts through readLine and pollKey and checks the answer, the cells, the cursor and
// the bells they leave behind. A test queues its keys first and then makes the call, which takes
// them as it runs. Keys given to type() arrive one per wait, while those given to typeTogether()
// share one wait, so a place in the display's record can be worked out from the script. Short
// tests use the fixture's console. Tables of cases build a new console per case, so that no cells,
// insert mode or bells carry over.
struct Shown {
  int row;
  int column;
  CursorShape shape;
};

class RecordingDisplay final : public Display {
 public:
  // Copies the values out, because the screen goes on changing after the call. Entry 0 is the wait
  // before the first key, and entry n the state after n keys typed alone.
  void present(const Screen& screen) override {
    shown.push_back({screen.cursorRow(), screen.cursorColumn(), screen.cursorShape()});
  }
  void bell() override { ++bells; }

  std::vector<Shown> shown;
  int bells = 0;
};

class RecordingSink final : public ByteSink {
 public:
  // Appends, so the texts and line ends of several writes can be compared as one string, order
  // included.
  void write(std::string_view bytes) override { text += bytes; }
  std::string text;
};

Key sc(int code) { return Key::ofScanCode(code); }
Key chr(int code) { return Key::ofCharacter(static_cast<std::uint8_t>(code)); }

class LineEditorTest : public ::testing::Test {
 protected:
  // The characters of `length` cells from (row, column).
  std::string cells(int row, int column, int length) const {
    // Rows and columns count from 1 and the loop does not wrap, so column + length - 1 must stay
    // within 80.
    std::string text;
    for (int i = 0; i < length; ++i) {
      text.push_back(static_cast<char>(console.screen().cell(row, column + i).character));
    }
    return text;
  }
  // Gives a row known contents, so that a test can tell cells the editor wrote, blanks included,
  // from cells it left alone or scrolled.
  void fillRow(int row, char code) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      console.screen().setCell(row, column, Cell{static_cast<std::uint8_t>(code), 0x07});
    }
  }
  // For calls that must end in a ProgramStop. A wrong kind is recorded but the error number is
  // still returned; a normal return records a failure and gives -1. Any other exception passes
  // through to the test framework.
  int stopKind(ProgramStop::Kind kind) {
    try {
      console.readLine();
    } catch (const ProgramStop& stop) {
      EXPECT_EQ(stop.kind(), kind);
      return stop.errorNumber();
    }
    ADD_FAILURE() << "readLine returned";
    return -1;
  }

  ScriptedKeys keys;
  RecordingDisplay display;
  RecordingSink output;
  // Declared last because it holds pointers to the keys and the display: members are built in
  // order and destroyed in reverse, so both outlive it. The output sink is not connected here; a
  // test of redirected output builds its own console.
  TextConsole console{ConsolePorts{.display = &display, .keyboard = &keys.keyboard()}};
};

TEST_F(LineEditorTest, ImmediateEnterGivesTheEmptyTextAndTheRowBelow) {
  console.moveCursor(5, 10);
  keys.type("\r");
  EXPECT_EQ(console.readLine(), "");
  EXPECT_EQ(console.screen().cursorRow(), 6);
  EXPECT_EQ(console.screen().cursorColumn(), 1);
  EXPECT_EQ(console.screen().cursorShape(), CursorShape::kHidden);
  // Stops the test on a wrong count, since the next lines index the record. One key means one
  // wait, taken at the starting place before Enter moves the cursor.
  ASSERT_EQ(display.shown.size(), 1u);
  EXPECT_EQ(display.shown[0].shape, CursorShape::kUnderline);
  EXPECT_EQ(display.shown[0].column, 10);
}

TEST_F(LineEditorTest, TypingOverADefaultChangesOnlyTheCellsTypedInto) {
  console.moveCursor(15, 25);
  console.writeLine("Continue? Y/N <N>");
  // Set after the prompt is written, so prompt and echo differ: foreground 14 on background 1
  // gives the attribute 1 * 16 + 14 = 0x1E.
  console.setColours(14, 1);
  // The prompt starts in column 25 and the N is its 16th character, so it stands in column 25 + 15
  // = 40.
  console.moveCursor(15, 40);  // the N inside <N>
  keys.type("y\r");
  EXPECT_EQ(console.readLine(), "y");
  EXPECT_EQ(cells(15, 25, 17), "Continue? Y/N <y>");
  EXPECT_EQ(console.screen().cell(15, 40).attribute, 0x1E) << "the echo takes the current colours";
  EXPECT_EQ(console.screen().cell(15, 41).attribute, 0x07) << "the rest keeps its own";
  EXPECT_EQ(console.screen().cursorRow(), 16);
  EXPECT_EQ(console.screen().cursorColumn(), 1);
}

// Each script is typed at row 10, column 1, over a row of dots, and ended
// with Enter. The checks: what the row shows, where the cursor stood and in
// which shape at the last wait (before Enter), the bells, and the answer.
struct EditCase {
  const char* name;
  std::vector<Key> typed;
  std::string shown;  // row 10 from column 1
  int cursorColumn;
  CursorShape shape;
  int bells;
  std::string answer;
};

// Goes through an unsigned byte, so "\x82" becomes character 130 even where char is signed. A
// literal ends at its first zero byte, so character 0 has to be given as chr(0).
std::vector<Key> text(std::string_view bytes) {
  std::vector<Key> keys;
  for (char byte : bytes) keys.push_back(chr(static_cast<std::uint8_t>(byte)));
  return keys;
}
// Joins runs of keys so that a table row reads in typing order. The left side is taken by value
// and extended, which leaves the caller's vector alone.
std::vector<Key> operator+(std::vector<Key> a, const std::vector<Key>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The cursor shape is how these tests see the mode: underline while typing overwrites, block while
// it inserts.
const CursorShape kLine = CursorShape::kUnderline;
const CursorShape kBlock = CursorShape::kBlock;

// A dot left in the row is a cell the editor did not touch, while a blank is one it wrote: Del on
// "abc" at Home gives "bc " and then dots. Keys that are ignored ring no bell; refused keys ring
// one each, hence 14 and 7 in the last two cases.
TEST_F(LineEditorTest, EditingKeys) {
  // In "overwrite", abc leaves the cursor in column 4, two Lefts take it to 2, and X replaces the
  // b and steps to 3. In "Tab to the next stop", the cursor goes from column 4 to 9, the stops
  // being 8 columns apart, and x moves it on to 10. Blanks at the end of the line show in the row
  // but not in the answer.
  const std::vector<EditCase> cases = {
      {"overwrite", text("abc") + std::vector{sc(scan::kLeft), sc(scan::kLeft)} + text("X"),
       "aXc....", 3, kLine, 0, "aXc"},
      {"insert", text("abc") + std::vector{sc(scan::kHome), sc(scan::kInsert)} + text("XY"),
       "XYabc..", 3, kBlock, 0, "XYabc"},
      {"Ins twice",
       text("ab") + std::vector{sc(scan::kHome), sc(scan::kInsert), sc(scan::kInsert)} + text("X"),
       "Xb.....", 2, kLine, 0, "Xb"},
      {"Ctrl+R switches", text("ab") + std::vector{sc(scan::kHome), chr(18)} + text("X"), "Xab....",
       2, kBlock, 0, "Xab"},
      {"Left ends insert", text("ab") + std::vector{sc(scan::kInsert), sc(scan::kLeft)}, "ab.....",
       2, kLine, 0, "ab"},
      {"Backspace", text("abc") + std::vector{sc(scan::kLeft), chr(8)}, "ac ....", 2, kLine, 0,
       "ac"},
      {"Backspace at the start", text("abc") + std::vector{sc(scan::kHome), chr(8)}, "bc ....", 1,
       kLine, 0, "bc"},
      {"Backspace keeps insert", text("abc") + std::vector{chr(18), chr(8)}, "ab ....", 3, kBlock,
       0, "ab"},
      {"Del", text("abc") + std::vector{sc(scan::kHome), sc(scan::kDelete)}, "bc ....", 1, kLine, 0,
       "bc"},
      {"Del at the end", text("abc") + std::vector{sc(scan::kDelete)}, "abc....", 4, kLine, 0,
       "abc"},
      {"Left at the start", std::vector{sc(scan::kLeft)} + text("a"), "a......", 2, kLine, 0, "a"},
      {"Ctrl+] and Ctrl+\\", text("abc") + std::vector{chr(29), chr(29), chr(28)} + text("X"),
       "abX....", 4, kLine, 0, "abX"},
      {"Right at the end adds a blank", text("ab") + std::vector{sc(scan::kRight)} + text("c"),
       "ab c...", 5, kLine, 0, "ab c"},
      {"trailing blank from Right", text("ab") + std::vector{sc(scan::kRight)}, "ab ....", 4, kLine,
       0, "ab"},
      {"Home and End", text("abc") + std::vector{sc(scan::kHome), sc(scan::kEnd)} + text("d"),
       "abcd...", 5, kLine, 0, "abcd"},
      {"Ctrl+K and Ctrl+N", text("abc") + std::vector{chr(11)} + text("X") + std::vector{chr(14)},
       "Xbc....", 4, kLine, 0, "Xbc"},
      {"Ctrl+End",
       text("abcdef") + std::vector{sc(scan::kHome), sc(scan::kRight), sc(scan::kCtrlEnd)},
       "a     .", 2, kLine, 0, "a"},
      {"Ctrl+E", text("abcdef") + std::vector{chr(29), chr(29), chr(5)}, "abcd  .", 5, kLine, 0,
       "abcd"},
      {"Esc", text("abc") + std::vector{chr(27)} + text("d"), "d  ....", 2, kLine, 0, "d"},
      {"Ctrl+U", text("abc") + std::vector{chr(18), chr(21)}, "   ....", 1, kLine, 0, ""},
      {"Ctrl+H", text("abc") + std::vector{chr(8)}, "ab ....", 3, kLine, 0, "ab"},
      {"control codes are glyphs", text("a\x01\x04\x0f\x1a"), "a\x01\x04\x0f\x1a..", 6, kLine, 0,
       "a\x01\x04\x0f\x1a"},
      {"PC characters", text("\x82\xb0\xff"), "\x82\xb0\xff....", 4, kLine, 0, "\x82\xb0\xff"},
      {"Tab at the start", std::vector{chr(9)} + text("x"), "        x.", 10, kLine, 0, "x"},
      {"Tab to the next stop", text("abc") + std::vector{chr(9)} + text("x"), "abc     x.", 10,
       kLine, 0, "abc     x"},
      {"Tab on a stop", text("abcdefgh") + std::vector{chr(9)}, "abcdefgh        .", 17, kLine, 0,
       "abcdefgh"},
      {"Tab overwrites",
       text("abcdefghij") + std::vector{sc(scan::kHome), sc(scan::kRight), chr(9)}, "a       ij.",
       9, kLine, 0, "a       ij"},
      {"Tab inserts", text("abc") + std::vector{sc(scan::kHome), sc(scan::kInsert), chr(9)},
       "        abc.", 9, kBlock, 0, "abc"},
      {"ignored keys", text("a") + std::vector{sc(scan::kF1), sc(scan::kF12), chr(20), sc(141)},
       "a......", 2, kLine, 0, "a"},
      {"Ctrl+J ignored, to overwrite", text("a") + std::vector{chr(18), chr(10)}, "a......", 2,
       kLine, 0, "a"},
      {"refused keys keep the mode",
       text("ab") + std::vector{chr(18), sc(scan::kUp), sc(scan::kDown), sc(scan::kPageUp),
                                sc(scan::kPageDown), sc(scan::kCtrlHome), sc(scan::kCtrlPageUp),
                                sc(scan::kCtrlPageDown), sc(scan::kShiftTab), sc(scan::kCtrl2),
                                chr(0), chr(7), chr(12), chr(30), chr(31)},
       "ab.....", 3, kBlock, 14, "ab"},
      {"refused modified keys",
       text("ab") + std::vector{sc(scan::kShiftF1), sc(scan::kCtrlF1 + 9), sc(scan::kAltF12),
                                sc(scan::kAltQ), sc(scan::kAltZ + 6), sc(scan::kAlt1 + 9),
                                sc(scan::kCtrlPrintScreen)},
       "ab.....", 3, kLine, 7, "ab"},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedKeys script;
    RecordingDisplay shown;
    TextConsole editor(ConsolePorts{.display = &shown, .keyboard = &script.keyboard()});
    for (int column = 1; column <= kScreenColumns; ++column) {
      editor.screen().setCell(10, column, Cell{'.', 0x07});
    }
    editor.moveCursor(10, 1);
    // One key per wait, so the last record is the state after the case's last key, just before
    // Enter.
    for (Key key : c.typed) script.type({key});
    script.type("\r");

    EXPECT_EQ(editor.readLine(), c.answer);
    std::string row;
    for (std::size_t i = 0; i < c.shown.size(); ++i) {
      row.push_back(static_cast<char>(editor.screen().cell(10, static_cast<int>(i) + 1).character));
    }
    EXPECT_EQ(row, c.shown);
    // back() on an empty vector is undefined, so the test stops here if nothing was shown.
    ASSERT_FALSE(shown.shown.empty());
    EXPECT_EQ(shown.shown.back().row, 10);
    EXPECT_EQ(shown.shown.back().column, c.cursorColumn);
    EXPECT_EQ(shown.shown.back().shape, c.shape);
    EXPECT_EQ(shown.bells, c.bells);
    // None of these lines reaches column 80, so Enter leads to the row just below.
    EXPECT_EQ(editor.screen().cursorRow(), 11);
  }
}

// The words begin at places 0, 4 and 8, which are columns 1, 5 and 9; the full stop does not begin
// one. Moving left stops at column 1, and moving right past the last word stops at column 11, just
// after the line.
TEST_F(LineEditorTest, WordMoves) {
  // Places:        0123456789
  const std::string line = "ab. cd  ef";
  struct Move {
    std::vector<Key> keys;     // typed after the line, from its end
    std::vector<int> columns;  // where the cursor stands after each
  };
  const std::vector<Move> moves = {
      {{sc(scan::kCtrlLeft), sc(scan::kCtrlLeft), sc(scan::kCtrlLeft), sc(scan::kCtrlLeft)},
       {9, 5, 1, 1}},
      {{chr(2), chr(2)}, {9, 5}},
      {{sc(scan::kHome), sc(scan::kCtrlRight), sc(scan::kCtrlRight), sc(scan::kCtrlRight)},
       {1, 5, 9, 11}},
      {{sc(scan::kHome), sc(scan::kRight), chr(6), chr(6)}, {1, 2, 5, 9}},  // from inside a word
      {{sc(scan::kLeft), sc(scan::kLeft), sc(scan::kLeft), sc(scan::kCtrlLeft)},
       {10, 9, 8, 5}},  // from the blanks before a word
  };
  for (const Move& move : moves) {
    SCOPED_TRACE(::testing::PrintToString(move.columns));
    ScriptedKeys script;
    RecordingDisplay shown;
    TextConsole editor(ConsolePorts{.display = &shown, .keyboard = &script.keyboard()});
    editor.moveCursor(3, 1);
    // The whole line arrives at one wait and so adds a single record. Ctrl+R then turns insert
    // mode on, without which the check that a move ends it would prove nothing.
    script.typeTogether(line).type({chr(18)}).type(move.keys).type("\r");
    EXPECT_EQ(editor.readLine(), line);
    // Waits: the first, after the line, after Ins, then after each move.
    ASSERT_EQ(shown.shown.size(), 3 + move.keys.size());
    EXPECT_EQ(shown.shown[2].shape, kBlock);
    for (std::size_t i = 0; i < move.keys.size(); ++i) {
      EXPECT_EQ(shown.shown[3 + i].column, move.columns[i]) << "after move " << i;
      EXPECT_EQ(shown.shown[3 + i].shape, kLine) << "word moves end insert mode";
    }
  }
}

std::string repeated(std::size_t count, char byte) { return std::string(count, byte); }

// Five keys are refused, one bell each: the Tab at 250 bytes, then at 255 bytes the b, the Right
// after it, the inserted y and the last Right. The x and z replace the first byte, so the length
// stays 255 and they are accepted.
TEST_F(LineEditorTest, LineHoldsAtMost255Bytes) {
  console.moveCursor(1, 1);
  keys.type(repeated(250, 'a'));
  keys.type({chr(9)});  // six blanks would make 256: refused whole
  keys.type(repeated(5, 'a'));
  keys.type("b").type({sc(scan::kRight)});  // both would make 256
  keys.type({sc(scan::kHome)}).type("x");   // overwriting keeps the length
  keys.type({sc(scan::kInsert)}).type("y");
  keys.type({sc(scan::kEnd), sc(scan::kInsert), sc(scan::kRight)});  // refused, to overwrite
  keys.type({sc(scan::kHome)}).type("z").type("\r");
  EXPECT_EQ(console.readLine(), "z" + repeated(254, 'a'));
  EXPECT_EQ(display.bells, 5);
  // 255 = 3 * 80 + 15, so rows 1 to 3 are full and row 4 holds 15 characters, followed by a blank.
  EXPECT_EQ(cells(4, 1, 16), repeated(15, 'a') + " ") << "255 bytes from column 1 end on row 4";
}

// A group goes in whole or not at all. 245 + 10 = 255 fits, and 245 + 11 = 256 is refused with one
// bell. From 240, the first 16 of 20 would make 256 and are refused, but the remaining "ghij" is a
// new group and fits. In the last case Left ends the group "xyz", and u then overwrites the z.
TEST_F(LineEditorTest, WaitingCharactersGoInByGroupsOf16) {
  struct GroupCase {
    const char* name;
    std::size_t typedAlone;  // 'a's typed one at a time first
    std::vector<Key> burst;  // then these, all waiting at once
    std::string answerTail;  // what follows the 'a's in the answer
    int bells;
  };
  const std::vector<GroupCase> cases = {
      {"a group that fits", 245, text("0123456789"), "0123456789", 0},
      {"one byte too many refuses the whole group", 245, text("0123456789X"), "", 1},
      {"at most 16 in a group", 240, text("0123456789ABCDEFghij"), "ghij", 1},
      {"a key that is not a character ends a group", 250,
       text("xyz") + std::vector{sc(scan::kLeft)} + text("uv") + std::vector{chr(13)}, "xyuv", 0},
  };
  for (const GroupCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedKeys script;
    RecordingDisplay shown;
    TextConsole editor(ConsolePorts{.display = &shown, .keyboard = &script.keyboard()});
    editor.moveCursor(1, 1);
    // The last case has its own Enter inside the burst, so there the Enter typed afterwards is
    // left unread.
    script.type(repeated(c.typedAlone, 'a')).typeTogether(c.burst).type("\r");
    EXPECT_EQ(editor.readLine(), repeated(c.typedAlone, 'a') + c.answerTail);
    EXPECT_EQ(shown.bells, c.bells);
  }
}

// Six characters fill columns 75 to 80 of row 10, and g and h go to row 11. The Lefts and the
// Right cross the row edge in both directions, as if the two rows were one.
TEST_F(LineEditorTest, WrapsAtColumn80AndBack) {
  fillRow(11, 'x');
  console.moveCursor(10, 75);
  keys.type("abcdef");
  keys.type({sc(scan::kLeft), sc(scan::kRight)});
  keys.type("gh").type({sc(scan::kLeft), sc(scan::kLeft), sc(scan::kLeft)}).type("\r");
  EXPECT_EQ(console.readLine(), "abcdefgh");
  // One place per wait: 6 letters, Left, Right, 2 letters, 3 Lefts and Enter make 14.
  const std::vector<std::pair<int, int>> expected = {
      {10, 75}, {10, 76}, {10, 77}, {10, 78}, {10, 79}, {10, 80},  // before each of a to f
      {11, 1},  // f went into column 80: the cursor moved on at once
      {10, 80}, {11, 1},  {11, 2},  {11, 3},  {11, 2},  {11, 1},  {10, 80}};
  ASSERT_EQ(display.shown.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(display.shown[i].row, expected[i].first) << "wait " << i;
    EXPECT_EQ(display.shown[i].column, expected[i].second) << "wait " << i;
  }
  EXPECT_EQ(cells(10, 75, 6), "abcdef");
  EXPECT_EQ(cells(11, 1, 4), "ghxx") << "only the line's own cells change";
  // The last wait was on row 10, so Enter leads to row 11 although the line reaches into that row.
  // The answer is still the whole line, not just the part before the cursor.
  EXPECT_EQ(console.screen().cursorRow(), 11) << "the line end goes from the cursor's row";
  EXPECT_EQ(console.screen().cursorColumn(), 1);
}

TEST_F(LineEditorTest, WrapWritesABlankIntoTheNewRow) {
  fillRow(11, 'x');
  console.moveCursor(10, 76);
  keys.type("abcde");
  keys.type({chr(8)}).type("\r");  // back from column 1 deletes the e in column 80
  EXPECT_EQ(console.readLine(), "abcd");
  // Index 5 is the wait after the five letters: the e filled column 80 and the cursor moved on at
  // once.
  EXPECT_EQ(display.shown[5].row, 11);
  EXPECT_EQ(display.shown[5].column, 1);
  EXPECT_EQ(cells(10, 76, 5), "abcd ");
  // The wrap itself put the blank in column 1; the x in column 2 shows that the rest of the row
  // was left alone.
  EXPECT_EQ(cells(11, 1, 2), " x");
  EXPECT_EQ(display.shown.back().column, 80);
}

// abcd takes columns 76 to 79. Inserting X and Y makes six characters for five cells, so the d
// moves to column 1 of row 11, and End puts the cursor in column 2 after it.
TEST_F(LineEditorTest, InsertPushesTheLineOntoTheNextRow) {
  fillRow(11, 'x');
  console.moveCursor(10, 76);
  keys.type("abcd").type({sc(scan::kHome), sc(scan::kInsert)}).type("XY");
  keys.type({sc(scan::kEnd)}).type("\r");
  EXPECT_EQ(console.readLine(), "XYabcd");
  EXPECT_EQ(cells(10, 76, 5), "XYabc");
  EXPECT_EQ(cells(11, 1, 3), "dxx");
  EXPECT_EQ(display.shown.back().row, 11);
  EXPECT_EQ(display.shown.back().column, 2);
  EXPECT_EQ(console.screen().cursorRow(), 12);
}

// The b in column 80 scrolls rows 1 to 24, so "ab" is now on row 23 and c goes on row 24. The
// editor must follow its own line upwards, or the second Left would land on the wrong row. With
// the scroll from Enter, the u row ends two rows higher, at 21.
TEST_F(LineEditorTest, WrapOnRow24Scrolls) {
  fillRow(23, 'u');
  fillRow(25, 'z');
  console.moveCursor(24, 79);
  keys.type("abc").type({sc(scan::kLeft), sc(scan::kLeft), sc(scan::kEnd)}).type("\r");
  EXPECT_EQ(console.readLine(), "abc");
  EXPECT_EQ(display.shown[2].row, 24) << "after b in column 80: scrolled, on row 24";
  EXPECT_EQ(display.shown[2].column, 1);
  EXPECT_EQ(display.shown[5].row, 23) << "Left from column 1 goes to the row above";
  EXPECT_EQ(display.shown[5].column, 80);
  // Enter on row 24 scrolls once more.
  EXPECT_EQ(cells(21, 1, 80), repeated(80, 'u'));
  EXPECT_EQ(cells(22, 77, 4), "  ab");
  EXPECT_EQ(cells(23, 1, 2), "c ");
  EXPECT_EQ(cells(24, 1, 80), repeated(80, ' '));
  EXPECT_EQ(cells(25, 1, 80), repeated(80, 'z')) << "row 25 never scrolls";
  EXPECT_EQ(console.screen().cursorRow(), 24);
  EXPECT_EQ(console.screen().cursorColumn(), 1);
}

// Row 25 stays in place while the rows above it scroll, so the line's first row lies below its
// second. a and b stay on row 25, c and d go to row 24, and three Lefts from column 3 lead back to
// row 25, column 80.
TEST_F(LineEditorTest, LineStartedOnRow25GoesOnAtRow24) {
  fillRow(24, 'x');
  console.moveCursor(25, 79);
  keys.type("abcd").type({sc(scan::kLeft), sc(scan::kLeft), sc(scan::kLeft)}).type("\r");
  EXPECT_EQ(console.readLine(), "abcd");
  EXPECT_EQ(cells(25, 79, 2), "ab") << "row 25 keeps its part of the line";
  EXPECT_EQ(cells(22, 1, 2), "xx") << "two line ends from row 25, two scrolls";
  EXPECT_EQ(display.shown.back().row, 25) << "back from row 24 to the line's first row";
  EXPECT_EQ(display.shown.back().column, 80);
  // Enter on row 25 scrolls again: c and d move up to row 23.
  EXPECT_EQ(cells(23, 1, 3), "cd ");
  EXPECT_EQ(console.screen().cursorRow(), 24);
}

// After 80 characters the cursor is held past the end of row 5 and has not yet moved down.
// readLine completes that move before its first wait and writes a blank into column 1 of row 6.
TEST_F(LineEditorTest, StartsOnTheNextRowWhenPastTheEnd) {
  fillRow(6, 'x');
  console.moveCursor(5, 1);
  console.writeText(repeated(80, 'q'));
  ASSERT_EQ(console.screen().cursorColumn(), kPastEndColumn);
  keys.type("\r");
  EXPECT_EQ(console.readLine(), "");
  EXPECT_EQ(display.shown.back().row, 6);  // shown at the wait for Enter
  EXPECT_EQ(display.shown.back().column, 1);
  EXPECT_EQ(cells(6, 1, 2), " x");
  EXPECT_EQ(console.screen().cursorRow(), 7);
}

// Blanks around the item are dropped, and so is a pair of quotes around it; blanks and commas
// inside the quotes stay. A missing closing quote is accepted, a quote inside unquoted text is an
// ordinary character, and a semicolon does not separate items.
TEST_F(LineEditorTest, ReadsTheLineAsOneItem) {
  const std::vector<std::pair<std::string, std::string>> answers = {
      {"   abc   ", "abc"},    {"\"a, b\"", "a, b"}, {"\"ab", "ab"}, {"ab\"c", "ab\"c"},
      {"  \"x y\"   ", "x y"}, {"\" a \"", " a "},   {"    ", ""},   {"\"\"", ""},
      {"a\x01;b", "a\x01;b"},
  };
  for (const auto& [typed, answer] : answers) {
    SCOPED_TRACE(::testing::PrintToString(typed));
    ScriptedKeys script;
    TextConsole editor(ConsolePorts{.keyboard = &script.keyboard()});
    script.typeTogether(typed).type("\r");
    EXPECT_EQ(editor.readLine(), answer);
  }
}

// A comma outside quotes makes a second item, even with nothing before or after it, and so does
// text after a closing quote. The caller sees none of this: readLine asks again and returns only
// the accepted line.
TEST_F(LineEditorTest, MoreThanOneItemIsReadAgain) {
  const std::vector<std::string> rejected = {"a,b", "\"a\"b", "\"a\" ,",
                                             ",",   "abc,",   "\"a\",\"b\""};
  for (const std::string& typed : rejected) {
    SCOPED_TRACE(::testing::PrintToString(typed));
    ScriptedKeys script;
    TextConsole editor(ConsolePorts{.keyboard = &script.keyboard()});
    editor.moveCursor(5, 1);
    script.typeTogether(typed).type("\r").type("ok\r");
    EXPECT_EQ(editor.readLine(), "ok");
    const auto row = [&editor](int number, std::size_t length) {
      std::string cells;
      for (std::size_t i = 0; i < length; ++i) {
        cells.push_back(
            static_cast<char>(editor.screen().cell(number, static_cast<int>(i) + 1).character));
      }
      return cells;
    };
    EXPECT_EQ(row(5, typed.size()), typed) << "the rejected line stays";
    // Enter leads to row 6 and the rejection adds a line end of its own, which leaves this row
    // blank. The message is on row 7, the new line on row 8 and the cursor finally on row 9.
    EXPECT_EQ(row(6, 80), repeated(80, ' '));
    EXPECT_EQ(row(7, 16), "Redo from start ");
    EXPECT_EQ(row(8, 3), "ok ");
    EXPECT_EQ(editor.screen().cursorRow(), 9);
  }
}

TEST_F(LineEditorTest, RedoFromStartOnRow23Scrolls) {
  fillRow(4, 'r');
  fillRow(25, 'z');
  console.moveCursor(23, 1);
  keys.type("a,b\r").type("c\r");
  EXPECT_EQ(console.readLine(), "c");
  // Four keys for "a,b" with its Enter and two for "c" make six waits, so index 4 is the first
  // wait of the second reading.
  ASSERT_EQ(display.shown.size(), 6u);
  EXPECT_EQ(display.shown[4].row, 24) << "read again at row 24";
  EXPECT_EQ(display.shown[4].column, 1);
  // Three scrolls: the rejection's line end, the one after "Redo from start"
  // and the one after the second Enter.
  EXPECT_EQ(cells(1, 1, 80), repeated(80, 'r'));
  // Typed on row 23 and moved up by all three scrolls. The message was written on row 24 after the
  // first scroll, so it moves only twice, to row 22.
  EXPECT_EQ(cells(20, 1, 4), "a,b ");
  EXPECT_EQ(cells(21, 1, 80), repeated(80, ' '));
  EXPECT_EQ(cells(22, 1, 16), "Redo from start ");
  EXPECT_EQ(cells(23, 1, 2), "c ");
  EXPECT_EQ(cells(25, 1, 80), repeated(80, 'z'));
  EXPECT_EQ(console.screen().cursorRow(), 24);
}

TEST_F(LineEditorTest, RedirectedOutputTakesTheTextsAndTheLineEnds) {
  TextConsole redirected(
      ConsolePorts{.display = &display, .redirectedOutput = &output, .keyboard = &keys.keyboard()});
  redirected.moveCursor(5, 1);
  keys.type("a,b\r").type("x\r");
  EXPECT_EQ(redirected.readLine(), "x");
  // In order: the first Enter, the rejection's line end, the message with its line end, and the
  // second Enter.
  EXPECT_EQ(output.text, "\r\n\r\nRedo from start\r\n\r\n");
  const auto cell = [&redirected](int row, int column) {
    return static_cast<char>(redirected.screen().cell(row, column).character);
  };
  EXPECT_EQ(std::string({cell(5, 1), cell(5, 2), cell(5, 3)}), "a,b")
      << "the echo is on the screen";
  EXPECT_EQ(std::string({cell(6, 1), cell(6, 2)}), "x ");
  EXPECT_EQ(cell(7, 1), ' ') << "no \"Redo from start\" on the screen";
  // Only the two Enters move the screen's cursor, from row 5 to 7. The rejection's line ends go to
  // the sink alone.
  EXPECT_EQ(redirected.screen().cursorRow(), 7);
}

// Control bytes edit the line just as typed keys do: \b deletes, \x1b clears, \x1d moves left and
// \n is ignored. In the last line two moves left reach the a, so X replaces it and gives "Xb".
TEST_F(LineEditorTest, RedirectedInputBytesAreTheTypedKeys) {
  const std::vector<std::pair<std::string, std::string>> lines = {
      {"ab\bc\r", "ac"},
      {"abc\x1bxy\r", "xy"},
      {"a\nb\r", "ab"},
      {"ab\x1d\x1dX\r", "Xb"},
  };
  for (const auto& [bytes, answer] : lines) {
    SCOPED_TRACE(::testing::PrintToString(bytes));
    ScriptedKeys input(/*redirected=*/true);
    TextConsole editor(ConsolePorts{.keyboard = &input.keyboard()});
    input.waitingNow(bytes);
    EXPECT_EQ(editor.readLine(), answer);
    EXPECT_EQ(editor.screen().cell(1, 1).character, answer[0]) << "echoed on the screen";
  }
}

TEST_F(LineEditorTest, RedirectedInputComesInGroupsOf16) {
  std::string bytes;
  // Each group of 16 gets its own letter, so the answer shows which groups went in. 300 bytes make
  // 18 full groups and one of 12.
  for (int i = 0; i < 300; ++i) bytes.push_back(static_cast<char>('A' + i / 16));
  ScriptedKeys input(/*redirected=*/true);
  TextConsole editor(ConsolePorts{.display = &display, .keyboard = &input.keyboard()});
  input.waitingNow(bytes + "\r");
  // Groups 16 to 18 would each make the line 256 bytes long; group 19 (12 bytes) fits.
  EXPECT_EQ(editor.readLine(), bytes.substr(0, 240) + bytes.substr(288));
  EXPECT_EQ(display.bells, 3);
}

// Text without an Enter is not returned as an answer: "abc" fails just like empty input. The
// cursor must be hidden even when the call ends by an exception.
TEST_F(LineEditorTest, EndOfRedirectedInputFails) {
  for (const std::string bytes : {"", "abc"}) {
    ScriptedKeys input(/*redirected=*/true);
    TextConsole editor(ConsolePorts{.keyboard = &input.keyboard()});
    input.waitingNow(bytes);
    try {
      editor.readLine();
      ADD_FAILURE() << "readLine returned";
    } catch (const ProgramStop& stop) {
      EXPECT_EQ(stop.kind(), ProgramStop::Kind::kFailure);
      EXPECT_EQ(stop.errorNumber(), kInputPastEndOfFile);
    }
    EXPECT_EQ(editor.screen().cursorShape(), CursorShape::kHidden);
  }
  ScriptedKeys input(/*redirected=*/true);
  TextConsole editor(ConsolePorts{.keyboard = &input.keyboard()});
  input.waitingNow("one\rtwo\r");
  // Each call takes its own line and leaves the next one waiting, although all the bytes were
  // there from the start. The third call finds nothing and stops.
  EXPECT_EQ(editor.readLine(), "one");
  EXPECT_EQ(editor.readLine(), "two");
  EXPECT_THROW(editor.readLine(), ProgramStop);
}

TEST_F(LineEditorTest, CtrlCStopsWithTheCursorAtTheEndOfTheLine) {
  console.moveCursor(8, 10);
  keys.type("abc").type({sc(scan::kHome), sc(scan::kInsert), chr(3)});
  stopKind(ProgramStop::Kind::kBreak);
  EXPECT_EQ(cells(8, 10, 3), "abc");
  EXPECT_EQ(console.screen().cursorRow(), 8);
  // Home had put the cursor in column 10; the stop moves it behind the three characters, to 10 + 3
  // = 13, so that later output does not start on top of the line.
  EXPECT_EQ(console.screen().cursorColumn(), 13);
  EXPECT_EQ(console.screen().cursorShape(), CursorShape::kHidden);
}

// A character comes back as one byte and a scan code as a zero byte followed by the code, so
// Ctrl+C and Ctrl+2 stay distinct although both carry a 3. Ctrl+C is returned here like another
// key, whereas in readLine it stops the program.
TEST_F(LineEditorTest, PollKeyTakesOneWaitingKeyWithoutWaiting) {
  const std::vector<std::pair<Key, std::string>> polls = {
      {chr('a'), "a"},     {sc(scan::kF1), std::string("\0;", 2)},
      {chr(3), "\x03"},    {sc(scan::kCtrl2), std::string("\0\x03", 2)},
      {chr(0xE9), "\xe9"},
  };
  for (const auto& [key, result] : polls) {
    ScriptedKeys waiting;
    TextConsole poller(ConsolePorts{.keyboard = &waiting.keyboard()});
    waiting.waitingNow(key).waitingNow("z");
    EXPECT_EQ(poller.pollKey(), result);
    EXPECT_EQ(poller.pollKey(), "z") << "the next key stays waiting";
  }
  keys.type("a");  // typed only while the program waits: pollKey does not
  EXPECT_EQ(console.pollKey(), "");
  // Zero waits shows that the empty result came from looking at the keyboard, not from waiting for
  // it.
  EXPECT_EQ(keys.waits, 0);
}

// The end of redirected input is a normal end of the program for pollKey, whereas readLine reports
// it as a failure. Returning the empty text instead would look like "no key yet", and a caller
// polling in a loop would never finish.
TEST_F(LineEditorTest, PollKeyOnRedirectedInput) {
  ScriptedKeys input(/*redirected=*/true);
  TextConsole poller(ConsolePorts{.keyboard = &input.keyboard()});
  input.waitingNow("x");
  EXPECT_EQ(poller.pollKey(), "x");
  try {
    poller.pollKey();
    ADD_FAILURE() << "pollKey returned at the end of the input";
  } catch (const ProgramStop& stop) {
    EXPECT_EQ(stop.kind(), ProgramStop::Kind::kNormalEnd);
  }
}

}  // namespace
}  // namespace lbc
