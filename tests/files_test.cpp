// The file-system layer: names found without regard to case, errno turned
// into each call's failure, the open-file list, and a few faults of a real
// file system (a folder in the file's place, a read-only file, a size limit).
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/open_files.h"
#include "datafiles/label_file.h"
#include "datafiles/logbook_file.h"
#include "datafiles/open_data_file.h"
#include "datafiles/text_output_file.h"
#include "support/logbook_records.h"
#include "support/temp_folder_test.h"

namespace lbc {
namespace {

using testing::errorOf;
using testing::TempFolderTest;

using FilesTest = TempFolderTest;

// Entries are written to a real folder, then looked up under another spelling. One match gives the
// entry's own spelling, no match gives the asked name back unchanged, and two matches are refused.
// The cases with two spellings of one name need a file system that tells case apart, since
// elsewhere the second write would land in the first file.
TEST_F(FilesTest, NamesAreFoundWithoutRegardToCase) {
  struct Case {
    std::vector<std::string> entries;
    std::string asked;
    // Empty doubles as the mark for a refusal, which is possible because no case here expects an
    // empty name as its answer.
    std::string resolved;  // empty: several entries match, none is taken
  };
  const std::vector<Case> cases = {
      {{"temp.DAT"}, "TEMP.DAT", "temp.DAT"},
      {{"logbook.dat"}, "LOGBOOK.DAT", "logbook.dat"},
      {{"LOGBOOK.DAT", "logbook.dat"}, "logbook.dat", ""},  // not even the exact one
      {{"Custom.Log", "CUSTOM.log"}, "custom.log", ""},
      {{"TEMP.DAT", "temp.DAT"}, "VELM.CFG", "VELM.CFG"},  // others may be ambiguous
      {{"other.dat"}, "TEMP.DAT", "TEMP.DAT"},             // a new file as given
      {{"sub/Pilot.bld"}, "sub/PILOT.BLD", "sub/Pilot.bld"},
      {{}, "nofolder/A.DAT", "nofolder/A.DAT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    // Repeated on each pass without harm: create_directory reports an existing folder by its
    // return value and does not throw. The folder outlives the cases, while the files in it are
    // removed.
    std::filesystem::create_directory("sub");
    for (const std::string& entry : c.entries) writeBytes(entry, "x");
    // An ambiguous name stops both calls with the same error. If fileExists answered true or false
    // here, a caller would go on without knowing which of the two entries was meant.
    if (c.resolved.empty()) {
      EXPECT_EQ(errorOf([&] { resolveFileName(c.asked); }), kFileAlreadyExists);
      EXPECT_EQ(errorOf([&] { fileExists(c.asked); }), kFileAlreadyExists);
    } else {
      EXPECT_EQ(resolveFileName(c.asked), c.resolved);
    }
    // The next case must see its own entries alone. A "temp.DAT" left from the first case, for
    // example, would make the later pair "TEMP.DAT" and "temp.DAT" three files to clean up and
    // would blur which case failed.
    for (const std::string& entry : c.entries) std::filesystem::remove(entry);
  }
}

// A lookup that fails is never taken for a missing file: it stops with its
// reason, and one cut short by a signal is made again.
TEST_F(FilesTest, AFailingLookupIsAFailureNeverNotFound) {
  // Stored in upper case while the lookups below ask for "temp.dat", so an exact match cannot
  // answer them and the folder has to be listed.
  writeBytes("TEMP.DAT", "x");
  struct Case {
    const char* name;
    SystemCall failing;
    int errnoValue;
    // 0 means that the lookup ends without a failure, as the two EINTR rows do after the call is
    // made again.
    int expected;
  };
  const Case cases[] = {
      {"stat EIO", SystemCall::kStat, EIO, kDeviceIoError},
      {"stat EACCES", SystemCall::kStat, EACCES, kPathFileAccessError},
      {"stat ENOMEM", SystemCall::kStat, ENOMEM, kOutOfMemory},
      {"listing EIO", SystemCall::kList, EIO, kDeviceIoError},
      {"listing EACCES", SystemCall::kList, EACCES, kPathFileAccessError},
      {"stat EINTR", SystemCall::kStat, EINTR, 0},
      {"listing EINTR", SystemCall::kList, EINTR, 0},
  };
  // The order matters: the loop below leaves out index 2 by its number when the failing call is a
  // stat. A lookup added before resolveFileName would shift that index.
  const std::function<void()> lookups[] = {
      [] { EXPECT_TRUE(fileExists("temp.dat")); },
      [] {
        FileIdentity identity;
        EXPECT_TRUE(identifyFile("temp.dat", identity));
      },
      [] { EXPECT_EQ(resolveFileName("temp.dat"), "TEMP.DAT"); },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (std::size_t lookup = 0; lookup < std::size(lookups); ++lookup) {
      if (c.failing == SystemCall::kStat && lookup == 2) continue;  // a listing only
      SCOPED_TRACE(lookup);
      // Twice for a listing: a cut opening is retried, then a cut reading.
      failNextSystemCall(c.failing, c.errnoValue, c.failing == SystemCall::kList ? 2 : 1);
      EXPECT_EQ(errorOf(lookups[lookup]), c.expected);
      // A listing is armed with two failures, but an EIO stops the lookup at the first one. The
      // one left over would otherwise strike the next lookup and be blamed on it.
      clearSystemFaults();
    }
  }
  EXPECT_EQ(readBytes("TEMP.DAT"), "x");
}

// A folder of the asked name counts as no file, so the answer is false and not a failure. An empty
// name is also just false here, whereas openFile refuses it with kBadFileName.
TEST_F(FilesTest, FileExistsFollowsCaseRuleAndPassesOverFolders) {
  writeBytes("temp.DAT", "");
  std::filesystem::create_directory("LOGBOOK.DAT");
  EXPECT_TRUE(fileExists("TEMP.DAT"));
  EXPECT_TRUE(fileExists("temp.dat"));
  EXPECT_FALSE(fileExists("LOGBOOK.DAT"));
  EXPECT_FALSE(fileExists("VELM.CFG"));
  EXPECT_FALSE(fileExists(""));
}

// One table from errno to the program's failure, driven through the fault
// seam: the named call fails with the errno instead of reaching the system.
TEST_F(FilesTest, EachRefusalOfTheSystemGivesItsFailure) {
  // 400 bytes leave room for the read at offset 190 of 190 bytes, which ends at 380, so a read
  // made again after EINTR can be a full one.
  writeBytes("DATA.BIN", std::string(400, 'x'));
  // The mode is captured by value because the returned closure runs long after openIn has
  // returned. The action in onOpenFile is copied for the same reason.
  const auto openIn = [](OpenMode mode) { return [mode] { openFile("DATA.BIN", mode); }; };
  // The fault is armed before this closure runs, so the opening happens under it too. It gets
  // through because the fault names another kind of call, such as kRead, and then strikes inside
  // the action.
  const auto onOpenFile = [](std::function<void(SystemFile&)> action) {
    return [action] {
      SystemFile file = openFile("DATA.BIN", OpenMode::kUpdate);
      action(file);
    };
  };
  std::array<std::uint8_t, 190> record{};
  const auto readAt = onOpenFile([&](SystemFile& file) { file.readAt(190, record); });
  const auto writeAt = onOpenFile([&](SystemFile& file) { file.writeAt(0, record); });
  const auto readNext = onOpenFile([&](SystemFile& file) { file.readNext(record); });
  const auto sync = onOpenFile([](SystemFile& file) { file.sync(); });
  const auto close = onOpenFile([](SystemFile& file) { file.close(); });
  // The name is asked for in lower case although the entry is "DATA.BIN", so the delete, the
  // rename and the replacement go through the case rule before they reach the failing call.
  const auto remove = [] { removeFile("data.bin"); };
  const auto rename = [] { renameExistingFile("data.bin", "NEW.BIN"); };
  // The target is written afresh on each run, so there is an old file to replace in every replace
  // row, and its bytes can be compared at the end.
  const auto replace = [] {
    writeBytes("TARGET.BIN", "target");
    replaceFile("data.bin", "target.bin");
  };
  const auto syncFolder = [] { syncCurrentFolder(); };
  // Creating removes an old file of the name first, so these create a new one.
  const auto create = [] { openFile("FRESH.BIN", OpenMode::kCreateEmpty); };
  // An old file has to be there, since these rows fail the unlink that clears it away. With no old
  // file there would be nothing to unlink and the fault would stay unused.
  const auto recreate = [] {
    writeBytes("OLD.BIN", "old");
    openFile("old.bin", OpenMode::kCreateEmpty);
  };

  struct Case {
    const char* what;
    std::function<void()> call;
    SystemCall failing;
    int errnoValue;
    // How many calls in a row fail. An update refused with EACCES is tried three ways, so the row
    // needs 3: with 2 the read-only try would succeed and the result would be 0 instead of
    // kPathFileAccessError. Rows with 1 show that the errno ends the opening at the first try,
    // because a further try would get through.
    int times;
    // 0 stands for success: the EINTR rows, where the transfer is made again, and the folder sync
    // that meets EINVAL, which is passed over.
    int expected;
  };
  const std::vector<Case> cases = {
      // Opening for records: read-write, then write-only, then read-only.
      {"update ENOENT", openIn(OpenMode::kUpdate), SystemCall::kOpen, ENOENT, 1,
       kPathFileAccessError},
      {"update EACCES", openIn(OpenMode::kUpdate), SystemCall::kOpen, EACCES, 3,
       kPathFileAccessError},
      {"update EPERM", openIn(OpenMode::kUpdate), SystemCall::kOpen, EPERM, 3,
       kPathFileAccessError},
      {"update EISDIR", openIn(OpenMode::kUpdate), SystemCall::kOpen, EISDIR, 1,
       kPathFileAccessError},
      {"update EROFS", openIn(OpenMode::kUpdate), SystemCall::kOpen, EROFS, 3, kPermissionDenied},
      {"update ETXTBSY", openIn(OpenMode::kUpdate), SystemCall::kOpen, ETXTBSY, 3,
       kPermissionDenied},
      {"update EAGAIN", openIn(OpenMode::kUpdate), SystemCall::kOpen, EAGAIN, 1, kPermissionDenied},
      {"update EWOULDBLOCK", openIn(OpenMode::kUpdate), SystemCall::kOpen, EWOULDBLOCK, 1,
       kPermissionDenied},
      {"update EBUSY", openIn(OpenMode::kUpdate), SystemCall::kOpen, EBUSY, 1, kPermissionDenied},
      {"update EMFILE", openIn(OpenMode::kUpdate), SystemCall::kOpen, EMFILE, 1, kTooManyFiles},
      {"update ENFILE", openIn(OpenMode::kUpdate), SystemCall::kOpen, ENFILE, 1, kTooManyFiles},
      {"update ENOSPC", openIn(OpenMode::kUpdate), SystemCall::kOpen, ENOSPC, 1, kTooManyFiles},
      {"update ENAMETOOLONG", openIn(OpenMode::kUpdate), SystemCall::kOpen, ENAMETOOLONG, 1,
       kBadFileName},
      {"update EINVAL", openIn(OpenMode::kUpdate), SystemCall::kOpen, EINVAL, 1, kBadFileName},
      {"update EIO", openIn(OpenMode::kUpdate), SystemCall::kOpen, EIO, 1, kDeviceIoError},
      {"update ENXIO", openIn(OpenMode::kUpdate), SystemCall::kOpen, ENXIO, 1, kDeviceUnavailable},
      {"update ENODEV", openIn(OpenMode::kUpdate), SystemCall::kOpen, ENODEV, 1,
       kDeviceUnavailable},
      {"update ENOMEM", openIn(OpenMode::kUpdate), SystemCall::kOpen, ENOMEM, 1, kOutOfMemory},
      {"create EACCES", create, SystemCall::kOpen, EACCES, 2, kPathFileAccessError},
      {"create EDQUOT", create, SystemCall::kOpen, EDQUOT, 1, kTooManyFiles},
      {"create EEXIST", create, SystemCall::kOpen, EEXIST, 1, kPathFileAccessError},
      {"create, old entry kept EPERM", recreate, SystemCall::kUnlink, EPERM, 1,
       kPathFileAccessError},
      {"create, old entry kept EIO", recreate, SystemCall::kUnlink, EIO, 1, kDeviceIoError},
      // Opening to read: whatever no other row covers is "File not found".
      {"read ENOENT", openIn(OpenMode::kReadExisting), SystemCall::kOpen, ENOENT, 1, kFileNotFound},
      {"read EACCES", openIn(OpenMode::kReadExisting), SystemCall::kOpen, EACCES, 1,
       kPathFileAccessError},
      {"read EMFILE", openIn(OpenMode::kReadExisting), SystemCall::kOpen, EMFILE, 1, kFileNotFound},
      {"read ENFILE", openIn(OpenMode::kReadExisting), SystemCall::kOpen, ENFILE, 1, kFileNotFound},
      {"read ELOOP", openIn(OpenMode::kReadExisting), SystemCall::kOpen, ELOOP, 1, kFileNotFound},
      {"read EAGAIN", openIn(OpenMode::kReadExisting), SystemCall::kOpen, EAGAIN, 1,
       kPermissionDenied},
      {"read ENAMETOOLONG", openIn(OpenMode::kReadExisting), SystemCall::kOpen, ENAMETOOLONG, 1,
       kBadFileName},
      {"read EIO", openIn(OpenMode::kReadExisting), SystemCall::kOpen, EIO, 1, kDeviceIoError},
      // Opening to write text.
      {"write ENOENT", openIn(OpenMode::kWriteReplace), SystemCall::kOpen, ENOENT, 1,
       kPathFileAccessError},
      {"write EACCES", openIn(OpenMode::kWriteReplace), SystemCall::kOpen, EACCES, 1,
       kPathFileAccessError},
      {"write EMFILE", openIn(OpenMode::kWriteReplace), SystemCall::kOpen, EMFILE, 1,
       kTooManyFiles},
      {"write EROFS", openIn(OpenMode::kWriteReplace), SystemCall::kOpen, EROFS, 1,
       kPermissionDenied},
      // Transfers.
      {"pread EIO", readAt, SystemCall::kRead, EIO, 1, kDeviceIoError},
      {"pread EBADF", readAt, SystemCall::kRead, EBADF, 1, kPathFileAccessError},
      {"pread EAGAIN", readAt, SystemCall::kRead, EAGAIN, 1, kPermissionDenied},
      {"pread EINVAL", readAt, SystemCall::kRead, EINVAL, 1, kBadRecordNumber},
      {"pread ESPIPE", readAt, SystemCall::kRead, ESPIPE, 1, kBadRecordNumber},
      {"pread EINTR", readAt, SystemCall::kRead, EINTR, 1, 0},
      {"pwrite EIO", writeAt, SystemCall::kWrite, EIO, 1, kDeviceIoError},
      {"pwrite EBADF", writeAt, SystemCall::kWrite, EBADF, 1, kPathFileAccessError},
      {"pwrite EBUSY", writeAt, SystemCall::kWrite, EBUSY, 1, kPermissionDenied},
      {"pwrite EINTR", writeAt, SystemCall::kWrite, EINTR, 1, 0},
      {"read EINVAL", readNext, SystemCall::kRead, EINVAL, 1, kPathFileAccessError},
      {"read EIO", readNext, SystemCall::kRead, EIO, 1, kDeviceIoError},
      {"fsync EIO", sync, SystemCall::kSync, EIO, 1, kDeviceIoError},
      {"fsync ENOSPC", sync, SystemCall::kSync, ENOSPC, 1, kDiskFull},
      {"fsync EDQUOT", sync, SystemCall::kSync, EDQUOT, 1, kDiskFull},
      {"close EIO", close, SystemCall::kClose, EIO, 1, kDeviceIoError},
      {"close EBADF", close, SystemCall::kClose, EBADF, 1, kPathFileAccessError},
      // Deleting and renaming.
      {"unlink EACCES", remove, SystemCall::kUnlink, EACCES, 1, kPathFileAccessError},
      {"unlink EPERM", remove, SystemCall::kUnlink, EPERM, 1, kPathFileAccessError},
      {"unlink ENOENT", remove, SystemCall::kUnlink, ENOENT, 1, kFileNotFound},
      {"unlink EBUSY", remove, SystemCall::kUnlink, EBUSY, 1, kPermissionDenied},
      {"unlink EROFS", remove, SystemCall::kUnlink, EROFS, 1, kPermissionDenied},
      {"unlink ENAMETOOLONG", remove, SystemCall::kUnlink, ENAMETOOLONG, 1, kBadFileName},
      {"unlink EIO", remove, SystemCall::kUnlink, EIO, 1, kDeviceIoError},
      {"rename EXDEV", rename, SystemCall::kRename, EXDEV, 1, kRenameAcrossDisks},
      {"rename EACCES", rename, SystemCall::kRename, EACCES, 1, kFileAlreadyExists},
      {"rename EPERM", rename, SystemCall::kRename, EPERM, 1, kFileAlreadyExists},
      {"rename EEXIST", rename, SystemCall::kRename, EEXIST, 1, kFileAlreadyExists},
      {"rename ENAMETOOLONG", rename, SystemCall::kRename, ENAMETOOLONG, 1, kBadFileName},
      {"rename ENOSPC", rename, SystemCall::kRename, ENOSPC, 1, kIllegalFunctionCall},
      {"rename EMLINK", rename, SystemCall::kRename, EMLINK, 1, kIllegalFunctionCall},
      {"rename EROFS", rename, SystemCall::kRename, EROFS, 1, kPermissionDenied},
      {"rename EIO", rename, SystemCall::kRename, EIO, 1, kDeviceIoError},
      // A replacement stands for a delete and a rename: what the delete
      // would meet is reported as the delete reports it.
      {"replace EACCES", replace, SystemCall::kRename, EACCES, 1, kPathFileAccessError},
      {"replace EPERM", replace, SystemCall::kRename, EPERM, 1, kPathFileAccessError},
      {"replace EBUSY", replace, SystemCall::kRename, EBUSY, 1, kPermissionDenied},
      {"replace EROFS", replace, SystemCall::kRename, EROFS, 1, kPermissionDenied},
      {"replace ENOENT", replace, SystemCall::kRename, ENOENT, 1, kFileNotFound},
      {"replace EXDEV", replace, SystemCall::kRename, EXDEV, 1, kRenameAcrossDisks},
      {"replace ENOSPC", replace, SystemCall::kRename, ENOSPC, 1, kIllegalFunctionCall},
      {"replace EIO", replace, SystemCall::kRename, EIO, 1, kDeviceIoError},
      {"folder fsync EIO", syncFolder, SystemCall::kSync, EIO, 1, kDeviceIoError},
      {"folder fsync EINVAL", syncFolder, SystemCall::kSync, EINVAL, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    failNextSystemCall(c.failing, c.errnoValue, c.times);
    EXPECT_EQ(errorOf(c.call), c.expected);
    // Keeps an unused failure from reaching the next row, whose own file writes and lookups must
    // work normally before its fault strikes.
    clearSystemFaults();
  }
  EXPECT_TRUE(exists("DATA.BIN"));  // every delete, rename and replacement above was refused
  EXPECT_EQ(readBytes("TARGET.BIN"), "target");
  // The size is what matters here. The pwrite row with EINTR does reach the file on its second
  // try, but its 190 bytes at offset 0 fall inside the 400, and the refused kWriteReplace openings
  // must not have emptied it.
  EXPECT_EQ(readBytes("DATA.BIN").size(), 400u);
}

// Lack of room is told by the count of bytes written, 0 here, and the caller decides what to make
// of it. This differs from EIO or EBADF on a write, which stop with an error.
TEST_F(FilesTest, ShortWritesForWantOfRoomAreCountedNotRaised) {
  SystemFile file = openFile("DATA.BIN", OpenMode::kCreateEmpty);
  const std::array<std::uint8_t, 10> bytes{};
  for (const int err : {ENOSPC, EDQUOT, EFBIG}) {
    // One failure is armed for each write, so it has to be armed again before writeNext. If it
    // were spent on both calls at once, the second would write 10 bytes.
    failNextSystemCall(SystemCall::kWrite, err);
    EXPECT_EQ(file.writeAt(0, bytes), 0u);
    failNextSystemCall(SystemCall::kWrite, err);
    EXPECT_EQ(file.writeNext(bytes), 0u);
  }
  // The same file still takes a full write after six refused ones, so a short count does not spoil
  // the open file. It also shows that no armed failure is left.
  EXPECT_EQ(file.writeAt(0, bytes), 10u);
}

TEST_F(FilesTest, AMissingFolderIsPathNotFoundWhereTheCallTellsItApart) {
  // A plain file that serves below as the folder part of "OLD.BIN/A.DAT". A path through something
  // that is not a folder is reported like a path through a missing one.
  writeBytes("OLD.BIN", "x");
  EXPECT_EQ(errorOf([] { openFile("nofolder/A.DAT", OpenMode::kUpdate); }), kPathNotFound);
  EXPECT_EQ(errorOf([] { openFile("nofolder/A.DAT", OpenMode::kCreateEmpty); }), kPathNotFound);
  EXPECT_EQ(errorOf([] { openFile("nofolder/A.DAT", OpenMode::kReadExisting); }), kPathNotFound);
  EXPECT_EQ(errorOf([] { openFile("nofolder/A.DAT", OpenMode::kWriteReplace); }), kPathNotFound);
  EXPECT_EQ(errorOf([] { openFile("OLD.BIN/A.DAT", OpenMode::kReadExisting); }), kPathNotFound);
  EXPECT_EQ(errorOf([] { openFile("A.DAT", OpenMode::kReadExisting); }), kFileNotFound);
  EXPECT_EQ(errorOf([] { renameExistingFile("nofolder/A.DAT", "B.DAT"); }), kPathNotFound);
  // The source exists here, so the missing folder of the new name alone causes the failure. In the
  // next case both names lie in an existing folder and the source is what is missing.
  EXPECT_EQ(errorOf([] { renameExistingFile("OLD.BIN", "nofolder/B.DAT"); }), kPathNotFound);
  EXPECT_EQ(errorOf([] { renameExistingFile("A.DAT", "B.DAT"); }), kFileNotFound);
  // Deleting does not tell the two apart: a missing folder is reported as a missing file, unlike
  // the openings and renames above.
  EXPECT_EQ(errorOf([] { removeFile("nofolder/A.DAT"); }), kFileNotFound);
  // 300 characters are more than the 255 bytes that Linux file systems commonly allow for one
  // name.
  EXPECT_EQ(errorOf([] { openFile(std::string(300, 'A'), OpenMode::kUpdate); }), kBadFileName);
  EXPECT_EQ(errorOf([] { openFile("", OpenMode::kUpdate); }), kBadFileName);
  // The length 3 keeps the zero byte inside the string. Passed on as a C string the name would end
  // there, and the call would act on a file called "A", so the name must be refused before that.
  EXPECT_EQ(errorOf([] { openFile(std::string("A\0B", 3), OpenMode::kUpdate); }), kBadFileName);
  EXPECT_TRUE(exists("OLD.BIN"));
}

TEST_F(FilesTest, AFolderNamedLikeTheFileIsNeverOpenedNorRemoved) {
  std::filesystem::create_directory("LOGBOOK.DAT");
  EXPECT_EQ(errorOf([] { openLogbookFile("LOGBOOK.DAT"); }), kPathFileAccessError);
  EXPECT_EQ(errorOf([] { createLogbookFile("logbook.dat"); }), kPathFileAccessError);
  EXPECT_EQ(errorOf([] { openLogbookFileReadOnly("LOGBOOK.DAT"); }), kPathFileAccessError);
  EXPECT_EQ(errorOf([] { openTextInput("LOGBOOK.DAT"); }), kPathFileAccessError);
  EXPECT_EQ(errorOf([] { openTextOutput("LOGBOOK.DAT"); }), kPathFileAccessError);
  EXPECT_EQ(errorOf([] { deleteFile("LOGBOOK.DAT"); }), kPathFileAccessError);
  writeBytes("TEMP.DAT", "x");
  // The same obstacle gets two errors: a rename reports that the new name is taken, while a
  // replacement reports what deleting the old entry would have met.
  EXPECT_EQ(errorOf([] { renameFile("TEMP.DAT", "LOGBOOK.DAT"); }), kFileAlreadyExists);
  EXPECT_EQ(errorOf([] { replaceFile("TEMP.DAT", "LOGBOOK.DAT"); }), kPathFileAccessError);
  EXPECT_TRUE(std::filesystem::is_directory("LOGBOOK.DAT"));
  // Six openings and creations were refused above, and none may leave an entry on the open-file
  // list, where it would be closed later or block a delete.
  EXPECT_FALSE(anyOpenFile());
}

// Root may write any file, so read-only here means the owner's write bit.
TEST_F(FilesTest, AFileItsOwnerMayNotWriteIsReadOnlyForEveryone) {
  // Two records of 190 bytes, told apart by their letter. Record numbers start at 1, so record 2
  // begins at byte 190 and its first field reads "B".
  const std::string old = std::string(190, 'A') + std::string(190, 'B');
  writeBytes("LOGBOOK.DAT", old);
  makeReadOnly("LOGBOOK.DAT");

  LogbookFile logbook = openLogbookFile("logbook.dat");  // falls back to reading only
  EXPECT_EQ(logbook.readRecord(2), 190u);
  EXPECT_EQ(logbook.getField(1), "B");
  EXPECT_EQ(errorOf([&] { logbook.writeRecord(1); }), kPathFileAccessError);
  // The open-file check comes before the look at the write bit: the same delete gives
  // kFileAlreadyOpen now and kPathFileAccessError after the close below.
  EXPECT_EQ(errorOf([] { deleteFile("LOGBOOK.DAT"); }), kFileAlreadyOpen);
  logbook.close();

  EXPECT_EQ(errorOf([] { deleteFile("LOGBOOK.DAT"); }), kPathFileAccessError);
  writeBytes("TEMP.DAT", "new");
  // Linux lets a rename or an unlink take away a read-only file when its folder may be written, so
  // the system would not refuse this by itself. The refusal has to come from a look at the old
  // file's own write bit, and without it the logbook would be replaced.
  EXPECT_EQ(errorOf([] { replaceFile("TEMP.DAT", "LOGBOOK.DAT"); }), kPathFileAccessError);
  EXPECT_EQ(errorOf([] { createLogbookFile("LOGBOOK.DAT"); }), kPathFileAccessError);
  EXPECT_EQ(errorOf([] { openTextOutput("LOGBOOK.DAT"); }), kPathFileAccessError);
  EXPECT_EQ(readBytes("LOGBOOK.DAT"), old);
  EXPECT_FALSE(anyOpenFile());
}

// Runs `body` in a child process under a file-size limit of `limit` bytes
// and gives the error number it stopped with (0 when it did not).
int underFileSizeLimit(rlim_t limit, const std::function<void()>& body) {
  // The limit holds for the process that sets it, and a lowered hard limit cannot be raised again
  // without privilege. Setting it in a child leaves the other tests unlimited.
  const pid_t child = ::fork();
  if (child == 0) {
    const rlimit bytes{limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &bytes);
    int code = errorOf(body);
    // The exit status carries the result to the parent: 200 for a body that ended without failure,
    // turned back into 0 below, 201 for a file left open, and otherwise the error number itself.
    // Error numbers checked this way must therefore differ from 200 and 201 and fit in 8 bits.
    if (code == 0) code = 200;
    if (anyOpenFile()) code = 201;  // the file must be closed before the report
    ::_exit(code);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // The child was ended by a signal, which a write past the limit can also cause through SIGXFSZ.
  // The result -1 equals no error number, so the comparison fails.
  if (!WIFEXITED(status)) return -1;
  return WEXITSTATUS(status) == 200 ? 0 : WEXITSTATUS(status);
}

TEST_F(FilesTest, AFileSizeLimitIsDiskFullAndTheFileIsClosedFirst) {
  EXPECT_EQ(underFileSizeLimit(1000,
                               [] {
                                 LogbookFile file = createLogbookFile("temp.DAT");
                                 file.setField(1, "E");
                                 // Ten records need 1900 bytes. Five end at 950, under the limit
                                 // of 1000, and the sixth would end at 1140, so the loop is
                                 // stopped part of the way through.
                                 for (std::int32_t n = 1; n <= 10; ++n) file.writeRecord(n);
                                 file.close();
                               }),
            kDiskFull);
  // The five whole records that fit under the limit, and no cut sixth.
  const std::string written = readBytes("temp.DAT");
  // Asserted, not just expected, because the next checks index into the text and need its full
  // length.
  ASSERT_EQ(written.size(), 950u);
  EXPECT_EQ(written.substr(0, 190), "E" + std::string(189, '\0'));
  // Offset 760 is 4 * 190, the first byte of the fifth and last record.
  EXPECT_EQ(written[760], 'E');

  // The scan's records, sent from where they lie in runs apart by deleted
  // slots, more runs than one call takes: the whole records under the limit.
  std::string old;
  // Every third record is deleted, which leaves 200 live ones in 100 runs of two. They need 38,000
  // bytes, so the copy is sure to pass the limit of 30,000.
  for (int n = 1; n <= 300; ++n) old += testing::record(n % 3 == 0 ? 'D' : ' ', n);
  writeBytes("LOGBOOK.DAT", old);
  EXPECT_EQ(underFileSizeLimit(30'000,
                               [] {
                                 // Reading is not touched by the limit, so the old logbook of
                                 // 57,000 bytes, written by the parent, can be opened and read in
                                 // full.
                                 LogbookFile from = openLogbookFile("LOGBOOK.DAT");
                                 LogbookFile to = createLogbookFile("temp.DAT");
                                 try {
                                   from.copyLiveRecords(to, 'F', {});
                                   to.close();
                                 } catch (...) {
                                   // The source must be closed by hand before the error goes on.
                                   // Left open, it would make the child exit with 201 and hide the
                                   // disk-full error.
                                   from.close();  // the new file alone is closed by the failure
                                   throw;
                                 }
                               }),
            kDiskFull);
  // The integer division cuts to whole records: 30,000 / 190 is 157, and 157 * 190 is 29,830. The
  // last 170 bytes under the limit must stay unused, as a record would be cut there.
  EXPECT_TRUE(readBytes("temp.DAT") ==
              testing::convertedLogbook(old, 0).substr(0, 30'000 / 190 * 190));

  EXPECT_EQ(underFileSizeLimit(4,
                               [] {
                                 TextOutputFile out = openTextOutput("VELM.CFG");
                                 out.writeNumberLine(10000);
                                 out.close();
                               }),
            kDiskFull);
  // The whole line would be " 10000 \r\n", 9 bytes, of which the first 4 fit. Text is cut wherever
  // the limit falls, unlike records, and it lies in "VELM.NEW" although "VELM.CFG" was opened.
  EXPECT_EQ(readBytes("VELM.NEW"), " 100");
}

TEST_F(FilesTest, ClosingTheFirstOpenFileReleasesItBeforeItsFailure) {
  LogbookFile first = createLogbookFile("A.DAT");
  first.writeRecord(1);
  LogbookFile second = openLogbookFile("B.DAT");
  // Closing the written first file syncs it, and that is where this failure strikes.
  failNextSystemCall(SystemCall::kSync, EIO);
  EXPECT_EQ(errorOf([] { closeFirstOpenFile(); }), kDeviceIoError);
  // The failed file must leave the list all the same. If it stayed first, a caller closing files
  // until none is left would meet it again and the second file would not get its turn.
  EXPECT_FALSE(first.isOpen());
  EXPECT_TRUE(second.isOpen());
  closeFirstOpenFile();
  EXPECT_FALSE(second.isOpen());
  EXPECT_FALSE(anyOpenFile());
  EXPECT_EQ(errorOf([] { closeFirstOpenFile(); }), 0);  // nothing left: nothing done
}

TEST_F(FilesTest, AFileStaysOpenOnTheListWhenItsHandleIsGone) {
  { openTextOutput("VELM.CFG").writeNumberLine(500); }
  EXPECT_TRUE(anyOpenFile());
  EXPECT_TRUE(isOpenInProgram("velm.new"));
  // The line is still held in memory. It reaches the disk at the close, which works from the list
  // and needs no handle.
  EXPECT_EQ(readBytes("VELM.NEW"), "");
  closeFirstOpenFile();
  EXPECT_EQ(readBytes("VELM.NEW"), " 500 \r\n");
  EXPECT_FALSE(isOpenInProgram("VELM.NEW"));
}

// The replacement takes the old entry whatever its spelling; the respelling
// then gives it the exact name, and never takes another file's place.
TEST_F(FilesTest, ReplacingAndRespellingKeepOneEntry) {
  writeBytes("logbook.dat", "old");
  writeBytes("temp.DAT", "new");
  replaceFile("TEMP.DAT", "LOGBOOK.DAT");
  // The new bytes stand under the old entry's spelling, not the one passed to the call. Had the
  // rename gone to the literal name, the folder would hold both "logbook.dat" and "LOGBOOK.DAT",
  // and later lookups would be refused as ambiguous.
  EXPECT_EQ(readBytes("logbook.dat"), "new");
  EXPECT_FALSE(exists("temp.DAT"));
  respellFile("LOGBOOK.DAT", "LOGBOOK.DAT");
  std::vector<std::string> entries;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    entries.push_back(entry.path().filename().string());
  }
  // The whole listing is compared, so a second spelling or a scratch file left behind would show.
  EXPECT_EQ(entries, std::vector<std::string>{"LOGBOOK.DAT"});
  EXPECT_EQ(readBytes("LOGBOOK.DAT"), "new");
  respellFile("logbook.dat", "LOGBOOK.DAT");  // spelt so already: nothing to do
  EXPECT_EQ(errorOf([] { replaceFile("MISSING.DAT", "LOGBOOK.DAT"); }), kFileNotFound);
  EXPECT_EQ(errorOf([] { respellFile("MISSING.DAT", "Missing.dat"); }), kFileNotFound);
  EXPECT_EQ(readBytes("LOGBOOK.DAT"), "new");
}

TEST_F(FilesTest, SyncCurrentFolderAfterARename) {
  writeBytes("temp.DAT", "x");
  renameExistingFile("TEMP.DAT", "LOGBOOK.DAT");
  // What can be checked here is that syncing a real folder ends without a failure and that the
  // rename stands. Whether it would outlast a power cut is beyond this test.
  syncCurrentFolder();
  EXPECT_EQ(readBytes("LOGBOOK.DAT"), "x");
  EXPECT_FALSE(exists("temp.DAT"));
}

// A link under a name is followed only by reading through links: every
// other way of opening refuses it and reaches nothing of the file it leads
// to, also when the link came after the look at the entry.
TEST_F(FilesTest, OnlyReadingThroughLinksFollowsALink) {
  std::filesystem::create_directory("elsewhere");
  writeBytes("elsewhere/FLIGHTS.DAT", "flights");
  std::filesystem::create_symlink("elsewhere/FLIGHTS.DAT", "LOGBOOK.DAT");
  for (const OpenMode mode :
       {OpenMode::kUpdate, OpenMode::kReadExisting, OpenMode::kWriteReplace}) {
    SCOPED_TRACE(static_cast<int>(mode));
    int error = 0;
    try {
      SystemFile file = openFile("LOGBOOK.DAT", mode);
      // An opening that did succeed is put to the test: it writes through the handle, so a
      // followed link would show up as changed bytes in the file it leads to. A read-only handle
      // cannot write, and the missing error then fails the check below.
      if (file.access() != FileAccess::kReadOnly) {
        const std::string bytes = "changed";
        file.writeAt(0,
                     std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
      }
      file.close();
    } catch (const ProgramStop& stop) {
      error = stop.errorNumber();
    }
    EXPECT_NE(error, 0);
    EXPECT_EQ(readBytes("elsewhere/FLIGHTS.DAT"), "flights");
    // The link itself must survive too, neither removed nor replaced by a plain file of its name.
    EXPECT_TRUE(std::filesystem::is_symlink("LOGBOOK.DAT"));
  }
  SystemFile file = openFile("LOGBOOK.DAT", OpenMode::kReadThroughLinks);
  std::array<std::uint8_t, 7> bytes{};
  EXPECT_EQ(file.readAt(0, bytes), 7u);
  file.close();
}

// A served file is opened, read and closed with no folder behind it (its
// listing would fail here), as a read-only file of its bytes would be.
TEST_F(FilesTest, AServedFileReachesNoFolderAndReadsAsAReadOnlyFile) {
  // The reader given to serveFile holds a reference to this string, so the string must live until
  // stopServingFiles is called.
  const std::string bytes = "flights";
  writeBytes("READONLY.DAT", bytes);
  std::filesystem::permissions("READONLY.DAT", std::filesystem::perms::owner_read);
  serveFile("custom.log", ServedFile{static_cast<std::int64_t>(bytes.size()),
                                     [&bytes](std::int64_t offset, std::span<std::uint8_t> into) {
                                       // std::string::copy stops at the end of the text, so a
                                       // request past it fills fewer bytes. It throws for an
                                       // offset beyond the size, though an offset equal to the
                                       // size is allowed and copies nothing.
                                       bytes.copy(reinterpret_cast<char*>(into.data()), into.size(),
                                                  static_cast<std::size_t>(offset));
                                     }});
  // Far more failures than the loop could use up, so a single listing during an open, a read or a
  // close would stop the test with a device error.
  failNextSystemCall(SystemCall::kList, EIO, 100);
  for (const OpenMode mode :
       {OpenMode::kReadExisting, OpenMode::kReadThroughLinks, OpenMode::kUpdate}) {
    SystemFile file = openFile("CUSTOM.LOG", mode);
    EXPECT_EQ(file.access(), FileAccess::kReadOnly);
    EXPECT_EQ(file.openedSize(), 7);
    std::array<std::uint8_t, 4> four{};
    // Offset 3 of "flights" is the "g", and four bytes from there reach exactly to the end.
    EXPECT_EQ(file.readAt(3, four), 4u);
    EXPECT_EQ(std::string(four.begin(), four.end()), "ghts");
    // Reading at an offset does not move the place of readNext: it starts at byte 0 with "flig",
    // and the next call gets the remaining "hts".
    EXPECT_EQ(file.readNext(four), 4u);
    EXPECT_EQ(file.readNext(four), 3u);
    // Three characters are compared because the short read leaves the fourth byte of the buffer as
    // it was, the "g" of the read before.
    EXPECT_EQ(std::string(four.begin(), four.begin() + 3), "hts");
    EXPECT_EQ(file.readAt(7, four), 0u);
    file.close();
  }
  // The real read-only file below is found by listing the folder, so the listing has to work again
  // before the two are compared.
  clearSystemFaults();
  for (const OpenMode mode : {OpenMode::kCreateEmpty, OpenMode::kWriteReplace}) {
    EXPECT_EQ(errorOf([&] { openFile("CUSTOM.LOG", mode); }),
              errorOf([&] { openFile("READONLY.DAT", mode); }));
  }
  stopServingFiles();
  // Once serving has ended the name is looked up in the folder, which holds no such file.
  EXPECT_EQ(errorOf([] { openFile("CUSTOM.LOG", OpenMode::kReadExisting); }), kFileNotFound);
}

}  // namespace
}  // namespace lbc
