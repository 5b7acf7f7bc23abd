// Text output and the capacity file: the exact bytes of a number line, the
// 512-byte buffer, the replacing of an older file, and the failures.
#include "datafiles/text_output_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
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

// A number is written with a space before it, where a minus sign would stand, and one after it,
// then CR LF. A whole float shows no decimal point.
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
    EXPECT_EQ(readBytes("VELM.CFG"), c.bytes);
  }
}

TEST_F(TextOutputFileTest, AnOlderFileHoldsOnlyTheNewTextOnceClosed) {
  // 600 bytes is longer than both the new text and the buffer, so any old tail left behind would
  // show.
  writeBytes("velm.cfg", std::string(600, 'o'));
  TextOutputFile file = openTextOutput("VELM.CFG");
  file.writeNumberLine(500);
  EXPECT_EQ(readBytes("velm.cfg").size(), 600u);  // nothing passed to the file yet
  file.close();
  EXPECT_EQ(readBytes("velm.cfg"), " 500 \r\n");
  // Opening by the upper-case name must reuse the existing lower-case file. On a file system that
  // ignores case both names exist, and the check still passes.
  EXPECT_FALSE(exists("VELM.CFG") && !exists("velm.cfg"));

  writeBytes("velm.cfg", "old");
  // Closing without a single write still empties the older file.
  openTextOutput("VELM.CFG").close();
  EXPECT_EQ(readBytes("velm.cfg"), "");
}

TEST_F(TextOutputFileTest, TheBufferReachesTheFileWhenFull) {
  TextOutputFile file = openTextOutput("VELM.CFG");
  std::string expected;
  for (int line = 0; line < 57; ++line) {  // 57 lines of 9 bytes pass 512
    file.writeNumberLine(10000);
    expected += " 10000 \r\n";
  }
  // 57 * 9 = 513, so the first 512 bytes are in the file and the last line feed waits in the
  // buffer until close. A line may be split between two writes.
  EXPECT_EQ(readBytes("VELM.CFG"), expected.substr(0, kTextOutputBufferSize));
  file.close();
  EXPECT_EQ(readBytes("VELM.CFG"), expected);
}

TEST_F(TextOutputFileTest, OpeningFails) {
  writeBytes("READONLY.CFG", "keep");
  makeReadOnly("READONLY.CFG");
  EXPECT_EQ(errorOf([] { openTextOutput("READONLY.CFG"); }), kPathFileAccessError);
  // The refused open must leave the contents as they were.
  EXPECT_EQ(readBytes("READONLY.CFG"), "keep");
  EXPECT_EQ(errorOf([] { openTextOutput("nofolder/VELM.CFG"); }), kPathNotFound);
  EXPECT_EQ(errorOf([] { openTextOutput(""); }), kBadFileName);
  failNextSystemCall(SystemCall::kOpen, EMFILE);
  EXPECT_EQ(errorOf([] { openTextOutput("VELM.CFG"); }), kTooManyFiles);

  // Kept open for the next check: the same name in other letter case counts as the same open file.
  // A file opened as a logbook blocks text output in the same way.
  TextOutputFile first = openTextOutput("VELM.CFG");
  EXPECT_EQ(errorOf([] { openTextOutput("velm.cfg"); }), kFileAlreadyOpen);
  LogbookFile logbook = openLogbookFile("LOGBOOK.DAT");
  EXPECT_EQ(errorOf([] { openTextOutput("LOGBOOK.DAT"); }), kFileAlreadyOpen);
}

// One line is only 9 bytes and stays in the buffer, so the write, truncate, sync and close calls
// all happen inside close(), where the injected fault meets them.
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
      {"truncate refused", SystemCall::kTruncate, EPERM, kPathFileAccessError},
      {"sync fault", SystemCall::kSync, EIO, kDeviceIoError},
      {"close refused", SystemCall::kClose, EBADF, kPathFileAccessError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TextOutputFile file = openTextOutput("VELM.CFG");
    file.writeNumberLine(10000);
    failNextSystemCall(c.failing, c.errnoValue);
    EXPECT_EQ(errorOf([&] { file.close(); }), c.expected);
    EXPECT_FALSE(file.isOpen());  // released before the report
    // The file must be given up even when close() fails, or the next case's open of the same name
    // would report it as already open.
    EXPECT_FALSE(anyOpenFile());
    // Keeps a fault that was not used up from reaching the next case.
    clearSystemFaults();
  }
}

TEST_F(TextOutputFileTest, DiskFullWhenTheFullBufferIsPassedClosesTheFile) {
  TextOutputFile file = openTextOutput("VELM.CFG");
  for (int line = 0; line < 56; ++line) file.writeNumberLine(10000);  // 504 bytes
  failNextSystemCall(SystemCall::kWrite, ENOSPC);
  // The 57th line takes the total from 504 to 513 bytes, past the 512 the buffer holds, so this
  // call makes the first write and meets the fault.
  EXPECT_EQ(errorOf([&] { file.writeNumberLine(10000); }), kDiskFull);
  EXPECT_FALSE(anyOpenFile());
  // The buffered lines are dropped with the failure; closing does not try to write them again.
  EXPECT_EQ(readBytes("VELM.CFG"), "");
}

}  // namespace
}  // namespace lbc
