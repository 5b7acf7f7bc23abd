// The folder's transaction in this process: the names it follows and the
// ones it never writes through, the hold that keeps a second run out, and
// the replacement that never takes a logbook changed since it was read.
#include "datafiles/logbook_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/open_files.h"
#include "support/temp_folder_test.h"

namespace lbc {
namespace {

namespace fs = std::filesystem;
using testing::errorOf;
using testing::TempFolderTest;

using LogbookFolderTest = TempFolderTest;

std::string records(char code, int count) {
  std::string bytes;
  for (int i = 0; i < count; ++i) {
    std::string record(kRecordLength, static_cast<char>('a' + i % 26));
    record[0] = code;
    bytes += record;
  }
  return bytes;
}

// The conversion's file work, in its order, with `meddle` run at the stage
// it names; the error number it stops with (0: it ran through).
enum class Stage { kAfterWatch, kAtKeyWait };
int convert(const std::function<void()>& meddle = {}, Stage stage = Stage::kAtKeyWait) {
  return errorOf([&] {
    LogbookFolder folder;
    folder.adoptLoneScratchFile();
    folder.watchLogbook();
    if (meddle && stage == Stage::kAfterWatch) meddle();
    LogbookFile oldLogbook = folder.openOldLogbook();
    LogbookFile scratch = folder.createScratchFile(oldLogbook);
    scratch.writeEmptySlots(1, 3);
    folder.closeScratchForReopening(scratch);
    TextOutputFile capacity = folder.openCapacityFile();
    capacity.writeNumberLine(3);
    capacity.close();
    scratch = folder.reopenScratchFile();
    oldLogbook.copyLiveRecords(scratch, 'F', LiveRecordCopy{});
    closeAllFiles();
    if (meddle && stage == Stage::kAtKeyWait) meddle();
    folder.replaceLogbook(oldLogbook, scratch);
  });
}

TEST_F(LogbookFolderTest, AConversionReplacesTheLogbookThenTheCapacityFile) {
  writeBytes("LOGBOOK.DAT", records(' ', 2));
  writeBytes("VELM.CFG", " 9 \r\n");
  ASSERT_EQ(convert(), 0);
  const std::string logbook = readBytes("LOGBOOK.DAT");
  ASSERT_EQ(logbook.size(), 3u * kRecordLength);
  EXPECT_EQ(logbook.substr(0, 2 * kRecordLength), records('F', 2));
  EXPECT_EQ(logbook[2 * kRecordLength], 'E');
  EXPECT_EQ(readBytes("VELM.CFG"), " 3 \r\n");
  EXPECT_FALSE(exists("temp.DAT"));
  EXPECT_FALSE(exists("VELM.NEW"));
}

// The new logbook's entry reaches the disk before it takes the old one's
// place: a folder sync that fails stops the run with the old logbook still
// there, and one that fails after the replacement stops it before the
// capacity file takes its place.
TEST_F(LogbookFolderTest, TheFolderIsSyncedBeforeEachRename) {
  const std::string old = records(' ', 2);
  struct Case {
    int syncsThrough;  // folder syncs let through before the one that fails
    bool logbookReplaced;
    bool capacityFileReplaced;
  };
  for (const Case& c : {Case{0, false, false}, Case{1, true, false}, Case{2, true, true}}) {
    SCOPED_TRACE(c.syncsThrough);
    writeBytes("LOGBOOK.DAT", old);
    writeBytes("VELM.CFG", " 9 \r\n");
    EXPECT_EQ(convert([&] { failNextSystemCall(SystemCall::kSync, EIO, 1, c.syncsThrough); }),
              kDeviceIoError);
    EXPECT_EQ(readBytes("LOGBOOK.DAT") != old, c.logbookReplaced);
    EXPECT_EQ(readBytes("VELM.CFG") != " 9 \r\n", c.capacityFileReplaced);
    for (const auto& entry : fs::directory_iterator(".")) fs::remove(entry.path());
  }
}

// The pre-filled scratch file is synced once, when the scan's opening of it
// is closed, whether or not the scan wrote: the folder holds that it is owed.
TEST_F(LogbookFolderTest, TheScratchFileIsSyncedOnceWhenTheScanIsDone) {
  writeBytes("LOGBOOK.DAT", "");
  LogbookFolder folder;
  folder.watchLogbook();
  LogbookFile oldLogbook = folder.openOldLogbook();
  LogbookFile scratch = folder.createScratchFile(oldLogbook);
  scratch.writeEmptySlots(1, 3);
  failNextSystemCall(SystemCall::kSync, EIO);
  folder.closeScratchForReopening(scratch);
  clearSystemFaults();
  scratch = folder.reopenScratchFile();
  failNextSystemCall(SystemCall::kSync, EIO);
  EXPECT_EQ(errorOf([&] { scratch.close(); }), kDeviceIoError);
  clearSystemFaults();
  oldLogbook.close();
}

// A logbook that changed beside the program since it was read is kept as it
// is now, with the complete new one under the scratch name and the old
// capacity file: "Permission denied". Gone or not found is "File not found".
TEST_F(LogbookFolderTest, ALogbookChangedSinceItWasReadIsNeverReplaced) {
  const std::string old = records(' ', 2);
  struct Case {
    const char* what;
    Stage stage;
    std::function<void()> meddle;
    int expected;
  };
  const std::vector<Case> cases = {
      {"a flight added after the count", Stage::kAfterWatch,
       [&] { writeBytes("LOGBOOK.DAT", old + records(' ', 1)); }, kPermissionDenied},
      {"a flight added at the key wait", Stage::kAtKeyWait,
       [&] { writeBytes("LOGBOOK.DAT", old + records(' ', 1)); }, kPermissionDenied},
      {"a remark edited in place at the key wait", Stage::kAtKeyWait,
       [&] {
         std::string edited = old;
         edited[150] = '!';
         writeBytes("LOGBOOK.DAT", edited);
       },
       kPermissionDenied},
      {"saved as a new file at the key wait", Stage::kAtKeyWait,
       [&] {
         writeBytes("saved.tmp", old);
         fs::rename("saved.tmp", "LOGBOOK.DAT");
       },
       kPermissionDenied},
      {"the new logbook replaced at the key wait", Stage::kAtKeyWait,
       [&] {
         fs::rename("temp.DAT", "aside.bin");
         writeBytes("TEMP.DAT", records('F', 3));
       },
       kPermissionDenied},
      {"the new logbook written to at the key wait", Stage::kAtKeyWait,
       [&] { writeBytes("temp.DAT", records('F', 3)); }, kPermissionDenied},
      {"the logbook gone at the key wait", Stage::kAtKeyWait,
       [&] { fs::rename("LOGBOOK.DAT", "aside.bin"); }, kFileNotFound},
      {"the new logbook gone at the key wait", Stage::kAtKeyWait,
       [&] { fs::rename("temp.DAT", "aside.bin"); }, kFileNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeBytes("LOGBOOK.DAT", old);
    writeBytes("VELM.CFG", " 9 \r\n");
    std::string logbookAtTheStop;
    EXPECT_EQ(convert(
                  [&] {
                    c.meddle();
                    logbookAtTheStop = exists("LOGBOOK.DAT") ? readBytes("LOGBOOK.DAT") : "";
                  },
                  c.stage),
              c.expected);
    EXPECT_EQ(exists("LOGBOOK.DAT") ? readBytes("LOGBOOK.DAT") : "", logbookAtTheStop);
    EXPECT_EQ(readBytes("VELM.CFG"), " 9 \r\n");
    if (c.stage == Stage::kAfterWatch) {
      EXPECT_FALSE(exists("temp.DAT"));
    }
    for (const auto& entry : fs::directory_iterator(".")) fs::remove(entry.path());
  }
}

// A link under the logbook's name is converted where it leads: the scratch
// file is made beside the file it leads to and the new logbook takes that
// file's place, so the link stays a link. A link that leads nowhere creates
// nothing anywhere.
TEST_F(LogbookFolderTest, ALinkedLogbookIsConvertedWhereItLives) {
  fs::create_directory("stick");
  const std::string old = records(' ', 2);
  writeBytes("stick/logbook.dat", old);
  fs::create_symlink(fs::absolute("stick/logbook.dat"), "LOGBOOK.DAT");
  ASSERT_EQ(convert(), 0);
  EXPECT_TRUE(fs::is_symlink("LOGBOOK.DAT"));
  EXPECT_EQ(readBytes("stick/logbook.dat").substr(0, 2 * kRecordLength), records('F', 2));
  EXPECT_FALSE(exists("stick/temp.DAT"));
  EXPECT_FALSE(exists("temp.DAT"));
  EXPECT_EQ(readBytes("VELM.CFG"), " 3 \r\n");

  fs::remove_all("stick");
  fs::remove("VELM.CFG");
  EXPECT_EQ(convert(), kFileNotFound);
  EXPECT_FALSE(exists("stick"));
  std::vector<fs::path> left;
  for (const auto& entry : fs::directory_iterator(".")) left.push_back(entry.path().filename());
  EXPECT_EQ(left, std::vector<fs::path>{"LOGBOOK.DAT"});
}

// Old entries under the scratch name go as they are, never emptied: a link
// leaves the file it leads to, a second name the file it names.
TEST_F(LogbookFolderTest, ALeftoverScratchEntryIsRemovedNeverWrittenThrough) {
  struct Case {
    const char* what;
    bool symbolic;
    const char* target;
  };
  for (const Case& c : {Case{"a link out of the folder", true, "outside/thesis.txt"},
                        Case{"a second name in a snapshot", false, "outside/temp.DAT"},
                        Case{"a link to the logbook", true, "LOGBOOK.DAT"},
                        Case{"a second name of the logbook", false, "LOGBOOK.DAT"}}) {
    SCOPED_TRACE(c.what);
    fs::create_directory("outside");
    const std::string old = records(' ', 2);
    writeBytes("LOGBOOK.DAT", old);
    if (std::string_view(c.target) != "LOGBOOK.DAT") writeBytes(c.target, "keep me");
    if (c.symbolic) {
      fs::create_symlink(fs::absolute(c.target), "TEMP.DAT");
    } else {
      fs::create_hard_link(c.target, "TEMP.DAT");
    }
    ASSERT_EQ(convert(), 0);
    if (std::string_view(c.target) != "LOGBOOK.DAT") {
      EXPECT_EQ(readBytes(c.target), "keep me");
    }
    EXPECT_FALSE(fs::is_symlink("LOGBOOK.DAT"));
    EXPECT_EQ(readBytes("LOGBOOK.DAT").substr(0, 2 * kRecordLength), records('F', 2));
    fs::remove_all("outside");
    for (const auto& entry : fs::directory_iterator(".")) fs::remove(entry.path());
  }
}

// One run at a time in a folder, also when the logbook is reached through a
// link from another folder; the hold goes with the run.
TEST_F(LogbookFolderTest, ASecondRunInTheFolderStopsAtOnce) {
  writeBytes("LOGBOOK.DAT", records(' ', 1));
  {
    const LogbookFolder first;
    EXPECT_EQ(errorOf([] { LogbookFolder second; }), kPermissionDenied);
    EXPECT_EQ(convert(), kPermissionDenied);
    EXPECT_EQ(readBytes("LOGBOOK.DAT"), records(' ', 1));
  }
  EXPECT_EQ(errorOf([] { LogbookFolder again; }), 0);

  fs::create_directory("other");
  fs::create_symlink(fs::absolute("LOGBOOK.DAT"), "other/LOGBOOK.DAT");
  const fs::path here = fs::current_path();
  {
    fs::current_path("other");
    const LogbookFolder throughTheLink;
    fs::current_path(here);
    EXPECT_EQ(errorOf([] { LogbookFolder second; }), kPermissionDenied);
  }
  EXPECT_EQ(errorOf([] { LogbookFolder again; }), 0);
}

// Names that no data file may have stop the run before anything changes.
TEST_F(LogbookFolderTest, SpecialEntriesUnderAnyNameStopBeforeAnythingChanges) {
  for (const char* name : {"LOGBOOK.DAT", "temp.dat", "VELM.CFG", "velm.new"}) {
    SCOPED_TRACE(name);
    fs::create_directory(name);
    EXPECT_EQ(errorOf([] { LogbookFolder folder; }), kPathFileAccessError);
    fs::remove(name);
  }
  ASSERT_EQ(::mkfifo("TEMP.DAT", 0600), 0);
  EXPECT_EQ(errorOf([] { LogbookFolder folder; }), kPathFileAccessError);
}

}  // namespace
}  // namespace lbc
