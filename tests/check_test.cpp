// logbook-convert --check, the real program with redirected streams: each
// line of the report over a small fixture, its exit status, that it changes
// nothing in the folder, and that a conversion of the same folder then does
// what the report said.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/logbook_records.h"
#include "support/program_run.h"

namespace lbc {
namespace {

using testing::ProgramRun;
using testing::record;
using testing::ScratchFolder;

// A record whose item 6 (field 7, offset 42) reads `item6`, so that it is
// shown unless that reads as zero, with `field9` in field 9 (offset 52).
std::string shownRecord(int serial, std::string item6 = "  1.5", std::string field9 = "  2.0") {
  std::string bytes = record('L', serial);
  // Each text must be five characters long, since it takes the place of five bytes: "1.5% "
  // carries its trailing space for that. A shorter or longer text would change the record's length
  // and shift the slots that follow it in a joined logbook.
  bytes.replace(42, 5, item6);
  bytes.replace(52, 5, field9);
  return bytes;
}

// The count and character form of the constructor gives real zero bytes. Such a slot is neither
// "E" nor "D", so it does not end the data and is counted as a flight.
std::string zeroSlot() { return std::string(testing::kRecordBytes, '\0'); }

// Nothing is put between the records, so slot n starts at byte (n - 1) * 190. The slot numbers in
// the expected reports rest on this.
std::string join(const std::vector<std::string>& records) {
  std::string file;
  for (const std::string& r : records) file += r;
  return file;
}

// The labels and the form beside a logbook; nothing for a logbook of nullopt.
void layFolder(const ScratchFolder& folder, const std::optional<std::string>& logbook) {
  // Both files are laid in each folder because a missing label file or a short form image is
  // itself a stop, which would hide what the report says about the logbook.
  folder.write("CUSTOM.LOG", testing::examplesFile("CUSTOM.LOG"));
  folder.write("PILOT.BLD", testing::emptyFormImage());
  // An empty string would still create a LOGBOOK.DAT of zero length; nullopt leaves the name free,
  // which the report calls missing.
  if (logbook) folder.write("LOGBOOK.DAT", *logbook);
}

// Runs --check with no input at all, so a check that waited for a key would meet the end of its
// input instead of an answer.
ProgramRun check(const ScratchFolder& folder) {
  return testing::runProgramRedirected({folder.path(), "", std::nullopt, std::nullopt},
                                       {{"--check"}, {}});
}

// A logbook with records after its "E", a bad field and a zero slot.
const std::string kTroubledLogbook =
    join({shownRecord(1), record('L', 2), zeroSlot(), record('D', 4),
          shownRecord(5, "  3.0", "1.5% "), testing::emptySlot(), record('L', 7), record('L', 8)});

// One folder, one command line and what the report must say. The expected status is 1 where the
// report ends in a stop and 0 where it foretells success, even with warnings. The last two members
// have defaults, so a plain --check case leaves them off.
struct ReportCase {
  const char* name;
  std::optional<std::string> logbook;
  int status;
  // Matched as substrings, so an entry may break off before a figure that depends on the machine,
  // as "the largest capacity that fits: " does.
  std::vector<std::string> lines;        // each must be in the report
  // Used where a warning must give way to another one, such as the partial tail that lies after
  // the "E".
  std::vector<std::string> absent = {};  // none of these may be
  std::vector<std::string> arguments = {"--check"};
};

// In the first case slots 1, 2, 3 and 5 are flights, the zero slot among them, and slot 4 is a
// "D": that makes slot 5 flight 4. Slots 1 and 5 have a nonzero item 6, but the scan stops at slot
// 5, so one record is shown. The partial file has 2 * 190 + 57 = 437 bytes and counts as 3 slots.
// Its tail is a flight there, while a tail after an "E" is listed with the slots left out.
const std::vector<ReportCase> kReportCases = {
    {"records after the E, a bad field and a zero slot",
     kTroubledLogbook,
     1,
     {"  0.0015 MB (1,520 bytes), 8 slots of 190 bytes",
      "  4 flight records would be converted, renumbered from 1",
      "  1 deleted record (\"D\") would be passed over",
      "  the data ends at slot 6, the first empty slot (\"E\")",
      "  WARNING: 2 slots after slot 6 look like flights (slots 7 to 8):",
      "  WARNING: they will NOT be converted, and the conversion removes the old logbook.",
      "  WARNING: 1 slot holds zero bytes only (slot 3): each would become a flight record",
      "  WARNING: 3 records have the type code \"L\" (0x4C) (slots 1, 2, 5): they become "
      "flights (\"F\")",
      "  slot 5 (flight 4), date \"flight 5\", aircraft \"\":",
      "    field 9, the form's row 13, column 25 (row label \"Multi eng\"):",
      "    the text \"1.5% \" gives \"Type mismatch\"",
      "  To go on: correct each of these flights in the logbook program, or mark it deleted.",
      "  the smallest capacity that keeps every flight: 4",
      "  1 record would be shown, 0.2 s each: 1 s",
      "A conversion would stop: \"Type mismatch\" at slot 5, field 9, during the scan; the old "
      "logbook would stay as it is"}},
    {"a clean logbook",
     join({shownRecord(1), shownRecord(2, "    0"), record('e', 3), testing::emptySlot()}),
     0,
     {"  3 flight records would be converted, renumbered from 1",
      "  0 deleted records (\"D\") would be passed over",
      "  the data ends at slot 4, the first empty slot (\"E\")", "  row 11: \"Single eng\"",
      "  row 21: \"Simulator\"", "  read: the form is shown as the file holds it",
      "  WARNING: 1 record has the type code \"e\" (0x65) (slot 3): it becomes a flight (\"F\")",
      "  judged: the capacity 10000 (the default), 10000 slots",
      "  a capacity of 10000 needs 1.90 MB (", "  the largest capacity that fits: ",
      "  can be written: temp.DAT and VELM.CFG can be created, and renamed",
      "  1 record would be shown, 0.2 s each: 1 s", "A conversion would succeed."}},
    {"no E, a partial last slot",
     join({shownRecord(1), record('L', 2)}) + std::string(57, 'x'),
     0,
     {"  0.00044 MB (437 bytes), 3 slots of 190 bytes",
      "  no empty slot (\"E\"): the data runs to the end of the file",
      "  3 flight records would be converted, renumbered from 1",
      "  WARNING: the length is not a multiple of 190: the last 57 bytes would be read as slot "
      "3, with zero bytes after them"}},
    {"deleted slots and a partial tail after the E",
     join({record('F', 1), testing::emptySlot(), record('D', 3), record('D', 4), record(' ', 5)}) +
         std::string(20, 'x'),
     0,
     {"  WARNING: 2 slots after slot 2 look like flights (slots 5 to 6):",
      "  2 deleted records (\"D\") after slot 2 (slots 3 to 4) would be left out as well"},
     {"not a multiple of 190", "type code"}},
    {"a field 7 too large for any number",
     join({shownRecord(1, "9E999")}),
     1,
     {"    field 7, the form's row 6, column 68:", "    the text \"9E999\" gives \"Overflow\"",
      "A conversion would stop: \"Overflow\" at slot 1, field 7, during the scan"}},
    {"more flights than the default capacity",
     join(std::vector<std::string>(10001, record('F', 1))),
     1,
     {"  the smallest capacity that keeps every flight: 10001",
      "A conversion would stop: the prompt refuses the capacity 10000 (the default) and asks "
      "again: type a number from 10001 to 11302546"}},
    {"a typed capacity",
     join(std::vector<std::string>(10001, record('F', 1))),
     0,
     {"  judged: the capacity \"10001.7\", 10001 slots", "  a capacity of 10001.7 needs 1.90 MB ("},
     {},
     {"-c", "10001.7"}},
    {"a typed capacity the prompt stops at",
     join({record('F', 1)}),
     1,
     {"A conversion would stop: the capacity \"1E39\" stops the program at the prompt: "
      "\"Overflow\""},
     {},
     {"--check", "--capacity", "1E39"}},
    {"no logbook",
     std::nullopt,
     0,
     {"  WARNING: LOGBOOK.DAT is missing: a conversion would make a new, empty logbook",
      "  the smallest capacity that keeps every flight: 1",
      "  0 records would be shown, 0.2 s each: 0 s", "A conversion would succeed."}},
};

TEST(Check, ReportsEachLineOfALogbook) {
  for (const ReportCase& c : kReportCases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case, so that no file of one case can change the report on the next.
    ScratchFolder folder;
    layFolder(folder, c.logbook);
    // The case's own arguments are passed here instead of calling check(), because some cases
    // judge a typed capacity. Both the short form "-c N" and the long "--check --capacity N" are
    // covered.
    const ProgramRun run = testing::runProgramRedirected(
        {folder.path(), "", std::nullopt, std::nullopt}, {c.arguments, {}});
    EXPECT_EQ(run.exitStatus, c.status);
    // A foretold stop is a result of the check and belongs in the report, so standard error stays
    // empty even when the status is 1.
    EXPECT_EQ(run.errors, "");
    EXPECT_TRUE(run.output.starts_with("logbook-convert --check: ")) << run.output;
    // The lines are looked up one by one, so their order in the report is not tested. On a failure
    // the whole report is printed beside the line.
    for (const std::string& line : c.lines) {
      EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n--- in ---\n" << run.output;
    }
    for (const std::string& text : c.absent) {
      EXPECT_EQ(run.output.find(text), std::string::npos) << text << "\n--- in ---\n" << run.output;
    }
  }
}

// The folder's listing with each file's bytes, length and modification and
// change times (a read may move a file's access time on; nothing else).
std::map<std::string, std::string> folderState(const ScratchFolder& folder) {
  std::map<std::string, std::string> state;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    // The word struct is needed: the function stat has the same name and hides the type.
    struct stat status {};
    // EXPECT and not ASSERT, because an ASSERT returns without a value and cannot stand in a
    // function that returns a map.
    EXPECT_EQ(stat(entry.path().c_str(), &status), 0);
    const std::string name = entry.path().filename().string();
    // The mode is part of the state too, so a changed permission shows up like a changed byte. The
    // length needs no entry of its own, as it follows from the bytes.
    state[name] =
        folder.read(name) + "|" + std::to_string(status.st_mode) + "|" +
        std::to_string(status.st_mtim.tv_sec) + "." + std::to_string(status.st_mtim.tv_nsec) + "|" +
        std::to_string(status.st_ctim.tv_sec) + "." + std::to_string(status.st_ctim.tv_nsec);
  }
  // The folder's own modification time moves when an entry is created, renamed or removed. It can
  // therefore betray a trial file that the check made and deleted again, which the listing alone
  // would miss.
  struct stat status {};
  EXPECT_EQ(stat(folder.path().c_str(), &status), 0);
  // The key "." cannot clash with a file, since directory_iterator skips the dot entries.
  state["."] = std::to_string(status.st_mtim.tv_sec) + "." + std::to_string(status.st_mtim.tv_nsec);
  return state;
}

TEST(Check, ChangesNothingInTheFolder) {
  ScratchFolder folder;
  layFolder(folder, kTroubledLogbook);
  // A scratch file and a capacity file are there beforehand, so the test also covers that the
  // check neither clears nor rewrites what a conversion would replace.
  folder.write("temp.DAT", "a scratch file left by an earlier run");
  folder.write("VELM.CFG", " 500 \r\n");
  const auto before = folderState(folder);
  const ProgramRun run = check(folder);
  // The bad field in slot 5 makes the status 1; the check has then really gone through the logbook
  // before the folder is compared.
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(folderState(folder), before);
}

// What the report foretells, the conversion then does: it stops at the bad
// field with the message named, and once that is mended it converts the
// records the report counted and none after the "E".
TEST(Check, TheConversionThenDoesWhatTheReportSaid) {
  ScratchFolder folder;
  layFolder(folder, kTroubledLogbook);
  ASSERT_EQ(check(folder).exitStatus, 1);
  // The keys are "y" and Enter to agree, a bare Enter for the default capacity of 10000, and "k"
  // for the key wait at the end. The stop comes earlier, so "k" is not reached in this run.
  const ProgramRun stopped = testing::runProgramRedirected(folder.path(), "y\r\rk");
  EXPECT_EQ(stopped.exitStatus, 13) << stopped.output;
  EXPECT_NE(stopped.output.find("Type mismatch in module"), std::string::npos) << stopped.output;
  // The scan fails before the old logbook is replaced, as the report's last line says.
  EXPECT_EQ(folder.read("LOGBOOK.DAT"), kTroubledLogbook);

  std::string mended = kTroubledLogbook;
  // Slot 5 starts at 4 * 190 = 760 and field 9 lies 52 bytes further on, so bytes 812 to 816
  // change from "1.5% " to a number of the same length.
  mended.replace(4 * testing::kRecordBytes + 52, 5, "  1.5");
  folder.write("LOGBOOK.DAT", mended);
  const ProgramRun checked = check(folder);
  // An ASSERT, because the conversion below proves nothing about the report unless the check has
  // first foretold success.
  ASSERT_EQ(checked.exitStatus, 0) << checked.output;
  EXPECT_NE(checked.output.find("  4 flight records would be converted"), std::string::npos);
  const ProgramRun converted = testing::runProgramRedirected(folder.path(), "y\r\rk");
  EXPECT_EQ(converted.exitStatus, 0) << converted.output;
  EXPECT_NE(converted.output.find(" 4 Flight records converted!"), std::string::npos);
  // The whole file is compared, so a record taken from behind the "E" would show as well as a
  // wrong count.
  EXPECT_EQ(folder.read("LOGBOOK.DAT"), testing::convertedLogbook(mended, 10000));
}

// The files and names a conversion would stop at, each found before it runs.
TEST(Check, NamesWhatWouldStopTheConversion) {
  // A folder to lay, one line the check must print for it, and the error the real conversion then
  // has to meet.
  struct Case {
    const char* name;
    std::function<void(const ScratchFolder&)> lay;
    std::string line;
    const char* conversionStop;  // the report a conversion then ends with; null: none
  };
  // permissions() replaces the whole mode by default, so naming the read bits takes the write bits
  // away.
  const auto readOnly = [](const ScratchFolder& folder, const char* name) {
    std::filesystem::permissions(folder.path() / name, std::filesystem::perms::owner_read |
                                                           std::filesystem::perms::group_read);
  };
  const std::vector<Case> cases = {
      {"no label file",
       [](const ScratchFolder& f) {
         // This logbook has a bad field as well. The report must name the missing label file and
         // not "Type mismatch", since the conversion meets that stop first.
         layFolder(f, kTroubledLogbook);
         std::filesystem::remove(f.path() / "CUSTOM.LOG");
       },
       "A conversion would stop: CUSTOM.LOG: \"File not found\", before the title screen",
       "File not found"},
      {"a form image shorter than its header",
       [](const ScratchFolder& f) {
         layFolder(f, record('L', 1));
         f.write("PILOT.BLD", "\xFD\x00");
       },
       "A conversion would stop: PILOT.BLD: \"Bad file mode\", before any logbook file is opened",
       "Bad file mode"},
      {"two spellings of the logbook",
       [](const ScratchFolder& f) {
         layFolder(f, record('L', 1));
         // Needs a file system that tells upper from lower case; elsewhere this would overwrite
         // the first file instead of adding a second.
         f.write("logbook.dat", record('L', 2));
       },
       "A conversion would stop: \"File already exists\": two files of the folder differ only in "
       "the case of their names",
       "File already exists"},
      {"a read-only logbook",
       [&](const ScratchFolder& f) {
         layFolder(f, record('L', 1));
         // The write bits go last, because layFolder still has to write the file.
         readOnly(f, "LOGBOOK.DAT");
       },
       "A conversion would stop: LOGBOOK.DAT (a file) is read-only and cannot be replaced: "
       "\"Path/File access error\", after the last key; the new logbook would be left in TEMP.DAT",
       "Path/File access error"},
      {"a read-only capacity file",
       [&](const ScratchFolder& f) {
         layFolder(f, record('L', 1));
         // The lower-case spelling shows that the name is found whatever its case, and that the
         // report gives it as it stands in the folder.
         f.write("velm.cfg", " 9 \r\n");
         readOnly(f, "velm.cfg");
       },
       "A conversion would stop: velm.cfg (a file) is read-only and cannot be written: "
       "\"Path/File access error\"",
       "Path/File access error"},
      {"a folder under the logbook's name",
       [](const ScratchFolder& f) {
         layFolder(f, std::nullopt);
         // The folder was laid without a logbook, which leaves the name free for a directory.
         std::filesystem::create_directory(f.path() / "LOGBOOK.DAT");
       },
       "A conversion would stop: LOGBOOK.DAT (a folder) is no file: \"Path/File access error\", "
       "before anything is changed",
       "Path/File access error"},
      {"a FIFO under the capacity file's name",
       [](const ScratchFolder& f) {
         layFolder(f, record('L', 1));
         // Opening a FIFO to read normally blocks until a writer comes, so a program that opened
         // it without looking at its type could hang here. The ASSERT is allowed because the
         // lambda returns nothing.
         ASSERT_EQ(mkfifo((f.path() / "velm.cfg").c_str(), 0644), 0);
       },
       "A conversion would stop: velm.cfg (a FIFO (named pipe)) is no file: \"Path/File access "
       "error\", before anything is changed",
       "Path/File access error"},
      {"a lone scratch file",
       [](const ScratchFolder& f) {
         layFolder(f, std::nullopt);
         // With no LOGBOOK.DAT beside it, this file counts as the logbook. That is a note in the
         // report and no stop.
         f.write("TEMP.DAT", join({record('F', 1), record('F', 2), testing::emptySlot()}));
       },
       "  off, would be taken up as the logbook first. What follows is TEMP.DAT.", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    c.lay(folder);
    const ProgramRun run = check(folder);
    // The status is derived from the expected line: one that starts with "A conversion would stop"
    // calls for 1. The lone scratch file's line starts with two spaces and so calls for 0.
    EXPECT_EQ(run.exitStatus, c.line.starts_with("A conversion would stop") ? 1 : 0);
    EXPECT_NE(run.output.find(c.line), std::string::npos) << run.output;
    // The conversion runs in the folder that was just checked, which is a fair trial because the
    // check leaves the folder unchanged.
    const ProgramRun conversion = testing::runProgramRedirected(folder.path(), "y\r\rk");
    if (c.conversionStop) {
      // Adding " in module" ties the match to the program's closing error report and not to some
      // other mention of the same words.
      EXPECT_NE(conversion.output.find(std::string(c.conversionStop) + " in module"),
                std::string::npos)
          << conversion.output;
    } else {
      EXPECT_EQ(conversion.exitStatus, 0) << conversion.output;
    }
  }
}

}  // namespace
}  // namespace lbc
