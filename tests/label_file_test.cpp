// The label file: byte strings to the items they give, the end of data, the
// six row labels, and the ways reading them fails.
#include "datafiles/label_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "core/open_files.h"
#include "platform/files.h"
#include "support/temp_folder_test.h"

namespace lbc {
namespace {

using testing::errorOf;
using testing::TempFolderTest;

using LabelFileTest = TempFolderTest;

using namespace std::string_literals;

// Each case reads just the listed items and then asks once whether the data has ended. Blanks and
// tabs before an item go, but after an unquoted item only blanks do. An unquoted item ends at a
// comma, a CR, 0x1A or the end of the file, while a LF on its own neither ends it nor stays in it.
TEST_F(LabelFileTest, ItemsAreCollectedAndTrimmed) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> items;
    bool endAfter;  // atEndOfData after the items
  };
  // A CR LF pair is one line end, but in "a\r\r\nb" the first CR ends "a" and the CR LF after it
  // ends an empty item. The long cases put an edge at byte 512: 511 letters make the CR byte 512
  // and its LF byte 513, so the pair must still count as one end when the buffer is refilled
  // between them.
  const std::vector<Case> cases = {
      {"blanks around", "   TOTAL  \r\n", {"TOTAL"}, true},
      {"one per line", "a\r\nb\r\n", {"a", "b"}, true},
      {"commas", "a,b,c", {"a", "b", "c"}, true},
      {"two commas", "a,,b", {"a", "", "b"}, true},
      {"empty line", "\r\nx", {"", "x"}, true},
      {"CR alone", "a\r\r\nb", {"a", "", "b"}, true},
      {"trailing tab stays", "AB\t\r\n", {"AB\t"}, true},
      {"leading tabs go", "\t\tAB", {"AB"}, true},
      {"quoted", "\"a, b \"  \r\nnext\r\n", {"a, b ", "next"}, true},
      {"quoted line ends", "\"x\r\ny\"\r\n", {"x\r\ny"}, true},
      {"quoted then comma", "\"a\"  ,b", {"a", "b"}, true},
      {"quoted then other", "\"q\"x", {"q", "x"}, true},
      {"quoted unclosed", "\"open", {"open"}, true},
      {"quoted keeps tab", "\"\tq\t\"", {"\tq\t"}, true},
      {"tabs then quote", "\t\"in\" side\r\n", {"in"}, true},
      {"tabs then open quote", "\t\"in side\r\n", {"in side"}, true},
      {"inner quote", "a\"b\"c,d", {"a\"b\"c", "d"}, true},
      {"zero bytes dropped", "x\0y,\"a\0b\""s, {"xy", "ab"}, true},
      {"LF alone runs on", "one\ntwo\nthree,four", {"onetwothree", "four"}, true},
      {"CR after LF dropped", "a\n\rb\r\nc", {"ab", "c"}, true},
      {"LF after CR taken", "a\r\n\nb", {"a", "b"}, true},
      {"0x1A ends the data",
       "ab\x1A"
       "cd,ef",
       {"ab"},
       true},
      {"0x1A in quotes",
       "\"ab\x1A"
       "cd\"",
       {"ab"},
       true},
      {"more items follow", "a,b,c", {"a", "b"}, false},
      {"blank then next line", "a \r\n  b", {"a", "b"}, true},
      {"long item", std::string(700, 'x') + "\r\ny", {std::string(700, 'x'), "y"}, true},
      {"across the buffer", std::string(510, ' ') + "\"q\"\r\nz", {"q", "z"}, true},
      {"quoted across the buffer",
       "\"" + std::string(600, 'q') + "\",z",
       {std::string(600, 'q'), "z"},
       true},
      {"zero byte ends the buffer",
       std::string(511, 'x') + "\0y,z"s,
       {std::string(511, 'x') + "y", "z"},
       true},
      {"CR LF across the buffer",
       std::string(511, 'x') + "\r\nz",
       {std::string(511, 'x'), "z"},
       true},
      {"0x1A opens the second buffer",
       std::string(512, 'x') + "\x1Ay",
       {std::string(512, 'x')},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeBytes("CUSTOM.LOG", c.bytes);
    TextInputFile file = openTextInput("CUSTOM.LOG");
    for (const std::string& item : c.items) EXPECT_EQ(file.readTextItem(), item);
    // True here also shows that the last read took the blanks and line end behind its item: had it
    // left the two blanks after "TOTAL" unread, they would still count as data.
    EXPECT_EQ(file.atEndOfData(), c.endAfter);
    file.close();
  }
}

// Both states are asked twice, since a first call that consumed the "x" would change the second
// answer and lose the item.
TEST_F(LabelFileTest, EndOfDataLooksAheadWithoutConsuming) {
  writeBytes("CUSTOM.LOG", "x");
  TextInputFile file = openTextInput("CUSTOM.LOG");
  EXPECT_FALSE(file.atEndOfData());
  EXPECT_FALSE(file.atEndOfData());
  EXPECT_EQ(file.readTextItem(), "x");
  EXPECT_TRUE(file.atEndOfData());
  EXPECT_TRUE(file.atEndOfData());
  EXPECT_EQ(errorOf([&] { file.readTextItem(); }), kInputPastEndOfFile);
}

// The end test and the read disagree here on purpose: blanks count as data, yet skipping them
// leads to the end of the file or to 0x1A with no item found. The "x" behind 0x1A is never
// reached.
TEST_F(LabelFileTest, OnlyBlanksLeftIsInputPastEndOfFile) {
  for (const std::string& bytes : {"   "s, "  \x1A  x"s, "a,  "s}) {
    SCOPED_TRACE(bytes);
    writeBytes("CUSTOM.LOG", bytes);
    TextInputFile file = openTextInput("CUSTOM.LOG");
    // Takes the "a" and its comma, so that this case too has only blanks left.
    if (bytes[0] == 'a') file.readTextItem();
    EXPECT_FALSE(file.atEndOfData());  // a blank is data
    EXPECT_EQ(errorOf([&] { file.readTextItem(); }), kInputPastEndOfFile);
    file.close();
  }
}

TEST_F(LabelFileTest, AnItemLongerThanTheBoundIsOutOfStringSpace) {
  // The bound itself is allowed and one byte more fails. The "y" between them shows that the comma
  // ending a full-length item is consumed and not counted towards its length.
  writeBytes("CUSTOM.LOG", std::string(kMaxTextItemLength, 'x') + ",y," +
                               std::string(kMaxTextItemLength + 1, 'z'));
  TextInputFile file = openTextInput("CUSTOM.LOG");
  EXPECT_EQ(file.readTextItem().size(), kMaxTextItemLength);
  EXPECT_EQ(file.readTextItem(), "y");
  EXPECT_EQ(errorOf([&] { file.readTextItem(); }), kOutOfStringSpace);
}

// The separator goes between the items only. The thirteenth always ends in CR LF, so "," gives a
// single line of thirteen items.
std::string thirteenLines(const char* lineEnd) {
  std::string bytes;
  for (int item = 1; item <= 13; ++item) {
    bytes += "item" + std::to_string(item) + (item < 13 ? lineEnd : "\r\n");
  }
  return bytes;
}

// Label k, counted from 0, is item 2k + 1, so label 5 is item 11. The items between are read and
// dropped, and whatever follows the thirteenth is ignored.
TEST_F(LabelFileTest, RowLabelsAreItemsOneThreeFiveSevenNineEleven) {
  const RowLabels numbered = {"item1", "item3", "item5", "item7", "item9", "item11"};
  // A file with no data at all is no failure: it gives six empty labels.
  const RowLabels empty{};
  struct Case {
    const char* what;
    std::string bytes;
    RowLabels labels;
  };
  const std::vector<Case> cases = {
      {"one per line", thirteenLines("\r\n"), numbered},
      {"one line with commas", thirteenLines(","), numbered},
      {"more than thirteen", thirteenLines("\r\n") + "item14\r\n\x1A", numbered},
      {"empty", "", empty},
      {"0x1A first",
       "\x1A"
       "a,b",
       empty},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeBytes("CUSTOM.LOG", c.bytes);
    EXPECT_EQ(readRowLabels(), c.labels);
    EXPECT_FALSE(anyOpenFile());
  }
}

TEST_F(LabelFileTest, ALowerCaseLabelFileIsFound) {
  writeBytes("custom.log", thirteenLines(","));
  // Index 5 is the last label, so the whole file was read under its lower-case name.
  EXPECT_EQ(readRowLabels()[5], "item11");
}

TEST_F(LabelFileTest, ReadingTheLabelsFails) {
  struct Case {
    const char* what;
    std::string bytes;  // empty name: no file at all
    int expected;
  };
  std::string twelve = thirteenLines(",");
  // Cutting at the last comma drops ",item13" and its line end. Twelve items already hold all six
  // labels, yet the read must fail, because the thirteenth is required too.
  twelve.resize(twelve.rfind(','));
  // Unlike an empty file, one of blanks alone fails, because a blank counts as data. In the last
  // case 0x1A leaves only five of the items readable.
  const std::vector<Case> cases = {
      {"two items", "a\r\nb\r\n", kInputPastEndOfFile},
      {"twelve items", twelve, kInputPastEndOfFile},
      {"all blanks", "      ", kInputPastEndOfFile},
      {"cut by 0x1A",
       "a,b,c,d,e\x1A"
       "f,g,h,i,j,k,l,m",
       kInputPastEndOfFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeBytes("CUSTOM.LOG", c.bytes);
    EXPECT_EQ(errorOf([] { readRowLabels(); }), c.expected);
    EXPECT_TRUE(anyOpenFile());  // left for the end of the program to close
    // Without this the file would still be open in the next case, and the check above would pass
    // whatever that case did.
    closeFirstOpenFile();
  }
  // The file has to go before the folder is made, as a directory cannot be created under a name
  // that a file holds.
  std::filesystem::remove("CUSTOM.LOG");
  EXPECT_EQ(errorOf([] { readRowLabels(); }), kFileNotFound);
  std::filesystem::create_directory("CUSTOM.LOG");
  EXPECT_EQ(errorOf([] { readRowLabels(); }), kPathFileAccessError);
  EXPECT_EQ(errorOf([] { openTextInput("nofolder/CUSTOM.LOG"); }), kPathNotFound);
}

TEST_F(LabelFileTest, ARefusedReadGivesItsFailure) {
  writeBytes("CUSTOM.LOG", "a,b");
  for (const auto& [err, expected] : std::vector<std::pair<int, int>>{
           {EAGAIN, kPermissionDenied}, {EBADF, kPathFileAccessError}, {EIO, kDeviceIoError}}) {
    SCOPED_TRACE(err);
    TextInputFile file = openTextInput("CUSTOM.LOG");
    // The fault is set after the opening, so the test relies on the first read happening in
    // atEndOfData and not in openTextInput.
    failNextSystemCall(SystemCall::kRead, err);
    EXPECT_EQ(errorOf([&] { file.atEndOfData(); }), expected);
    file.close();
  }
}

}  // namespace
}  // namespace lbc
