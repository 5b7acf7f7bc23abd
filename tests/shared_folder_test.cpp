// The real program in a folder that is not its alone: links under the data
// files' names, a hard-link snapshot beside it, a second copy of the
// program, the logbook program writing while it runs, and standard streams
// that were closed. Nothing outside the folder is written or created, and
// no flight is lost.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "support/logbook_records.h"
#include "support/program_run.h"
#include "support/pty_harness.h"

namespace lbc {
namespace {

namespace fs = std::filesystem;
using testing::converted;
using testing::emptySlot;
using testing::ProgramRun;
using testing::PtyHarness;
using testing::PtyOptions;
using testing::record;
using testing::ScratchFolder;
using testing::slots;

constexpr const char* kKeys = "y\r20\rk";  // go on, a capacity of 20, the last key

// A record that is shown on the form, with its pause: item 6 is not zero.
std::string shownRecord(int serial) {
  std::string bytes = record(' ', serial);
  bytes.replace(42, 5, "  1.0");
  return bytes;
}

// Every entry under `root`, as a path relative to it, with what it is: a
// file's bytes, a link's target, or a folder.
std::map<std::string, std::string> everything(const fs::path& root) {
  std::map<std::string, std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = fs::relative(entry.path(), root).string();
    if (entry.is_symlink()) {
      found[name] = "-> " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_directory()) {
      found[name] = "(folder)";
    } else {
      std::ifstream in(entry.path(), std::ios::binary);
      found[name] = std::string(std::istreambuf_iterator<char>(in), {});
    }
  }
  return found;
}

struct SharedFolder : ::testing::Test {
  void SetUp() override {
    here = folder.path() / "logbook";
    outside = folder.path() / "elsewhere";
    fs::create_directories(here);
    fs::create_directories(outside);
    write(here / "PILOT.BLD", testing::emptyFormImage());
    write(here / "CUSTOM.LOG", "");
  }
  static void write(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  static std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  ProgramRun run(const std::string& keys = kKeys) const {
    return testing::runProgramRedirected(here, keys);
  }
  PtyOptions ptyOptions() const {
    PtyOptions options;
    options.workingDirectory = here;
    return options;
  }
  ScratchFolder folder;
  fs::path here;     // the pilot's folder, where the program runs
  fs::path outside;  // a folder the program has no business in
};

const std::string kOldLogbook = record(' ', 1) + record('D', 2) + record('x', 3) + emptySlot();
const std::string kNewLogbook = slots({converted(record(' ', 1)), converted(record('x', 3))}, 20);

// A link or a second name under a name the program writes loses that name;
// what it led to keeps every byte, and nothing is made where it led.
TEST_F(SharedFolder, NothingOutsideTheFolderIsWrittenOrCreated) {
  struct Case {
    const char* what;
    std::function<void(const fs::path& here, const fs::path& outside)> plant;
  };
  const std::vector<Case> cases = {
      {"temp.DAT a link to a file outside",
       [](const auto& h, const auto& o) {
         write(o / "thesis.txt", std::string(1050, 't'));
         fs::create_symlink(o / "thesis.txt", h / "temp.DAT");
       }},
      {"temp.DAT a link to nothing outside",
       [](const auto& h, const auto& o) { fs::create_symlink(o / "new.txt", h / "temp.DAT"); }},
      {"VELM.CFG a link to a file outside",
       [](const auto& h, const auto& o) {
         write(o / "authorized_keys", "ssh-ed25519 AAAA pilot\n");
         fs::create_symlink(o / "authorized_keys", h / "VELM.CFG");
       }},
      {"VELM.CFG a link to nothing outside",
       [](const auto& h, const auto& o) { fs::create_symlink(o / "made.txt", h / "velm.cfg"); }},
      {"VELM.NEW a link to a file outside",
       [](const auto& h, const auto& o) {
         write(o / "notes.txt", "notes");
         fs::create_symlink(o / "notes.txt", h / "VELM.NEW");
       }},
      {"a hard-link snapshot of the folder",
       [](const auto& h, const auto& o) {
         write(h / "VELM.CFG", " 3000 \r\n");
         write(h / "temp.DAT", std::string(380, 'Q'));
         fs::create_directory(o / "snapshot");
         for (const char* name : {"LOGBOOK.DAT", "VELM.CFG", "temp.DAT"}) {
           fs::create_hard_link(h / name, o / "snapshot" / name);
         }
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write(here / "LOGBOOK.DAT", kOldLogbook);
    c.plant(here, outside);
    const auto before = everything(outside);
    const ProgramRun result = run();
    EXPECT_EQ(result.exitStatus, 0) << result.output;
    EXPECT_EQ(everything(outside), before);
    EXPECT_EQ(read(here / "LOGBOOK.DAT"), kNewLogbook);
    for (const char* name : {"LOGBOOK.DAT", "VELM.CFG"}) {
      const fs::path entry = fs::exists(here / name) ? here / name : here / "velm.cfg";
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(entry))) << name;
    }
    EXPECT_EQ(read(fs::exists(here / "VELM.CFG") ? here / "VELM.CFG" : here / "velm.cfg"),
              " 20 \r\n");
    EXPECT_FALSE(fs::exists(fs::symlink_status(here / "temp.DAT")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(here / "VELM.NEW")));
    for (const auto& entry : fs::directory_iterator(outside)) fs::remove_all(entry.path());
    for (const char* name : {"LOGBOOK.DAT", "VELM.CFG", "velm.cfg"}) fs::remove(here / name);
  }
}

// A logbook that is a link is converted where it lives: the link stays, the
// file it leads to becomes the new logbook, and the scratch file comes and
// goes beside it. A link to nothing (a stick not plugged in) creates nothing.
TEST_F(SharedFolder, ALinkedLogbookIsConvertedWhereItLives) {
  fs::create_directory(outside / "stick");
  write(outside / "stick" / "logbook.dat", kOldLogbook);
  fs::create_symlink(outside / "stick" / "logbook.dat", here / "LOGBOOK.DAT");
  ProgramRun result = run();
  EXPECT_EQ(result.exitStatus, 0) << result.output;
  EXPECT_EQ(fs::read_symlink(here / "LOGBOOK.DAT"), outside / "stick" / "logbook.dat");
  EXPECT_EQ(read(outside / "stick" / "logbook.dat"), kNewLogbook);
  EXPECT_EQ(everything(outside).size(), 2u) << "the stick holds only the logbook";
  EXPECT_EQ(read(here / "VELM.CFG"), " 20 \r\n");

  fs::remove_all(outside / "stick");
  fs::remove(here / "VELM.CFG");
  const auto before = everything(folder.path());
  result = run();
  EXPECT_EQ(result.exitStatus, 53) << result.output;
  EXPECT_NE(result.output.find("File not found in module RAZAVIV"), std::string::npos);
  EXPECT_EQ(everything(folder.path()), before);
}

// The logbook program writing beside the run: whenever the logbook changes
// after it was counted, the run stops with "Permission denied", the changed
// logbook is kept, and the old capacity file stays.
TEST_F(SharedFolder, ALogbookChangedWhileTheProgramRunsIsKept) {
  std::string logbook;
  for (int serial = 1; serial <= 8; ++serial) logbook += shownRecord(serial);
  const std::string withAFlightMore = logbook + shownRecord(9) + emptySlot();
  logbook += emptySlot();
  struct Case {
    const char* what;
    const char* waitFor;  // what the screen shows when the flight is added
    const char* keysAfter;
  };
  for (const Case& c : {Case{"after the count", "How many flight records", "20\r"},
                        Case{"during the display", "  1 Flts", ""},
                        Case{"at the last key", "press any key", "k"}}) {
    SCOPED_TRACE(c.what);
    write(here / "LOGBOOK.DAT", logbook);
    write(here / "VELM.CFG", " 3000 \r\n");
    PtyHarness pty(ptyOptions());
    ASSERT_TRUE(pty.waitForText("Do You Want to Continue"));
    pty.sendKeys("y\r");
    if (std::string_view(c.waitFor) != "How many flight records") {
      ASSERT_TRUE(pty.waitForText("How many flight records"));
      pty.sendKeys("20\r");
    }
    ASSERT_TRUE(pty.waitForText(c.waitFor));
    // The logbook program adds a flight into the first empty slot.
    {
      std::fstream file(here / "LOGBOOK.DAT", std::ios::binary | std::ios::in | std::ios::out);
      file.seekp(static_cast<std::streamoff>(logbook.size() - testing::kRecordBytes));
      file << shownRecord(9) << emptySlot();
    }
    pty.sendKeys(c.keysAfter);
    // The display goes on to its end; the key then meets the change.
    if (std::string_view(c.waitFor) == "  1 Flts") {
      ASSERT_TRUE(pty.waitForText("press any key", std::chrono::seconds(20)));
      pty.sendKeys("k");
    }
    ASSERT_TRUE(pty.waitForText("Permission denied in module RAZAVIV"));
    EXPECT_EQ(pty.pressUntilExit("k"), 70);
    EXPECT_EQ(read(here / "LOGBOOK.DAT"), withAFlightMore);
    EXPECT_EQ(read(here / "VELM.CFG"), " 3000 \r\n");
    if (std::string_view(c.waitFor) == "press any key") {
      EXPECT_EQ(read(here / "temp.DAT"), testing::convertedLogbook(logbook, 20));
    }
    fs::remove(here / "temp.DAT");
    fs::remove(here / "VELM.NEW");
  }
}

// A second copy started while the first waits for its last key stops at
// once and changes nothing; the first then keeps every flight.
TEST_F(SharedFolder, ASecondCopyInTheFolderIsRefused) {
  write(here / "LOGBOOK.DAT", kOldLogbook);
  PtyHarness first(ptyOptions());
  ASSERT_TRUE(first.waitForText("Do You Want to Continue"));
  first.sendKeys("y\r20\r");
  ASSERT_TRUE(first.waitForText("press any key"));
  const auto before = everything(here);

  const ProgramRun second = run();
  EXPECT_EQ(second.exitStatus, 70) << second.output;
  EXPECT_NE(second.output.find("Permission denied in module RAZAVIV"), std::string::npos);
  EXPECT_EQ(everything(here), before);

  first.sendKeys("k");
  EXPECT_EQ(first.waitForExit(), 0);
  EXPECT_EQ(read(here / "LOGBOOK.DAT"), kNewLogbook);
  EXPECT_EQ(read(here / "VELM.CFG"), " 20 \r\n");
}

// Standard streams closed at the start: no file the program opens takes
// their place. A closed input is an input at its end; a closed output is
// said on standard error, and nothing is done.
TEST_F(SharedFolder, ClosedStandardStreams) {
  write(here / "LOGBOOK.DAT", kOldLogbook);
  const auto before = everything(here);
  const std::string out = (folder.path() / "out.txt").string();
  const std::string err = (folder.path() / "err.txt").string();
  struct Case {
    const char* what;
    std::string redirections;
    int status;
    const char* errors;
  };
  for (const Case& c : {Case{"input", "0<&- >'" + out + "' 2>'" + err + "'", 62, ""},
                        Case{"output", "</dev/null >&- 2>'" + err + "'", 3,
                             "logbook-convert: standard output is closed"}}) {
    SCOPED_TRACE(c.what);
    const std::string command = "cd '" + here.string() + "' && exec timeout 20 '" +
                                LBC_PROGRAM_PATH + "' " + c.redirections;
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), c.status);
    EXPECT_TRUE(read(err).starts_with(c.errors)) << read(err);
    EXPECT_EQ(everything(here), before);
  }
}

}  // namespace
}  // namespace lbc
