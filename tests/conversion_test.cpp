// The conversion as a user runs it, with redirected keys and output: the files
// it leaves behind for each kind of old logbook and capacity answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "support/logbook_records.h"
#include "support/program_run.h"

namespace lbc {
namespace {

using testing::ProgramRun;
using testing::ScratchFolder;

using testing::converted;
using testing::emptySlot;
using testing::record;
using testing::slots;
constexpr std::size_t kRecord = testing::kRecordBytes;

// A folder with the form and the labels, and a way to run the program in it. Each test gets a new
// fixture and so a new folder, but runs within one test share it, and a loop has to lay its
// logbook again where the last run replaced it.
struct Conversion : ::testing::Test {
  void SetUp() override {
    folder.write("PILOT.BLD", testing::emptyFormImage());
    // Empty labels are enough to convert; the file itself must be there, because a missing one
    // stops the program.
    folder.write("CUSTOM.LOG", "");
  }
  // Each call starts the program anew with these keys as its whole input. If they run out, the
  // program meets the end of its input. The size limit stands in for a full disk and covers every
  // file the run writes, its redirected output included.
  ProgramRun run(const std::string& keys, std::optional<long> sizeLimit = std::nullopt) {
    testing::ProgramRunOptions options;
    options.folder = folder.path();
    options.input = keys;
    options.fileSizeLimit = sizeLimit;
    return testing::runProgramRedirected(options);
  }
  ScratchFolder folder;
};

TEST_F(Conversion, DefaultCapacityConvertsLiveRecordsInOrder) {
  // The codes mark the edges of what counts as live: a blank, a lower-case "e" and a zero byte are
  // all flights, "D" is passed over, and `after` lies behind the empty slot and is lost. That
  // leaves a, b, f and z, the 4 in the message.
  const std::string a = record(' ', 1), b = record('e', 2), d = record('D', 3), f = record('F', 4),
                    z = record('\0', 5), after = record(' ', 6);
  folder.write("LOGBOOK.DAT", a + b + d + f + z + emptySlot() + after);

  const ProgramRun result = run("y\r\rk");

  EXPECT_EQ(result.exitStatus, 0) << result.output;
  EXPECT_EQ(folder.read("LOGBOOK.DAT"),
            slots({converted(a), converted(b), converted(f), converted(z)}, 10000));
  // The number is written with a space on either side and a CR LF after it. The other tests rely
  // on this form too.
  EXPECT_EQ(folder.read("VELM.CFG"), " 10000 \r\n");
  // The scratch file must not outlast a conversion that succeeded.
  EXPECT_FALSE(folder.exists("temp.DAT"));
  EXPECT_NE(result.output.find(" 4 Flight records converted! ..... press any key\r\n"),
            std::string::npos);
  EXPECT_TRUE(result.output.ends_with("VELM.CFG file created for  10000  flight records\r\n"))
      << result.output;
}

// A fraction is dropped for the number of slots but kept in the capacity file: "2.5" builds 2
// slots and writes " 2.5 ". Other notations are stored as plain decimals, so "&H10" becomes 16,
// "&O17" becomes 15 and "3e1" becomes 30. Blanks and quotes around the number fall away.
TEST_F(Conversion, CapacityAnswers) {
  struct Case {
    const char* answer;
    std::size_t slots;
    const char* capacityFile;
  };
  const std::string live = record(' ', 1);
  for (const Case& c :
       {Case{"500", 500, " 500 \r\n"}, Case{"2.5", 2, " 2.5 \r\n"}, Case{"  7  ", 7, " 7 \r\n"},
        Case{"3e1", 30, " 30 \r\n"}, Case{"&H10", 16, " 16 \r\n"}, Case{"&O17", 15, " 15 \r\n"},
        Case{"\"12\"", 12, " 12 \r\n"}}) {
    // Laid again each time, since the run before has put a converted logbook in its place.
    // VELM.CFG is left from that run, so its replacement is tested as well.
    folder.write("LOGBOOK.DAT", live + emptySlot());
    const ProgramRun result = run(std::string("y\r") + c.answer + "\rk");
    EXPECT_EQ(result.exitStatus, 0) << c.answer << result.output;
    EXPECT_EQ(folder.read("LOGBOOK.DAT"), slots({converted(live)}, c.slots)) << c.answer;
    EXPECT_EQ(folder.read("VELM.CFG"), c.capacityFile) << c.answer;
  }
}

TEST_F(Conversion, CapacityThatWouldLoseRecordsIsAskedAgain) {
  const std::string a = record(' ', 1), b = record(' ', 2), c = record(' ', 3);
  // Four slots but three live records: the "D" does not count towards the smallest capacity, so 3
  // is accepted.
  folder.write("LOGBOOK.DAT", a + record('D', 9) + b + c);

  // 2 would lose a record, 0 and 2E7 cannot be built, a comma is redone.
  const ProgramRun result = run("y\r2\r0\r2E7\r5,000\r3\rk");

  EXPECT_EQ(result.exitStatus, 0) << result.output;
  // The refused answers leave no trace, and the records fill the new logbook exactly, with no
  // empty slot at its end.
  EXPECT_EQ(folder.read("LOGBOOK.DAT"), slots({converted(a), converted(b), converted(c)}, 3));
  EXPECT_NE(result.output.find("Enter a number from 3 to 11302546\r\n"), std::string::npos);
  EXPECT_NE(result.output.find("Redo from start"), std::string::npos);
}

// The last record number is the largest capacity taken, one more is asked
// again. A file-size limit stops the 2 GB logbook that capacity starts.
TEST_F(Conversion, TheLastRecordNumberIsTheLargestCapacityTaken) {
  const std::string old = record(' ', 1);
  folder.write("LOGBOOK.DAT", old);
  // At 190 bytes a slot, slot 11302546 starts at byte 2,147,483,550, just under 2 GB, and the next
  // would start beyond it. The limit of a million bytes makes the run fail early in building that
  // file.
  const ProgramRun result = run("y\r11302547\r11302546\rk", 1'000'000);
  EXPECT_NE(result.output.find("Enter a number from 1 to 11302546\r\n"), std::string::npos)
      << result.output;
  EXPECT_EQ(result.exitStatus, 61) << result.output;  // "Disk full": the capacity was taken
  // The failure comes while the new logbook is being built, before the old one is touched.
  EXPECT_EQ(folder.read("LOGBOOK.DAT"), old);
}

TEST_F(Conversion, AnswersThatStopTheProgram) {
  // Written once for both answers: a stopped run has to leave it as it was, so the second run
  // finds the same file.
  folder.write("LOGBOOK.DAT", record(' ', 1));
  struct Case {
    const char* answer;
    int status;
    const char* message;
  };
  for (const Case& c : {Case{"1E39", 6, "Overflow"}, Case{"1.5%", 13, "Type mismatch"}}) {
    // No key follows the answer, because the program ends at the prompt. Neither value is asked
    // for again, unlike a number that is just out of range.
    const ProgramRun result = run(std::string("y\r") + c.answer + "\r");
    EXPECT_EQ(result.exitStatus, c.status) << c.answer;
    EXPECT_NE(
        result.output.find(std::string("\r\n") + c.message + " in module RAZAVIV  at address "),
        std::string::npos)
        << result.output;
    EXPECT_EQ(folder.read("LOGBOOK.DAT"), record(' ', 1));
    // Nothing is created until a capacity has been accepted, so neither file exists after a stop
    // at the prompt.
    EXPECT_FALSE(folder.exists("temp.DAT"));
    EXPECT_FALSE(folder.exists("VELM.CFG"));
  }
}

TEST_F(Conversion, OldLogbookShapes) {
  const std::string a = record(' ', 1), b = record(' ', 2);
  std::string partial = record('x', 3).substr(0, 100);
  // The cut record has 100 of its 190 bytes. The program reads the other 90 as zeros, so the
  // expected flight is made from the padded record and not from the part alone.
  std::string partialRead = partial + std::string(kRecord - 100, '\0');
  struct Case {
    const char* name;
    // nullopt means no file and an empty string a file without bytes; both must give a logbook of
    // empty slots.
    std::optional<std::string> old;
    std::string expected;  // for a capacity of 4
  };
  // In the last case the live records stand in slots 4 and 5, one of them beyond the capacity of
  // 4. Both must be kept, because a flight's new place is its number among the live records and
  // not its old slot.
  const Case cases[] = {
      {"missing", std::nullopt, slots({}, 4)},
      {"empty", std::string(), slots({}, 4)},
      {"no E slot", a + b, slots({converted(a), converted(b)}, 4)},
      {"partial last record", a + partial, slots({converted(a), converted(partialRead)}, 4)},
      {"only D slots", record('D', 1) + record('D', 2), slots({}, 4)},
      {"D slots push live records past the capacity",
       record('D', 7) + record('D', 8) + record('D', 9) + a + b + emptySlot(),
       slots({converted(a), converted(b)}, 4)},
  };
  for (const Case& c : cases) {
    // Clears away the result of the run before, so that the "missing" case holds wherever it
    // stands in the list. Removing a file that is not there is no error.
    std::filesystem::remove(folder.path() / "LOGBOOK.DAT");
    if (c.old) folder.write("LOGBOOK.DAT", *c.old);
    const ProgramRun result = run("y\r4\rk");
    EXPECT_EQ(result.exitStatus, 0) << c.name << result.output;
    EXPECT_EQ(folder.read("LOGBOOK.DAT"), c.expected) << c.name;
  }
}

TEST_F(Conversion, LowerCaseLogbookIsFound) {
  const std::string a = record(' ', 1);
  folder.write("logbook.dat", a);
  const ProgramRun result = run("y\r2\rk");
  EXPECT_EQ(result.exitStatus, 0) << result.output;
  // Either spelling may remain, but not both: a second file would mean that the old logbook was
  // left beside the new one.
  EXPECT_FALSE(folder.exists("logbook.dat") && folder.exists("LOGBOOK.DAT"));
  const std::string name = folder.exists("LOGBOOK.DAT") ? "LOGBOOK.DAT" : "logbook.dat";
  EXPECT_EQ(folder.read(name), slots({converted(a)}, 2));
}

TEST_F(Conversion, LeftoverScratchFileHasNoEffect) {
  const std::string a = record(' ', 1);
  folder.write("LOGBOOK.DAT", a);
  // The stale file has 50 records where the new logbook has 3, so old bytes would show behind the
  // end if the file were written over without being emptied. Its upper-case name also has to be
  // matched to the temp.DAT the program writes.
  folder.write("TEMP.DAT", std::string(50 * kRecord, 'Q'));
  const ProgramRun result = run("y\r3\rk");
  EXPECT_EQ(result.exitStatus, 0) << result.output;
  EXPECT_EQ(folder.read("LOGBOOK.DAT"), slots({converted(a)}, 3));
  EXPECT_FALSE(folder.exists("TEMP.DAT") || folder.exists("temp.DAT"));
}

// Two entries that differ only in case are one name: which of them a step
// would reach cannot be known, so the pass stops before it changes anything.
TEST_F(Conversion, SeveralSpellingsOfOneNameStopBeforeAnythingChanges) {
  const std::string a = record(' ', 1);
  // The clash may lie in the logbook, the scratch file or the capacity file, and the third case
  // has it without any logbook. In each the program must stop, even where one of the two files
  // looks like the obvious choice.
  const std::map<std::string, std::string> cases[] = {
      {{"LOGBOOK.DAT", a}, {"TEMP.DAT", "stale"}, {"temp.DAT", slots({converted(a)}, 3)}},
      {{"LOGBOOK.DAT", a}, {"logbook.dat", record('x', 2)}},
      {{"TEMP.DAT", slots({converted(a)}, 3)}, {"Temp.dat", "stale"}},
      {{"LOGBOOK.DAT", a}, {"VELM.CFG", " 3 \r\n"}, {"velm.cfg", "other"}},
  };
  for (const auto& files : cases) {
    // Upper case sorts before lower, so the last key is the odd spelling of the case: "temp.DAT",
    // "logbook.dat", "Temp.dat" or "velm.cfg".
    SCOPED_TRACE(files.rbegin()->first);
    // A folder of its own for each case; in the fixture's folder the files would pile up, and one
    // clash could hide the next.
    ScratchFolder own;
    own.write("PILOT.BLD", testing::emptyFormImage());
    own.write("CUSTOM.LOG", "");
    for (const auto& [name, bytes] : files) own.write(name, bytes);
    const ProgramRun result = testing::runProgramRedirected(own.path(), "y\r3\rk");
    EXPECT_EQ(result.exitStatus, 58) << result.output;
    EXPECT_NE(result.output.find("\r\nFile already exists in module RAZAVIV  at address "),
              std::string::npos);
    std::size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(own.path())) {
      (void)entry;
      ++entries;
    }
    // The 2 are PILOT.BLD and CUSTOM.LOG. The count finds a file that was added, and the loop
    // after it one that was changed or removed.
    EXPECT_EQ(entries, files.size() + 2);
    for (const auto& [name, bytes] : files) EXPECT_EQ(own.read(name), bytes) << name;
  }
}

TEST_F(Conversion, LoneScratchFileBecomesTheLogbook) {
  const std::string a = converted(record(' ', 1)), b = converted(record(' ', 2));
  // The records are already in converted form and are expected back unchanged, so converting them
  // a second time must not alter them. The five slots shrink to the three asked for, which still
  // hold both flights.
  folder.write("TEMP.DAT", slots({a, b}, 5));
  const ProgramRun result = run("y\r3\rk");
  EXPECT_EQ(result.exitStatus, 0) << result.output;
  EXPECT_EQ(folder.read("LOGBOOK.DAT"), slots({a, b}, 3));
}

// The capacity file changes only with the logbook: the old one stays beside
// the old logbook, the new one waits under its scratch name.
TEST_F(Conversion, InputEndingInTheKeyWaitLeavesBothLogbooks) {
  const std::string a = record(' ', 1);
  folder.write("LOGBOOK.DAT", a);
  folder.write("VELM.CFG", " 3000 \r\n");
  // The keys end after the capacity, so the final key wait meets the end of the input. The program
  // treats that as a quiet end with status 0 and replaces nothing.
  const ProgramRun result = run("y\r2\r");
  EXPECT_EQ(result.exitStatus, 0) << result.output;
  EXPECT_EQ(folder.read("LOGBOOK.DAT"), a);
  // The new logbook is complete by then, and just the exchange of the files is outstanding.
  EXPECT_EQ(folder.read("temp.DAT"), slots({converted(a)}, 2));
  EXPECT_EQ(folder.read("VELM.CFG"), " 3000 \r\n");
  EXPECT_EQ(folder.read("VELM.NEW"), " 2 \r\n");
  EXPECT_EQ(result.output.find("VELM.CFG file created"), std::string::npos);
}

// The disk fills during the pre-fill, inside the first block of empty slots,
// exactly at its end, or inside the second: only whole slots stay. The
// pre-fill writes the slots after the two the scan is to write, which are
// left unwritten (zero bytes). (The limit holds for the redirected output
// too, so it is never very small.)
TEST_F(Conversion, DiskFullLeavesTheOldLogbookUnchangedAndOnlyWholeSlots) {
  const std::string old = record(' ', 1) + record(' ', 2);
  // The first 2 slots are those kept for the scan; the block after them ends at 5506 * 190 =
  // 1,046,140 bytes.
  constexpr std::size_t kFirstBlockEnd = (2 + 5504) * kRecord;  // one write of empty slots
  // The default capacity needs 10000 * 190 = 1,900,000 bytes, which is more than any of these
  // limits, so the pre-fill cannot finish. The first limit is 9,507 bytes: room for 50 slots and 7
  // bytes over, which must not stay in the file.
  for (const std::size_t limit : {50 * kRecord + 7, kFirstBlockEnd, kFirstBlockEnd + 100,
                                  kFirstBlockEnd + 3000 * kRecord + kRecord - 1}) {
    SCOPED_TRACE(limit);
    folder.write("LOGBOOK.DAT", old);
    const ProgramRun result = run("y\r\rk", static_cast<long>(limit));
    EXPECT_EQ(result.exitStatus, 61) << result.output;
    EXPECT_NE(result.output.find("\r\nDisk full in module RAZAVIV  at address "),
              std::string::npos);
    EXPECT_EQ(folder.read("LOGBOOK.DAT"), old);
    // The division drops the part of a slot that did not fit. With the first limit 9507 / 190
    // gives 50, so two zero slots and 48 empty ones are expected.
    EXPECT_EQ(folder.read("temp.DAT"),
              std::string(2 * kRecord, '\0') + slots({}, limit / kRecord - 2));
    EXPECT_FALSE(folder.exists("VELM.CFG"));
  }
}

// Logbooks longer than a read-ahead block, whose length is no multiple of a
// record, with runs of "D" slots across the block edges (a block holds 2,758
// records): every live record is converted in order.
TEST_F(Conversion, LargeLogbooksAcrossReadAheadBlocks) {
  constexpr std::size_t kBlock = 2758;
  // Above the number of slots in each logbook below, so no capacity is refused and empty slots
  // remain at the end of each result.
  constexpr std::size_t kCapacity = 2 * kBlock + 200;
  // Builds the old logbook and the expected new one side by side. Slots count from 1. An `emptyAt`
  // beyond `count` means no "E" slot, which is why two cases pass kCapacity + 1.
  const auto logbook = [](std::size_t count, const std::vector<std::size_t>& deleted,
                          std::size_t emptyAt, std::size_t partialBytes) {
    std::string old;
    std::vector<std::string> live;
    for (std::size_t n = 1; n <= count; ++n) {
      const bool gone = std::find(deleted.begin(), deleted.end(), n) != deleted.end();
      const std::string r =
          n == emptyAt ? emptySlot() : record(gone ? 'D' : 'x', static_cast<int>(n));
      old += r;
      // Records from the "E" slot on still go into the old file, but no longer into the expected
      // one.
      if (!gone && n < emptyAt) live.push_back(converted(r));
    }
    // A tail behind an "E" would not be read, so one is added just where there is no "E". It then
    // counts as a live flight, padded with zeros to a full record.
    if (partialBytes > 0 && emptyAt > count) {
      const std::string part = record(' ', 0).substr(0, partialBytes);
      old += part;
      live.push_back(converted(part + std::string(kRecord - partialBytes, '\0')));
    }
    return std::pair(old, slots(live, kCapacity));
  };
  std::vector<std::size_t> acrossEdges;
  // With 2,758 records to a block this deletes slots 2754 to 2764, and the next line slots 5514 to
  // 5518, so each run starts before an edge and ends after it.
  for (std::size_t n = kBlock - 4; n <= kBlock + 6; ++n) acrossEdges.push_back(n);
  for (std::size_t n = 2 * kBlock - 2; n <= 2 * kBlock + 2; ++n) acrossEdges.push_back(n);
  struct Case {
    const char* name;
    std::pair<std::string, std::string> files;
  };
  // The second case leaves a single byte after 5,516 whole records, and that byte still makes a
  // flight. In the third, slots 2757 and 2758 are deleted and the "E" is slot 2759, so the data
  // ends right where the second block begins and the 20 records after it are left out.
  const Case cases[] = {
      {"D runs across both edges, cut last record",
       logbook(2 * kBlock + 12, acrossEdges, kCapacity + 1, 77)},
      {"last whole record at an edge, one byte more",
       logbook(2 * kBlock, {kBlock, kBlock + 1, 2 * kBlock}, kCapacity + 1, 1)},
      {"E slot first of the second block",
       logbook(kBlock + 21, {kBlock - 1, kBlock}, kBlock + 1, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    folder.write("LOGBOOK.DAT", c.files.first);
    const ProgramRun result = run("y\r" + std::to_string(kCapacity) + "\rk");
    EXPECT_EQ(result.exitStatus, 0) << result.output;
    // Compared with == inside EXPECT_TRUE, so that a failure does not print two strings of over a
    // million bytes.
    EXPECT_TRUE(folder.read("LOGBOOK.DAT") == c.files.second);
  }
}

TEST_F(Conversion, WriteProtectedLogbookIsNeverRemoved) {
  const std::string a = record(' ', 1);
  folder.write("LOGBOOK.DAT", a);
  // On POSIX systems, removing or replacing a file depends on the rights to its folder and not on
  // the file's own mode. The refusal therefore has to come from the program's own look at the
  // file.
  std::filesystem::permissions(folder.path() / "LOGBOOK.DAT", std::filesystem::perms::owner_read);
  const ProgramRun result = run("y\r2\rk");
  EXPECT_EQ(result.exitStatus, 75) << result.output;
  EXPECT_NE(result.output.find("\r\nPath/File access error in module RAZAVIV  at address "),
            std::string::npos);
  EXPECT_EQ(folder.read("LOGBOOK.DAT"), a);
  // The finished logbook is kept under its scratch name, so the work is not lost when the exchange
  // is refused.
  EXPECT_EQ(folder.read("temp.DAT"), slots({converted(a)}, 2));
  // The capacity file goes with the new logbook, so it must not appear while the old one is still
  // in place.
  EXPECT_FALSE(folder.exists("VELM.CFG"));
}

TEST_F(Conversion, DecliningChangesNothing) {
  folder.write("LOGBOOK.DAT", record(' ', 1));
  // Agreement takes the single letter, as "y" does in the other tests: the full word "yes"
  // declines in either case, and so does a bare Enter.
  for (const char* answer : {"", "n", "yes", "YES", " N "}) {
    const ProgramRun result = run(std::string(answer) + "\r");
    // Declining is a normal end and no error, and the logbook can serve again for the next answer.
    EXPECT_EQ(result.exitStatus, 0) << answer;
    EXPECT_EQ(folder.read("LOGBOOK.DAT"), record(' ', 1));
    EXPECT_FALSE(folder.exists("temp.DAT") || folder.exists("VELM.CFG")) << answer;
  }
}

}  // namespace
}  // namespace lbc
