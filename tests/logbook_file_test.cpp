// Logbook record files: reading with zero padding, gathered writes, the
// record buffer and its fields, record numbers, and the delete and rename.
#include "datafiles/logbook_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/open_files.h"
#include "datafiles/text_output_file.h"
#include "platform/files.h"
#include "support/logbook_records.h"
#include "support/temp_folder_test.h"

namespace lbc {
namespace {

using testing::errorOf;
using testing::TempFolderTest;

using LogbookFileTest = TempFolderTest;

// Distinct non-zero bytes, so that a byte out of place shows.
std::string pattern(std::size_t length) {
  std::string bytes(length, '\0');
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>(1 + (i * 7) % 250);
  return bytes;
}

std::string wholeBuffer(const LogbookFile& file) {
  std::string bytes;
  for (int k = 1; k <= kRecordFieldCount; ++k) bytes += file.getField(k);
  return bytes;
}

TEST_F(LogbookFileTest, LayoutCoversTheRecordExactly) {
  EXPECT_EQ(kRecordLayout[6].offset, 42);  // field 7, the first of the eighteen
  EXPECT_EQ(kRecordLayout[25].offset, 140);
  EXPECT_EQ(kRecordLayout[25].offset + kRecordLayout[25].width, kRecordLength);
}

TEST_F(LogbookFileTest, ReadGivesTheFileBytesThenZeroPadding) {
  struct Case {
    std::size_t fileLength;
    std::int32_t record;
    std::size_t fromFile;
  };
  const std::vector<Case> cases = {
      {0, 1, 0},   {189, 1, 189},  {190, 1, 190}, {190, 2, 0},  {191, 1, 190},
      {191, 2, 1}, {1000, 5, 190}, {1000, 6, 50}, {1000, 7, 0}, {1000, 11'302'546, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.fileLength) + " bytes, record " + std::to_string(c.record));
    const std::string bytes = pattern(c.fileLength);
    writeBytes("LOGBOOK.DAT", bytes);
    LogbookFile file = openLogbookFile("LOGBOOK.DAT");
    EXPECT_EQ(file.readRecord(c.record), c.fromFile);
    const std::size_t start = static_cast<std::size_t>(c.record - 1) * kRecordLength;
    const std::string expected =
        (c.fromFile > 0 ? bytes.substr(start, c.fromFile) : std::string()) +
        std::string(kRecordLength - c.fromFile, '\0');
    EXPECT_EQ(wholeBuffer(file), expected);
    file.close();
    EXPECT_EQ(readBytes("LOGBOOK.DAT"), bytes);  // reading changes nothing
  }
}

// Records read one after another come through read-ahead blocks of 2,758
// records: every record is the file's bytes with zero padding however the
// file's end falls against a block's end or a record's.
TEST_F(LogbookFileTest, ReadsInTurnAcrossReadAheadBlocks) {
  constexpr std::size_t kBlock = 2758 * kRecordLength;
  for (const std::size_t length :
       {kBlock - 1, kBlock, kBlock + 1, kBlock + kRecordLength, 2 * kBlock + 57}) {
    SCOPED_TRACE(length);
    const std::string bytes = pattern(length);
    writeBytes("LOGBOOK.DAT", bytes);
    LogbookFile file = openLogbookFile("LOGBOOK.DAT");
    const std::size_t records = length / kRecordLength + 2;
    for (std::size_t n = 1; n <= records; ++n) {
      const std::size_t start = std::min((n - 1) * kRecordLength, length);
      const std::size_t fromFile = std::min<std::size_t>(kRecordLength, length - start);
      ASSERT_EQ(file.readRecord(static_cast<std::int32_t>(n)), fromFile) << n;
      ASSERT_EQ(wholeBuffer(file),
                bytes.substr(start, fromFile) + std::string(kRecordLength - fromFile, '\0'))
          << n;
    }
    file.close();
  }
}

// Empty slots go out in blocks of whole slots sent from a small piece (86
// slots, 64 pieces a call): however a run falls against pieces and calls,
// every slot of it is "E" and zero bytes, and nothing around it changes.
TEST_F(LogbookFileTest, EmptySlotsAreWrittenWholeAcrossPiecesAndCalls) {
  const std::string emptySlot = "E" + std::string(kRecordLength - 1, '\0');
  for (const std::int32_t count : {1, 85, 86, 87, 5504, 5505, 11'100}) {
    SCOPED_TRACE(count);
    const std::string before = pattern(3 * kRecordLength);
    writeBytes("temp.DAT", before);
    LogbookFile file = openLogbookFile("temp.DAT");
    file.writeEmptySlots(3, 2);  // none
    file.writeEmptySlots(3, 2 + count);
    file.close();
    std::string expected = before.substr(0, 2 * kRecordLength);
    for (std::int32_t slot = 0; slot < count; ++slot) expected += emptySlot;
    EXPECT_TRUE(readBytes("temp.DAT") == expected);
  }
}

// A record copied from another file's buffer goes out whole with its first
// byte replaced; the copying file's own buffer is not touched.
TEST_F(LogbookFileTest, ARecordOfAnotherFileIsWrittenWholeWithItsTypeCode) {
  const std::string old = pattern(2 * kRecordLength);
  writeBytes("LOGBOOK.DAT", old);
  LogbookFile source = openLogbookFile("LOGBOOK.DAT");
  LogbookFile target = createLogbookFile("temp.DAT");
  target.setField(2, "mine");
  const std::string own = wholeBuffer(target);
  source.readRecord(2);
  target.writeRecordOf(1, source, 'F');
  EXPECT_EQ(wholeBuffer(target), own);
  target.close();
  EXPECT_EQ(readBytes("temp.DAT"), "F" + old.substr(kRecordLength + 1));
}

// The scan's copy of the live records against the record rules alone, over
// logbooks whose "D" and "E" slots, partial last slot and shown records fall
// on and around the edges of the read-ahead blocks (2,758 records, which
// the new file's writes go out from): the count, the new file,
// the record each show sees in the buffer, and the file holding just the
// records before it then.
TEST_F(LogbookFileTest, TheScanCopiesEveryLiveRecordOnceAsTheRecordRulesSay) {
  const auto logbookOf = [](int count, const std::vector<int>& deleted) {
    std::string bytes;
    for (int n = 1; n <= count; ++n) {
      const bool gone = std::find(deleted.begin(), deleted.end(), n) != deleted.end();
      bytes += testing::record(gone ? 'D' : "  x"[n % 3], n);
    }
    return bytes;
  };
  std::vector<int> everyThird;
  for (int n = 3; n <= 600; n += 3) everyThird.push_back(n);
  struct Case {
    const char* name;
    std::string old;
    std::vector<int> shown;  // serials of the records shown
  };
  const std::vector<Case> cases = {
      {"empty", "", {}},
      {"an E slot first", testing::emptySlot() + testing::record(' ', 1), {}},
      {"deleted slots, then the end at an E slot",
       logbookOf(5, {1, 4}) + testing::emptySlot() + testing::record(' ', 9),
       {2, 5}},
      {"a partial last slot", logbookOf(3, {}) + testing::record(' ', 4).substr(0, 57), {4}},
      {"a partial deleted last slot", logbookOf(3, {}) + "D", {}},
      {"shown around a block's edge", logbookOf(2800, {}), {1, 2757, 2758, 2759}},
      {"deleted slots around the edges", logbookOf(5600, {2758, 2759, 5516}), {2757, 2760, 5517}},
      {"the blocks apart by a deleted slot", logbookOf(5600, {100, 2759}), {2758, 2760, 5518}},
      {"nothing shown over several blocks", logbookOf(6000, {1}) + testing::emptySlot(), {}},
      {"more runs apart than one write call takes", logbookOf(600, everyThird), {250, 301}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeBytes("LOGBOOK.DAT", c.old);
    const std::string expected = testing::convertedLogbook(c.old, 0);
    LogbookFile old = openLogbookFile("LOGBOOK.DAT");
    EXPECT_EQ(old.countLiveRecords(), static_cast<std::int32_t>(expected.size() / kRecordLength));
    old.close();

    old = openLogbookFile("LOGBOOK.DAT");
    LogbookFile target = createLogbookFile("temp.DAT");
    std::vector<int> seen;
    std::int32_t lastCopied = 0;
    LiveRecordCopy copy;
    // The serial after "flight " in the record's second and third fields.
    const auto serialInBuffer = [&old] { return std::atoi(wholeBuffer(old).substr(8).c_str()); };
    copy.isShown = [&](std::string_view record) {
      EXPECT_TRUE(record == wholeBuffer(old));
      return std::find(c.shown.begin(), c.shown.end(), serialInBuffer()) != c.shown.end();
    };
    copy.show = [&](std::int32_t slot) {
      seen.push_back(serialInBuffer());
      const std::size_t before = static_cast<std::size_t>(slot - 1) * kRecordLength;
      EXPECT_TRUE(wholeBuffer(old).substr(1) == expected.substr(before + 1, kRecordLength - 1));
      target.flushWrites();
      EXPECT_TRUE(readBytes("temp.DAT") == expected.substr(0, before)) << slot;
    };
    copy.copied = [&](std::int32_t copied) {
      EXPECT_GT(copied, lastCopied);
      lastCopied = copied;
    };
    old.copyLiveRecords(target, 'F', copy);
    // The type codes set for the target are not what the old file reads.
    std::string reread;
    for (std::int32_t n = 1; reread.size() < c.old.size(); ++n) {
      old.readRecord(n);
      reread += wholeBuffer(old);
    }
    EXPECT_TRUE(reread.substr(0, c.old.size()) == c.old);
    target.close();
    old.close();
    EXPECT_TRUE(readBytes("temp.DAT") == expected);
    EXPECT_EQ(lastCopied, static_cast<std::int32_t>(expected.size() / kRecordLength));
    EXPECT_EQ(seen, c.shown);
  }
}

// A record staged where it lies is not gathered until the scan is done with
// it: when the test of a record stops the program, the file is left with the
// records before it, as with one write per record, though the read-ahead
// block they lay in is read again after.
TEST_F(LogbookFileTest, TheScanLeavesNoRecordPastOneThatStoppedIt) {
  std::string bytes;
  for (int n = 1; n <= 2800; ++n) bytes += testing::record(' ', n);
  writeBytes("LOGBOOK.DAT", bytes);
  for (const int stop : {1, 2, 200, 2758, 2759, 2800}) {
    SCOPED_TRACE(stop);
    LogbookFile old = openLogbookFile("LOGBOOK.DAT");
    LogbookFile target = createLogbookFile("temp.DAT");
    int tested = 0;
    LiveRecordCopy copy;
    copy.isShown = [&](std::string_view) {
      if (++tested == stop) raiseFatalError(kOverflow);
      return false;
    };
    EXPECT_EQ(errorOf([&] { old.copyLiveRecords(target, 'F', copy); }), kOverflow);
    old.readRecord(1);
    EXPECT_TRUE(wholeBuffer(old) == bytes.substr(0, kRecordLength));
    closeAllFiles();
    const std::string expected = testing::convertedLogbook(bytes.substr(0, (stop - 1) * 190), 0);
    EXPECT_TRUE(readBytes("temp.DAT") == expected);
  }
}

// A logbook of every slot a record number reaches, and `extraBytes` more,
// served from memory: each slot deleted but the last, which holds `flight`.
ServedFile logbookOfTheLastSlot(const std::string& flight, std::int64_t extraBytes) {
  constexpr std::int64_t kLastSlotStart = std::int64_t{kLastRecordNumber - 1} * kRecordLength;
  ServedFile file;
  file.length = kLastSlotStart + kRecordLength + extraBytes;
  file.fill = [flight, kLastSlotStart](std::int64_t offset, std::span<std::uint8_t> into) {
    std::fill(into.begin(), into.end(), std::uint8_t{0});
    const std::int64_t end = offset + std::ssize(into);
    const std::int64_t firstSlotStart =
        (offset + kRecordLength - 1) / kRecordLength * kRecordLength;
    for (std::int64_t at = firstSlotStart; at < end && at < kLastSlotStart; at += kRecordLength) {
      into[static_cast<std::size_t>(at - offset)] = 'D';
    }
    for (std::int64_t at = std::max(offset, kLastSlotStart); at < end; ++at) {
      const std::int64_t within = at - kLastSlotStart;
      if (within < kRecordLength)
        into[static_cast<std::size_t>(at - offset)] =
            static_cast<std::uint8_t>(flight[static_cast<std::size_t>(within)]);
    }
  };
  return file;
}

// The scan runs to the last slot a record number reaches and takes its
// flight; one byte more is a slot no logbook can keep. A file of that length
// would be 2 GB: this one is served from memory.
TEST_F(LogbookFileTest, TheScanReachesTheLastSlotOfTheLargestLogbook) {
  const std::string flight = testing::record(' ', 7);
  struct Case {
    std::int64_t extraBytes;
    int error;
  };
  for (const Case c :
       {Case{0, 0}, Case{1, kBadRecordNumber}, Case{kRecordLength, kBadRecordNumber}}) {
    SCOPED_TRACE(c.extraBytes);
    serveFile("LOGBOOK.DAT", logbookOfTheLastSlot(flight, c.extraBytes));
    LogbookFile old = openLogbookFileReadOnly("LOGBOOK.DAT");
    std::int32_t live = -1;
    EXPECT_EQ(errorOf([&] { live = old.countLiveRecords(); }), c.error);
    EXPECT_EQ(live, c.error == 0 ? 1 : -1);

    LogbookFile target = createLogbookFile("temp.DAT");
    EXPECT_EQ(errorOf([&] { old.copyLiveRecords(target, 'F', LiveRecordCopy{}); }), c.error);
    target.close();
    old.close();
    if (c.error == 0) {
      EXPECT_EQ(readBytes("temp.DAT"), testing::converted(flight));
    }
  }
}

// A record read after a write gives what was written, not what was read ahead.
TEST_F(LogbookFileTest, AReadAfterAWriteGivesTheWrittenRecord) {
  writeBytes("LOGBOOK.DAT", pattern(10 * kRecordLength));
  LogbookFile file = openLogbookFile("LOGBOOK.DAT");
  file.readRecord(1);
  file.setField(26, "written");
  file.writeRecord(3);
  file.writeRecord(12);  // beyond the end, not next to record 3
  EXPECT_EQ(file.readRecord(3), 190u);
  EXPECT_EQ(file.getField(26), "written" + std::string(43, ' '));
  EXPECT_EQ(file.readRecord(12), 190u);
  EXPECT_EQ(file.readRecord(11), 190u);  // the gap the write left
  EXPECT_EQ(file.readRecord(13), 0u);
  file.close();
  EXPECT_EQ(readBytes("LOGBOOK.DAT").size(), 12 * kRecordLength);
}

TEST_F(LogbookFileTest, OpeningAMissingFileCreatesItEmpty) {
  LogbookFile file = openLogbookFile("temp.DAT");
  EXPECT_TRUE(exists("temp.DAT"));
  EXPECT_EQ(file.readRecord(1), 0u);
  EXPECT_EQ(wholeBuffer(file), std::string(kRecordLength, '\0'));
  EXPECT_EQ(file.name(), "temp.DAT");
}

TEST_F(LogbookFileTest, OpenKeepsOldRecordsAndCreateDropsThem) {
  struct Case {
    const char* what;
    LogbookFile (*open)(std::string_view, CallSite);
    std::size_t lengthAfter;
  };
  const std::vector<Case> cases = {
      {"open", openLogbookFile, 50 * kRecordLength},
      {"create", createLogbookFile, 10 * kRecordLength},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string old = pattern(50 * kRecordLength);
    writeBytes("TEMP.DAT", old);
    LogbookFile file = c.open("temp.dat", CallSite::current());
    file.setField(1, "E");
    for (std::int32_t n = 1; n <= 10; ++n) file.writeRecord(n);
    // Sent when asked for: on disk before the close.
    file.flushWrites();
    const std::string written = readBytes("TEMP.DAT");
    file.close();
    ASSERT_EQ(written.size(), c.lengthAfter);
    EXPECT_EQ(written.substr(9 * kRecordLength, kRecordLength), "E" + std::string(189, '\0'));
    // Records 11 to 50 as they were, or gone.
    EXPECT_EQ(written.substr(1900), old.substr(1900, written.size() - 1900));
  }
}

TEST_F(LogbookFileTest, EveryOpeningStartsWithAZeroBuffer) {
  writeBytes("LOGBOOK.DAT", pattern(190));
  LogbookFile file = openLogbookFile("LOGBOOK.DAT");
  file.readRecord(1);
  file.setField(26, "remarks");
  file.close();
  EXPECT_FALSE(file.isOpen());
  file = openLogbookFile("LOGBOOK.DAT");
  EXPECT_EQ(wholeBuffer(file), std::string(kRecordLength, '\0'));
}

TEST_F(LogbookFileTest, SetFieldLeftJustifiesCutsAndBlankFills) {
  struct Case {
    int field;
    std::string text;
    std::string stored;
  };
  const std::vector<Case> cases = {
      {1, "E", "E"},
      {1, "FX", "F"},
      {7, "AB", "AB   "},
      {2, "", std::string(8, ' ')},
      {3, "ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNO"},
      {26, std::string("a\0b ", 4), std::string("a\0b", 3) + std::string(47, ' ')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    writeBytes("LOGBOOK.DAT", "");
    LogbookFile file = openLogbookFile("LOGBOOK.DAT");
    file.setField(c.field, c.text);
    EXPECT_EQ(file.getField(c.field), c.stored);
    // No other byte of the buffer changes.
    std::string expected(kRecordLength, '\0');
    expected.replace(static_cast<std::size_t>(kRecordLayout[c.field - 1].offset), c.stored.size(),
                     c.stored);
    EXPECT_EQ(wholeBuffer(file), expected);
    file.writeRecord(1);
    file.close();
    EXPECT_EQ(readBytes("LOGBOOK.DAT"), expected);
  }
}

TEST_F(LogbookFileTest, FieldsAreTakenWholeAndKeptApartFromLaterReads) {
  std::string record(kRecordLength, '\0');
  record.replace(140, 5, "Solo ");  // field 26: text, a blank, then zero bytes
  record[0] = 'F';
  writeBytes("LOGBOOK.DAT", record + std::string(kRecordLength, 'x'));
  LogbookFile file = openLogbookFile("LOGBOOK.DAT");
  file.readRecord(1);
  const Text remarks = file.getField(26);
  EXPECT_EQ(remarks, std::string("Solo ") + std::string(45, '\0'));
  file.readRecord(2);
  EXPECT_EQ(remarks.size(), 50u);
  EXPECT_EQ(remarks.substr(0, 4), "Solo");
  EXPECT_EQ(file.getField(26), std::string(50, 'x'));
}

TEST_F(LogbookFileTest, RecordTypeCodesAreTheExactByte) {
  for (const char code : {'E', 'D', 'F', 'e', 'd', ' ', '\0'}) {
    SCOPED_TRACE(static_cast<int>(code));
    writeBytes("LOGBOOK.DAT", std::string(1, code) + pattern(189));
    LogbookFile file = openLogbookFile("LOGBOOK.DAT");
    file.readRecord(1);
    EXPECT_EQ(file.getField(1), std::string(1, code));
    EXPECT_EQ(file.getField(1) == "E", code == 'E');
    EXPECT_EQ(file.getField(1) == "D", code == 'D');
    file.close();
  }
}

TEST_F(LogbookFileTest, RecordNumbersOutOfRangeAreBadRecordNumber) {
  LogbookFile file = openLogbookFile("LOGBOOK.DAT");
  for (const std::int32_t n : {0, -1, 11'302'547, std::numeric_limits<std::int32_t>::min(),
                               std::numeric_limits<std::int32_t>::max()}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(errorOf([&] { file.readRecord(n); }), kBadRecordNumber);
    EXPECT_EQ(errorOf([&] { file.writeRecord(n); }), kBadRecordNumber);
  }
  file.close();
  EXPECT_EQ(readBytes("LOGBOOK.DAT"), "");
}

TEST_F(LogbookFileTest, RefusedReadWriteAccessFallsBackToWriteOnlyThenReadOnly) {
  writeBytes("LOGBOOK.DAT", pattern(190));
  failNextSystemCall(SystemCall::kOpen, EACCES);
  LogbookFile writeOnly = openLogbookFile("LOGBOOK.DAT");
  EXPECT_EQ(errorOf([&] { writeOnly.readRecord(1); }), kPathFileAccessError);
  writeOnly.setField(1, "E");
  writeOnly.writeRecord(2);
  writeOnly.close();

  failNextSystemCall(SystemCall::kOpen, EPERM, 2);
  LogbookFile readOnly = openLogbookFile("LOGBOOK.DAT");
  EXPECT_EQ(readOnly.readRecord(2), 190u);
  EXPECT_EQ(readOnly.getField(1), "E");
  EXPECT_EQ(errorOf([&] { readOnly.writeRecord(1); }), kPathFileAccessError);
  EXPECT_TRUE(readOnly.isOpen());  // any failure but "Disk full" leaves the file open
}

TEST_F(LogbookFileTest, DiskFullClosesTheFileBeforeTheReport) {
  LogbookFile file = createLogbookFile("temp.DAT");
  file.writeRecord(1);
  file.flushWrites();
  failNextSystemCall(SystemCall::kWrite, ENOSPC);
  file.writeRecord(2);
  EXPECT_EQ(errorOf([&] { file.flushWrites(); }), kDiskFull);
  EXPECT_FALSE(file.isOpen());
  EXPECT_FALSE(anyOpenFile());
  EXPECT_EQ(readBytes("temp.DAT").size(), 190u);  // what was written before stays
}

// A fault of the disk gives up the file at once, so that a fault that
// persists is not met again, and reported again, when the file is closed.
TEST_F(LogbookFileTest, ADiskFaultReleasesTheFileBeforeTheReport) {
  struct Case {
    const char* name;
    SystemCall failing;
    int errnoValue;
    int expected;
  };
  for (const Case& c : {Case{"write fault", SystemCall::kWrite, EIO, kDeviceIoError},
                        Case{"read fault", SystemCall::kRead, EIO, kDeviceIoError},
                        Case{"locked", SystemCall::kWrite, EAGAIN, kPermissionDenied}}) {
    SCOPED_TRACE(c.name);
    LogbookFile file = createLogbookFile("temp.DAT");
    file.writeRecord(1);
    file.flushWrites();
    failNextSystemCall(c.failing, c.errnoValue);
    EXPECT_EQ(errorOf([&] {
                if (c.failing == SystemCall::kRead) file.readRecord(1);
                file.writeRecord(2);
                file.flushWrites();
              }),
              c.expected);
    EXPECT_FALSE(file.isOpen());
    failNextSystemCall(SystemCall::kSync, EIO);  // the same fault, still there
    EXPECT_EQ(errorOf([] { closeAllFiles(); }), 0);
    clearSystemFaults();
  }
}

TEST_F(LogbookFileTest, AWrittenFileIsSyncedWhenClosedAndAReadOneIsNot) {
  LogbookFile read = openLogbookFile("LOGBOOK.DAT");
  read.readRecord(1);
  failNextSystemCall(SystemCall::kSync, EIO);
  EXPECT_EQ(errorOf([&] { read.close(); }), 0);
  clearSystemFaults();

  LogbookFile written = createLogbookFile("temp.DAT");
  written.writeRecord(1);
  failNextSystemCall(SystemCall::kSync, EIO);
  EXPECT_EQ(errorOf([&] { written.close(); }), kDeviceIoError);
  EXPECT_FALSE(written.isOpen());
  EXPECT_EQ(errorOf([&] { written.close(); }), 0);  // closing a closed file does nothing
}

// A file closed to be opened again is not synced then; it tells that it owes
// a sync, which the opening asked for makes at its close even if it writes
// nothing.
TEST_F(LogbookFileTest, AFileClosedForReopeningOwesItsSyncToItsNextOpening) {
  LogbookFile file = createLogbookFile("temp.DAT");
  file.writeRecord(1);
  failNextSystemCall(SystemCall::kSync, EIO);
  bool owed = false;
  EXPECT_EQ(errorOf([&] { owed = file.closeForReopening(); }), 0);
  EXPECT_TRUE(owed);
  clearSystemFaults();

  file = openLogbookFile("TEMP.DAT");
  file.syncWhenClosed();
  file.readRecord(1);
  failNextSystemCall(SystemCall::kSync, EIO);
  EXPECT_EQ(errorOf([&] { file.close(); }), kDeviceIoError);
  clearSystemFaults();

  file = openLogbookFile("temp.DAT");  // read only: nothing owed
  failNextSystemCall(SystemCall::kSync, EIO);
  EXPECT_FALSE(file.closeForReopening());
  clearSystemFaults();
}

TEST_F(LogbookFileTest, ReadOnlyOpeningNeverCreates) {
  EXPECT_EQ(errorOf([] { openLogbookFileReadOnly("LOGBOOK.DAT"); }), kFileNotFound);
  EXPECT_FALSE(exists("LOGBOOK.DAT"));
  writeBytes("logbook.dat", pattern(380));
  LogbookFile file = openLogbookFileReadOnly("LOGBOOK.DAT");
  EXPECT_EQ(file.readRecord(2), 190u);
  EXPECT_EQ(errorOf([&] { file.writeRecord(1); }), kPathFileAccessError);
}

TEST_F(LogbookFileTest, CloseAllFilesClosesEveryKindAndWritesTextOut) {
  LogbookFile logbook = openLogbookFile("LOGBOOK.DAT");
  LogbookFile scratch = createLogbookFile("temp.DAT");
  TextOutputFile capacity = openTextOutput("VELM.CFG");
  capacity.writeNumberLine(10000);
  closeAllFiles();
  EXPECT_FALSE(anyOpenFile());
  EXPECT_FALSE(logbook.isOpen());
  EXPECT_FALSE(scratch.isOpen());
  EXPECT_FALSE(capacity.isOpen());
  EXPECT_EQ(readBytes("VELM.NEW"), " 10000 \r\n");
  logbook.close();  // not open: nothing happens
}

TEST_F(LogbookFileTest, DeleteAndRenameReplaceTheLogbook) {
  writeBytes("LOGBOOK.DAT", "old");
  writeBytes("temp.DAT", "new");
  EXPECT_EQ(errorOf([] { renameFile("TEMP.DAT", "LOGBOOK.DAT"); }), kFileAlreadyExists);
  deleteFile("LOGBOOK.DAT");
  renameFile("TEMP.DAT", "LOGBOOK.DAT");
  EXPECT_EQ(readBytes("LOGBOOK.DAT"), "new");
  EXPECT_FALSE(exists("temp.DAT"));
}

TEST_F(LogbookFileTest, DeleteAndRenameFailures) {
  writeBytes("logbook.dat", "old");
  writeBytes("TEMP.DAT", "new");
  EXPECT_EQ(errorOf([] { deleteFile("MISSING.DAT"); }), kFileNotFound);
  EXPECT_EQ(errorOf([] { deleteFile(""); }), kBadFileName);
  EXPECT_EQ(errorOf([] { renameFile("MISSING.DAT", "OTHER.DAT"); }), kFileNotFound);
  EXPECT_EQ(errorOf([] { renameFile("TEMP.DAT", "LOGBOOK.DAT"); }), kFileAlreadyExists);
  EXPECT_EQ(errorOf([] { renameFile("TEMP.DAT", ""); }), kBadFileName);
  {
    LogbookFile open = openLogbookFile("temp.dat");
    EXPECT_EQ(errorOf([] { deleteFile("TEMP.DAT"); }), kFileAlreadyOpen);
    EXPECT_EQ(errorOf([] { renameFile("TEMP.DAT", "OTHER.DAT"); }), kFileAlreadyOpen);
    EXPECT_EQ(errorOf([] { renameFile("LOGBOOK.DAT", "TEMP.DAT"); }), kFileAlreadyOpen);
    open.close();
  }
  EXPECT_EQ(readBytes("logbook.dat"), "old");
  EXPECT_EQ(readBytes("TEMP.DAT"), "new");
  deleteFile("LOGBOOK.DAT");  // the user's lower-case file is the one meant
  EXPECT_FALSE(exists("logbook.dat"));
}

TEST_F(LogbookFileTest, AClosedHandleHasNoRecordBuffer) {
  LogbookFile none;
  EXPECT_FALSE(none.isOpen());
  EXPECT_EQ(errorOf([&] { none.readRecord(1); }), kIllegalFunctionCall);
  EXPECT_EQ(errorOf([&] { none.getField(1); }), kIllegalFunctionCall);
  LogbookFile file = openLogbookFile("LOGBOOK.DAT");
  EXPECT_EQ(errorOf([&] { file.getField(0); }), kIllegalFunctionCall);
  EXPECT_EQ(errorOf([&] { file.setField(27, "x"); }), kIllegalFunctionCall);
}

}  // namespace
}  // namespace lbc
