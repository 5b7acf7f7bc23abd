// Screen image files: where the data bytes land on the screen, what is left
// aside, and the short files that fail with "Bad file mode".
#include "datafiles/screen_image.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "converter/converter.h"
#include "platform/files.h"
#include "support/screen_text.h"
#include "support/temp_folder_test.h"

namespace lbc {
namespace {

using testing::errorOf;
using testing::TempFolderTest;

using ScreenImageTest = TempFolderTest;

// Builds a file as the loader reads it: an id byte, then segment, offset and length as 16-bit
// words, low byte first, then the data. A length of 4000 (0x0FA0) is stored as A0 0F. The length
// is not checked against the data, so a case can promise more or fewer bytes than follow.
std::string imageFile(int segment, int offset, int length, const std::string& data, int id = 0xFD) {
  std::string bytes(7, '\0');
  bytes[0] = static_cast<char>(id);
  const int words[3] = {segment, offset, length};
  for (int w = 0; w < 3; ++w) {
    bytes[static_cast<std::size_t>(1 + 2 * w)] = static_cast<char>(words[w] & 0xFF);
    bytes[static_cast<std::size_t>(2 + 2 * w)] = static_cast<char>((words[w] >> 8) & 0xFF);
  }
  return bytes + data;
}

// Distinct bytes, none equal to a blank screen's 0x20 or 0x07.
std::string data(std::size_t length) {
  // Values run from 0x80 to 0xE0 and start again after 97 bytes. A 160-byte row is no multiple of
  // 97, so data shifted by a whole row would not match.
  std::string bytes(length, '\0');
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>(0x80 + i % 97);
  return bytes;
}

using testing::videoBytes;

std::size_t openDescriptors() {
  // The iterator's own descriptor for the folder is counted too, equally in each call, so only the
  // difference between two counts means anything.
  return static_cast<std::size_t>(std::distance(
      std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator{}));
}

TEST_F(ScreenImageTest, DataLandWhereTheHeaderSays) {
  const std::string blank = videoBytes(Screen{});
  struct Case {
    const char* what;
    std::string file;
    std::size_t from;    // first video byte changed
    std::string placed;  // the bytes there afterwards
  };
  const std::string row2 = data(160);
  const std::string whole = data(4000);
  // Id 0 still loads, while segment 0xB000 places nothing and raises no error. Of ten bytes at
  // offset 3998 only two lie within the 4000-byte screen. Four bytes at 65535 must not wrap round
  // to the top, where a 16-bit sum would put the last three.
  const std::vector<Case> cases = {
      {"nothing", imageFile(0xB800, 0, 0, ""), 0, ""},
      {"other id", imageFile(0xB800, 0, 2, "AB", 0x00), 0, "AB"},
      {"row 2", imageFile(0xB800, 160, 160, row2), 160, row2},
      {"odd offset",
       imageFile(0xB800, 1, 3,
                 "\x1F"
                 "C\x4E"),
       1,
       "\x1F"
       "C\x4E"},
      {"whole screen", imageFile(0xB800, 0, 4000, whole), 0, whole},
      {"extra bytes after", imageFile(0xB800, 10, 2, "XYZZY"), 10, "XY"},
      {"past the screen's end", imageFile(0xB800, 3998, 10, data(10)), 3998, data(2)},
      {"wholly past the end", imageFile(0xB800, 4000, 100, data(100)), 0, ""},
      {"offset near 65535", imageFile(0xB800, 0xFFFF, 4, data(4)), 0, ""},
      {"other segment", imageFile(0xB000, 0, 100, data(100)), 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Written in upper case and loaded in lower case: the loader has to find the file all the
    // same.
    writeBytes("PILOT.BLD", c.file);
    Screen screen;
    screen.setColours(14, 1);
    screen.moveCursor(5, 7);
    loadScreenImage(screen, "pilot.bld");
    std::string expected = blank;
    expected.replace(c.from, c.placed.size(), c.placed);
    EXPECT_EQ(videoBytes(screen), expected);
    // Only the bytes put in place change: not the cursor, not the colours.
    EXPECT_EQ(screen.cursorRow(), 5);
    EXPECT_EQ(screen.cursorColumn(), 7);
    EXPECT_EQ(screen.foreground(), 14);
    EXPECT_EQ(screen.background(), 1);
  }
}

TEST_F(ScreenImageTest, OddOffsetShiftsThePairs) {
  // Offset 161 is the attribute byte of row 2, column 1 (160 is its character), so 0x1F colours
  // that blank, and 'C' with 0x4E fills column 2. The literal is split because C is a hex digit
  // and would extend the escape before it.
  writeBytes("PILOT.BLD", imageFile(0xB800, 161, 3,
                                    "\x1F"
                                    "C\x4E"));
  Screen screen;
  loadScreenImage(screen, "PILOT.BLD");
  EXPECT_EQ(screen.cell(2, 1), (Cell{0x20, 0x1F}));
  EXPECT_EQ(screen.cell(2, 2), (Cell{'C', 0x4E}));
  EXPECT_EQ(screen.cell(2, 3), Cell{});
}

TEST_F(ScreenImageTest, ShortFilesAreBadFileModeWithWhatWasReadShown) {
  const std::string blank = videoBytes(Screen{});
  const std::string whole = data(4000);
  struct Case {
    const char* what;
    std::string file;
    std::string screen;
  };
  // A header cut short places nothing. With 3999 of 4000 bytes present, those read stay on the
  // screen and only the last attribute keeps its blank value, although the load fails.
  const std::vector<Case> cases = {
      {"empty", "", blank},
      {"six header bytes", imageFile(0xB800, 0, 4000, "").substr(0, 6), blank},
      {"one data byte missing", imageFile(0xB800, 0, 4000, whole.substr(0, 3999)),
       whole.substr(0, 3999) + blank.substr(3999)},
      {"no data at all", imageFile(0xB800, 0, 2, ""), blank},
  };
  const std::size_t descriptorsBefore = openDescriptors();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeBytes("PILOT.BLD", c.file);
    Screen screen;
    EXPECT_EQ(errorOf([&] { loadScreenImage(screen, "PILOT.BLD"); }), kBadFileMode);
    EXPECT_EQ(videoBytes(screen), c.screen);
  }
  EXPECT_EQ(openDescriptors(), descriptorsBefore);  // every file was released
}

TEST_F(ScreenImageTest, OpeningAndReadingFail) {
  Screen screen;
  EXPECT_EQ(errorOf([&] { loadScreenImage(screen, "PILOT.BLD"); }), kFileNotFound);
  EXPECT_EQ(errorOf([&] { loadScreenImage(screen, "nofolder/PILOT.BLD"); }), kPathNotFound);
  // PILOT.BLD does not exist yet, so permission denied can only come from the error set for the
  // next open.
  failNextSystemCall(SystemCall::kOpen, EAGAIN);
  EXPECT_EQ(errorOf([&] { loadScreenImage(screen, "PILOT.BLD"); }), kPermissionDenied);
  failNextSystemCall(SystemCall::kOpen, EMFILE);
  EXPECT_EQ(errorOf([&] { loadScreenImage(screen, "PILOT.BLD"); }), kFileNotFound);
  std::filesystem::create_directory("PILOT.BLD");
  EXPECT_EQ(errorOf([&] { loadScreenImage(screen, "PILOT.BLD"); }), kPathFileAccessError);
  std::filesystem::remove("PILOT.BLD");

  writeBytes("PILOT.BLD", imageFile(0xB800, 0, 2, "AB"));
  // The file itself is whole here, so the failure comes from the read alone; it is reported like a
  // short file.
  failNextSystemCall(SystemCall::kRead, EIO);
  EXPECT_EQ(errorOf([&] { loadScreenImage(screen, "PILOT.BLD"); }), kBadFileMode);
  EXPECT_EQ(videoBytes(screen), videoBytes(Screen{}));
}

}  // namespace
}  // namespace lbc
