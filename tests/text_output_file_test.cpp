// Text output and the capacity file: the exact bytes of a number line, the
// 512-byte buffer, the scratch file that replaces an older file in one step
// (never written through a link or a second name), and the failures.
#include "datafiles/text_output_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/open_files.h"
#include "datafiles/logbook_file.h"
#include "platform/files.h"
#include "support/temp_folder_test.h"

namespace lbc {
namespace {

using testing::errorOf;
using testing::TempFolderTest;

using TextOutputFileTest = TempFolderTest;

// Each pass runs the whole cycle of open, write, close and put in place. A number gets one space
// before and one after it, then CR LF, and a whole value shows no decimal point: 10000.0f gives "
// 10000 \r\n", 9 bytes.
TEST_F(TextOutputFileTest, CapacityFileHoldsOneFreeFormatLine) {
  struct Case {
    float capacity;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {10000.0f, " 10000 \r\n"},
      {500.0f, " 500 \r\n"},
      {0.0f, " 0 \r\n"},
      {2.5f, " 2.5 \r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.capacity);
    TextOutputFile file = openTextOutput(kCapacityFileName);
    file.writeNumberLine(c.capacity);
    file.close();
    // Closing leaves the bytes under the scratch name; this call gives them the final name, and
    // the scratch name is then gone.
    putTextOutputInPlace(kCapacityFileName);
    EXPECT_EQ(readBytes("VELM.CFG"), c.bytes);
    EXPECT_FALSE(exists("VELM.NEW"));
  }
}

TEST_F(TextOutputFileTest, AnOlderFileStaysUntilTheNewOneIsPutInPlace) {
  // Far longer than the 7 bytes of " 500 \r\n", so writing over the old file without replacing it
  // would leave a tail of old bytes.
  writeBytes("velm.cfg", std::string(600, 'o'));
  TextOutputFile file = openTextOutput("VELM.CFG");
  file.writeNumberLine(500);
  file.close();
  EXPECT_EQ(readBytes("velm.cfg"), std::string(600, 'o'));
  EXPECT_EQ(readBytes("VELM.NEW"), " 500 \r\n");
  putTextOutputInPlace("VELM.CFG");
  EXPECT_EQ(readBytes("velm.cfg"), " 500 \r\n");  // the entry keeps its spelling
  // Fails only if the upper-case name exists without the lower-case one; both existing passes.
  EXPECT_FALSE(exists("VELM.CFG") && !exists("velm.cfg"));

  // A file closed without a single line still replaces the older one, which ends up empty.
  writeBytes("velm.cfg", "old");
  openTextOutput("VELM.CFG").close();
  putTextOutputInPlace("VELM.CFG");
  EXPECT_EQ(readBytes("velm.cfg"), "");
}

// A link or a second name under the capacity file's name, or under its
// scratch name, loses that name; the file it led to keeps every byte.
TEST_F(TextOutputFileTest, NothingIsWrittenThroughALinkOrASecondName) {
  namespace fs = std::filesystem;
  struct Case {
    const char* what;
    const char* name;  // the entry planted
    // False plants a hard link: both names share the same data, so truncating through one would
    // empty the other.
    bool symbolic;
  };
  for (const Case& c :
       {Case{"link", "VELM.CFG", true}, Case{"dangling link", "VELM.CFG", true},
        Case{"second name", "VELM.CFG", false}, Case{"scratch link", "VELM.NEW", true},
        Case{"scratch second name", "velm.new", false}}) {
    SCOPED_TRACE(c.what);
    fs::create_directory("elsewhere");
    const std::string target = "elsewhere/notes.txt";
    // The dangling link's target is never created, so if the file appears later, something was
    // written through the link.
    if (std::string_view(c.what) != "dangling link") writeBytes(target, "the pilot's notes");
    if (c.symbolic) {
      fs::create_symlink(fs::absolute(target), c.name);
    } else {
      fs::create_hard_link(target, c.name);
    }
    TextOutputFile file = openTextOutput("VELM.CFG");
    file.writeNumberLine(20);
    file.close();
    putTextOutputInPlace("VELM.CFG");
    EXPECT_EQ(readBytes("VELM.CFG"), " 20 \r\n");
    EXPECT_FALSE(fs::is_symlink("VELM.CFG"));
    if (std::string_view(c.what) == "dangling link") {
      EXPECT_FALSE(exists(target));
    } else {
      EXPECT_EQ(readBytes(target), "the pilot's notes");
    }
    fs::remove_all("elsewhere");
    // The next pass may plant a link under this name, and creating one fails if the name is taken.
    fs::remove("VELM.CFG");
  }
}

TEST_F(TextOutputFileTest, TheBufferReachesTheFileWhenFull) {
  TextOutputFile file = openTextOutput("VELM.CFG");
  std::string expected;
  // 57 lines make 513 bytes: the last line fills the buffer, 512 bytes go out, and its final "\n"
  // waits for the close.
  for (int line = 0; line < 57; ++line) {  // 57 lines of 9 bytes pass 512
    file.writeNumberLine(10000);
    expected += " 10000 \r\n";
  }
  EXPECT_EQ(readBytes("VELM.NEW"), expected.substr(0, kTextOutputBufferSize));
  file.close();
  EXPECT_EQ(readBytes("VELM.NEW"), expected);
}

TEST_F(TextOutputFileTest, OpeningFails) {
  writeBytes("READONLY.CFG", "keep");
  makeReadOnly("READONLY.CFG");
  EXPECT_EQ(errorOf([] { openTextOutput("READONLY.CFG"); }), kPathFileAccessError);
  EXPECT_EQ(readBytes("READONLY.CFG"), "keep");
  EXPECT_EQ(errorOf([] { openTextOutput("nofolder/VELM.CFG"); }), kPathNotFound);
  EXPECT_EQ(errorOf([] { openTextOutput(""); }), kBadFileName);
  // The fault hits one open only; the next open of the same name below succeeds.
  failNextSystemCall(SystemCall::kOpen, EMFILE);
  EXPECT_EQ(errorOf([] { openTextOutput("VELM.CFG"); }), kTooManyFiles);

  // Both files stay open to the end of the test, so a name differing only in case, or one held by
  // a logbook file, is refused.
  TextOutputFile first = openTextOutput("VELM.CFG");
  EXPECT_EQ(errorOf([] { openTextOutput("velm.cfg"); }), kFileAlreadyOpen);
  LogbookFile logbook = openLogbookFile("LOGBOOK.DAT");
  EXPECT_EQ(errorOf([] { openTextOutput("LOGBOOK.DAT"); }), kFileAlreadyOpen);
}

TEST_F(TextOutputFileTest, WritingOutFails) {
  struct Case {
    const char* what;
    SystemCall failing;
    int errnoValue;
    int expected;
  };
  const std::vector<Case> cases = {
      {"no room", SystemCall::kWrite, ENOSPC, kDiskFull},
      {"quota", SystemCall::kWrite, EDQUOT, kDiskFull},
      {"locked", SystemCall::kWrite, EAGAIN, kPermissionDenied},
      {"refused", SystemCall::kWrite, EBADF, kPathFileAccessError},
      {"sync fault", SystemCall::kSync, EIO, kDeviceIoError},
      {"close refused", SystemCall::kClose, EBADF, kPathFileAccessError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TextOutputFile file = openTextOutput("VELM.CFG");
    file.writeNumberLine(10000);
    // The 9 bytes are still in the buffer, so the write, the sync and the close all happen inside
    // close(), where the fault meets them.
    failNextSystemCall(c.failing, c.errnoValue);
    EXPECT_EQ(errorOf([&] { file.close(); }), c.expected);
    EXPECT_FALSE(file.isOpen());  // released before the report
    // If the name were still held, the next pass could not open it again.
    EXPECT_FALSE(anyOpenFile());
    // Keeps an unused fault from reaching the next pass.
    clearSystemFaults();
  }
}

TEST_F(TextOutputFileTest, DiskFullWhenTheFullBufferIsPassedClosesTheFile) {
  TextOutputFile file = openTextOutput("VELM.CFG");
  // The 57th line takes the total from 504 to 513 bytes, so the write is tried inside
  // writeNumberLine, before any close.
  for (int line = 0; line < 56; ++line) file.writeNumberLine(10000);  // 504 bytes
  failNextSystemCall(SystemCall::kWrite, ENOSPC);
  EXPECT_EQ(errorOf([&] { file.writeNumberLine(10000); }), kDiskFull);
  EXPECT_FALSE(anyOpenFile());
  // Opening created the scratch file, but the buffered bytes are dropped after the failure, not
  // written on a second try.
  EXPECT_EQ(readBytes("VELM.NEW"), "");
}

}  // namespace
}  // namespace lbc
