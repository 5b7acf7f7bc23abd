// The Windows build end to end: logbook-convert.exe under Wine on a
// pseudo-terminal (Wine's console takes the terminal's bytes as key events
// and shows the program's VT output), converting the sample logbook with the
// same keys as the Linux build; the files of both runs must be the same,
// byte for byte. The .exe is started from a shell (cmd), as from a command
// prompt, except where the test is of a console made for it alone, as after a
// double-click. Runs when LBC_WINDOWS_PROGRAM names the .exe (scripts/test
// sets it, with a Wine prefix made once for the whole run).
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/logbook_records.h"
#include "support/program_run.h"
#include "support/pty_harness.h"

namespace lbc {
namespace {

using testing::PtyHarness;
using testing::PtyOptions;
using testing::VtermScreen;

using testing::examplesFile;
using testing::ScratchFolder;

// Wine's first window of a run takes its time even in a prepared prefix.
constexpr std::chrono::milliseconds kWineLimit{60000};

// Converts the sample logbook in a fresh folder with `argv`, keeping 20
// slots; returns the folder's files after the run.
struct ConvertedFiles {
  std::string logbook;
  std::string capacity;
  bool scratchLeft = true;
  std::string summary;      // the first row at the end
  std::string titleScreen;  // as pictureOf gives them
  std::string lastForm;
};

// A colour shown as the PC colour it is ('?' for none), whether it came as
// a palette entry (Wine's console) or in direct colour (the Linux build,
// which the emulator tells that it keeps one).
char pcColourDigit(Rgb colour) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const auto found = std::find(kPcPalette.begin(), kPcPalette.end(), colour);
  return found == kPcPalette.end() ? '?' : kHex[found - kPcPalette.begin()];
}

// Every row's text and, under it, each cell's colours as PC colours
// (foreground and background as two hex digits), and the cursor's place: one
// text to compare two terminals by. Wine's console sends the console's grey
// on black as the terminal's default colours, so the default counts as grey
// (7) on black (0).
std::string pictureOf(const VtermScreen& screen) {
  std::string picture;
  for (int row = 1; row <= kScreenRows; ++row) {
    picture += screen.rowText(row) + "\n";
    for (int column = 1; column <= kScreenColumns; ++column) {
      picture += screen.defaultForeground(row, column)
                     ? '7'
                     : pcColourDigit(screen.foreground(row, column));
      picture += screen.defaultBackground(row, column)
                     ? '0'
                     : pcColourDigit(screen.background(row, column));
    }
    picture += "\n";
  }
  // Whether the cursor is shown is left out: Wine's console hides it while it
  // redraws and shows it as it sees fit.
  return picture + "cursor " + std::to_string(screen.cursorRow()) + "," +
         std::to_string(screen.cursorColumn()) + "\n";
}

// Whether `text` is on the screen with the cursor (shown or not) just after
// it, as when the program waits for a key after writing it.
bool cursorJustAfter(const VtermScreen& screen, std::string_view text) {
  const std::string row = screen.rowText(screen.cursorRow());
  const auto at = row.find(text);
  if (at == std::string::npos) return false;
  // Columns count characters, not the bytes of their UTF-8.
  const std::string_view before = std::string_view(row).substr(0, at + text.size());
  const auto columns =
      std::count_if(before.begin(), before.end(), [](char byte) { return (byte & 0xC0) != 0x80; });
  return screen.cursorColumn() == columns + 1;
}

// A report's place without the code's load place, which differs between
// builds (and runs): "at address SSSS:OOOO" keeps only OOOO.
std::string withoutLoadPlace(std::string picture) {
  static constexpr std::string_view kAt = "at address ";
  for (auto at = picture.find(kAt); at != std::string::npos; at = picture.find(kAt, at + 1)) {
    picture.replace(at + kAt.size(), 4, "SSSS");
  }
  return picture;
}

// A run of `argv` in `folder`, without tones.
PtyOptions silentRun(std::vector<std::string> argv, const ScratchFolder& folder) {
  PtyOptions options;
  options.argv = std::move(argv);
  options.workingDirectory = folder.path();
  options.environment = {{"LOGBOOK_CONVERT_SOUND", "off"}};
  return options;
}

// Every test here needs the .exe that LBC_WINDOWS_PROGRAM names.
class WindowsProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* program = std::getenv("LBC_WINDOWS_PROGRAM");
    if (!program || !*program) GTEST_SKIP() << "LBC_WINDOWS_PROGRAM is not set";
    program_ = program;
  }
  // The .exe's command line under Wine, started from a shell that shares
  // its console, as from a command prompt or a terminal's tab.
  std::vector<std::string> wineRun() const {
    return {"/usr/bin/wine", "cmd", "/c", windowsName(program_)};
  }
  // Started alone, with a console made for it, as Explorer starts it.
  std::vector<std::string> wineRunAlone() const { return {"/usr/bin/wine", program_}; }

  const std::string& program() const { return program_; }

  static std::string windowsName(const std::filesystem::path& path) {
    std::string name = "Z:" + path.string();
    std::replace(name.begin(), name.end(), '/', '\\');
    return name;
  }

 private:
  std::string program_;
};

ConvertedFiles convertSample(std::vector<std::string> argv, std::chrono::milliseconds limit,
                             std::string_view capacityKeys = "20\r") {
  ScratchFolder folder;
  for (const char* name : {"PILOT.BLD", "CUSTOM.LOG", "LOGBOOK.DAT"}) {
    folder.write(name, examplesFile(name));
  }
  PtyHarness pty(silentRun(std::move(argv), folder));
  ConvertedFiles files;
  // The title screen, with the cursor on the default answer, and the
  // terminal no longer echoing: Wine's console takes the terminal into raw
  // mode only after the first frame, and a key typed before would be echoed.
  // Each step waits only when the one before it was seen.
  if (!pty.waitFor(
          [](const VtermScreen& s) {
            return s.rowText(15).find("Y/N <N>") != std::string::npos && s.cursorRow() == 15 &&
                   s.cursorColumn() == 55;
          },
          limit, "the title screen with the cursor on the N") ||
      !pty.waitForRawMode(limit)) {
    return files;
  }
  files.titleScreen = pictureOf(pty.screen());
  pty.sendKeys("y");
  if (!pty.waitForText("Y/N <y>", limit)) return files;
  pty.sendKeys("\r");
  if (!pty.waitForText("How many flight records do you want-->10000", limit)) return files;
  pty.sendKeys(capacityKeys);
  if (!pty.waitFor(
          [](const VtermScreen& s) {
            return cursorJustAfter(s, " 7 Flight records converted! ..... press any key");
          },
          limit, "the end of the conversion, the cursor after its text")) {
    return files;
  }
  files.lastForm = pictureOf(pty.screen());
  pty.sendKeys("x");
  EXPECT_EQ(pty.waitForExit(limit), 0);
  files.summary = pty.screen().rowText(1);
  files.logbook = folder.read("LOGBOOK.DAT");
  files.capacity = folder.read("VELM.CFG");
  files.scratchLeft = folder.exists("temp.DAT");
  return files;
}

TEST_F(WindowsProgram, ConvertsTheSampleLikeTheLinuxBuild) {
  const ConvertedFiles linux = convertSample({LBC_PROGRAM_PATH}, PtyHarness::kDefaultLimit);
  const ConvertedFiles windows = convertSample(wineRun(), kWineLimit);
  ASSERT_EQ(linux.logbook.size(), 20u * 190u);
  EXPECT_TRUE(windows.logbook == linux.logbook) << "LOGBOOK.DAT differs";
  EXPECT_EQ(windows.capacity, linux.capacity);
  EXPECT_EQ(windows.capacity, " 20 \r\n");
  EXPECT_FALSE(windows.scratchLeft);
  EXPECT_EQ(windows.titleScreen, linux.titleScreen);
  EXPECT_EQ(windows.lastForm, linux.lastForm);
  EXPECT_TRUE(windows.summary.starts_with("VELM.CFG file created for  20  flight records"))
      << windows.summary;
}

// The line editor's keys as Wine's console gives them, with the scan codes
// of a PC keyboard, edit the capacity as the Linux build's terminal keys do:
// Home, Insert, End, Backspace, a refused F1, Left and Delete.
TEST_F(WindowsProgram, EditsTheCapacityWithTheKeysOfTheLinuxBuild) {
  constexpr std::string_view kKeys = "25\x1b[H\x1b[2~1\x1b[F\b0\x1bOP\x1b[D\x1b[3~\r";
  const ConvertedFiles linux = convertSample({LBC_PROGRAM_PATH}, PtyHarness::kDefaultLimit, kKeys);
  const ConvertedFiles windows = convertSample(wineRun(), kWineLimit, kKeys);
  EXPECT_EQ(linux.capacity, " 12 \r\n");
  EXPECT_EQ(windows.capacity, linux.capacity);
  EXPECT_TRUE(windows.logbook == linux.logbook) << "LOGBOOK.DAT differs";
  EXPECT_EQ(windows.summary, linux.summary);
  EXPECT_EQ(windows.lastForm, linux.lastForm);
}

// The .exe's title screen answered with "y": true once the capacity is asked.
bool goOnToTheCapacity(PtyHarness& pty) {
  if (!pty.waitForText("Y/N <N>", kWineLimit) || !pty.waitForRawMode(kWineLimit)) return false;
  pty.sendKeys("y\r");
  return pty.waitForText("-->10000", kWineLimit);
}

// A console event that ends the program (Wine turns SIGINT into the
// console's Ctrl+C event, which takes the path of a close, a logoff and a
// shutdown) during the pre-fill: the undo steps run, the old logbook stays,
// no capacity file is written, and the status is STATUS_CONTROL_C_EXIT's.
// Wine gives the event to the process the signal is sent to, so the program
// runs alone here.
TEST_F(WindowsProgram, AConsoleEventDuringThePreFillLeavesTheOldLogbook) {
  ScratchFolder folder;
  testing::writeExamples(folder);
  PtyHarness pty(silentRun(wineRunAlone(), folder));
  ASSERT_TRUE(goOnToTheCapacity(pty));
  pty.sendKeys("5000000\r");  // a pre-fill of some seconds
  ASSERT_TRUE(pty.waitForText("Setting up new logbook ..... please wait!", kWineLimit));
  kill(pty.pid(), SIGINT);
  constexpr int kEndedByConsoleStatus = 0xC000013A & 0xFF;  // as Wine gives it to Unix
  EXPECT_EQ(pty.waitForExit(kWineLimit), kEndedByConsoleStatus);
  EXPECT_EQ(folder.read("LOGBOOK.DAT"), examplesFile("LOGBOOK.DAT"));
  EXPECT_FALSE(folder.exists("VELM.CFG"));
  EXPECT_LT(std::filesystem::file_size(folder.path() / "temp.DAT"), 5000000u * 190);
  // The console given back: the cursor shown, on a fresh line below the form.
  EXPECT_TRUE(pty.screen().cursorVisible());
  EXPECT_EQ(pty.screen().cursorRow(), kScreenRows);
  EXPECT_EQ(pty.screen().cursorColumn(), 1);
}

// A second program under Wine that holds a file open without letting it be
// renamed (hold-file.exe, which LBC_WINDOWS_FILE_HOLDER names), as a virus
// scanner does with a file just written.
class HeldFile {
 public:
  enum class Access { kRead, kWrite };
  HeldFile(const std::filesystem::path& folder, const std::string& name,
           std::chrono::milliseconds time, Access access = Access::kRead) {
    const char* holder = std::getenv("LBC_WINDOWS_FILE_HOLDER");
    int ends[2];
    if (holder == nullptr || pipe(ends) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(ends[1], STDOUT_FILENO);
      close(ends[0]);
      close(ends[1]);
      if (chdir(folder.c_str()) != 0) _exit(127);
      const std::string milliseconds = std::to_string(time.count());
      execl("/usr/bin/wine", "wine", holder, name.c_str(), milliseconds.c_str(),
            access == Access::kWrite ? "write" : nullptr, nullptr);
      _exit(127);
    }
    close(ends[1]);
    output_ = ends[0];
  }
  ~HeldFile() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (output_ >= 0) close(output_);
  }
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;

  // Waits until the holder says it has the file.
  bool waitUntilHeld(std::chrono::milliseconds limit) {
    const auto giveUp = std::chrono::steady_clock::now() + limit;
    std::string said;
    while (output_ >= 0 && said.find("held") == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          giveUp - std::chrono::steady_clock::now());
      pollfd readable{output_, POLLIN, 0};
      if (left.count() <= 0 || poll(&readable, 1, static_cast<int>(left.count())) <= 0) break;
      char bytes[64];
      const ssize_t count = read(output_, bytes, sizeof bytes);
      if (count <= 0) break;
      said.append(bytes, static_cast<std::size_t>(count));
    }
    return said.find("held") != std::string::npos;
  }

 private:
  pid_t pid_ = -1;
  int output_ = -1;
};

// The new logbook, just closed, or the old one is held by another program as
// the key is pressed: the replacement is made again for some seconds, so a
// holder that lets go in that time costs nothing; one that does not gets the
// report, and the old logbook stays as it was, with the new one beside it.
TEST_F(WindowsProgram, ANewLogbookHeldByAnotherProgramIsWaitedForThenReported) {
  if (std::getenv("LBC_WINDOWS_FILE_HOLDER") == nullptr) {
    GTEST_SKIP() << "LBC_WINDOWS_FILE_HOLDER is not set";
  }
  const struct {
    const char* what;
    const char* held;
    HeldFile::Access access;
    std::chrono::milliseconds holding;
    int status;
  } cases[] = {
      {"let go within the retries", "temp.DAT", HeldFile::Access::kRead,
       std::chrono::milliseconds(1500), 0},
      {"held for longer", "temp.DAT", HeldFile::Access::kRead, std::chrono::milliseconds(60000),
       70},  // "Permission denied"
      // The old logbook open in the logbook program: the move onto it is
      // refused as access denied, which the program finds to be the file
      // shared with another program.
      {"the old logbook open elsewhere", "LOGBOOK.DAT", HeldFile::Access::kWrite,
       std::chrono::milliseconds(60000), 70},
  };
  const std::string oldLogbook = examplesFile("LOGBOOK.DAT");
  const std::string newLogbook = testing::convertedLogbook(oldLogbook, 20);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder folder;
    testing::writeExamples(folder);
    PtyHarness pty(silentRun(wineRun(), folder));
    ASSERT_TRUE(goOnToTheCapacity(pty));
    pty.sendKeys("20\r");
    ASSERT_TRUE(pty.waitForText("Flight records converted! ..... press any key", kWineLimit));
    HeldFile held(folder.path(), c.held, c.holding, c.access);
    ASSERT_TRUE(held.waitUntilHeld(kWineLimit));
    pty.sendKeys("x");
    if (c.status == 0) {
      EXPECT_EQ(pty.waitForExit(kWineLimit), 0);
      EXPECT_TRUE(folder.read("LOGBOOK.DAT") == newLogbook) << "LOGBOOK.DAT is not the new one";
      EXPECT_FALSE(folder.exists("temp.DAT"));
    } else {
      ASSERT_TRUE(pty.waitForText("Hit any key to return to system", kWineLimit));
      EXPECT_TRUE(pty.screen().contains("Permission denied in module RAZAVIV"))
          << pty.screen().dump();
      EXPECT_EQ(pty.pressUntilExit("x", kWineLimit), c.status);
      EXPECT_TRUE(folder.read("LOGBOOK.DAT") == oldLogbook) << "LOGBOOK.DAT is not the old one";
      EXPECT_TRUE(folder.read("temp.DAT") == newLogbook) << "temp.DAT is not the new logbook";
    }
  }
}

// What the program refuses, the Windows build refuses alike: the same
// report on the same screen, the same exit status, the logbook untouched.
enum class Disk { kOrdinary, kSmall, kReadOnly };

struct Refusal {
  const char* what;
  std::function<void(const ScratchFolder&)> prepare{};  // after the sample files
  // Each: the text to wait for on the screen, then the keys to type.
  std::vector<std::pair<std::string, std::string>> steps{};
  int rows = kScreenRows;
  Disk disk = Disk::kOrdinary;
  std::optional<std::string> keysFromFile{};  // standard input: this file
  int status = 0;
  std::string message;  // a row starts with it
  // The converted logbook stays in temp.DAT, and the new capacity file waits
  // as VELM.NEW, when only the old logbook's delete is refused.
  bool leavesNewLogbook = false;
  // The Linux build's run is the oracle for the screen; not where it is
  // run as root, who may write a read-only file.
  bool linuxAlike = true;
};

struct RefusalOutcome {
  bool skipped = false;  // the machine could not make the folder's disk
  std::optional<int> status;
  std::string picture;
  std::string logbook;
  bool scratchLeft = false;
  bool capacityLeft = false;
};

// A mount on a scratch folder for one run, in the machine's own mount
// namespace, since Wine's server, which opens the files, runs outside any
// namespace of the test's: a 16 KiB tmpfs (room for the sample files and a
// page of the new logbook), or the folder bound onto itself read-only.
class FolderMount {
 public:
  explicit FolderMount(std::filesystem::path folder) : folder_(std::move(folder)) {}
  ~FolderMount() {
    for (; mounts_ > 0; --mounts_) umount2(folder_.c_str(), MNT_DETACH);
  }
  FolderMount(const FolderMount&) = delete;
  FolderMount& operator=(const FolderMount&) = delete;

  bool makeSmallDisk() { return counted(mount("tmpfs", folder_.c_str(), "tmpfs", 0, "size=16k")); }
  bool makeReadOnly() {
    return counted(mount(folder_.c_str(), folder_.c_str(), nullptr, MS_BIND, nullptr)) &&
           mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
  }

 private:
  bool counted(int result) {
    if (result != 0) return false;
    ++mounts_;
    return true;
  }
  std::filesystem::path folder_;
  int mounts_ = 0;
};

RefusalOutcome refuse(const Refusal& refusal, std::vector<std::string> argv,
                      std::chrono::milliseconds limit,
                      const std::optional<std::string>& likePicture = std::nullopt) {
  ScratchFolder folder;
  FolderMount mounted(folder.path());
  RefusalOutcome outcome;
  if (refusal.disk == Disk::kSmall && !mounted.makeSmallDisk()) {
    outcome.skipped = true;
    return outcome;
  }
  testing::writeExamples(folder);
  if (refusal.prepare) refusal.prepare(folder);
  PtyOptions options = silentRun(std::move(argv), folder);
  options.rows = refusal.rows;
  if (refusal.keysFromFile) {
    folder.write("keys.txt", *refusal.keysFromFile);
    options.stdinFile = folder.path() / "keys.txt";
  }
  if (refusal.disk == Disk::kReadOnly && !mounted.makeReadOnly()) {
    outcome.skipped = true;
    return outcome;
  }
  PtyHarness pty(options);
  bool typed = true;
  if (!refusal.steps.empty())
    typed = pty.waitForText("Y/N <N>", limit) && pty.waitForRawMode(limit);
  for (const auto& [text, keys] : refusal.steps) {
    if (!typed || !pty.waitForText(text, limit)) {
      typed = false;
      break;
    }
    pty.sendKeys(keys);
  }
  if (!typed) return outcome;
  // A start-up failure has no key wait.
  if (refusal.status == 1 || refusal.keysFromFile) {
    outcome.status = pty.waitForExit(limit);
  } else {
    // The report's key wait hides the cursor. Wine's console draws a frame
    // in pieces, so a run compared with another waits for the other's
    // screen, and is shown as it is when that does not come.
    const auto waiting = [](const VtermScreen& s) {
      return !s.cursorVisible() && s.contains("Hit any key to return to system");
    };
    if (!pty.waitFor(waiting, limit, "the report's key wait")) return outcome;
    if (likePicture) {
      pty.waitFor(
          [&](const VtermScreen& s) {
            return withoutLoadPlace(pictureOf(s)) == withoutLoadPlace(*likePicture);
          },
          limit, "the screen of the Linux build");
    }
    outcome.picture = pictureOf(pty.screen());
    outcome.status = pty.pressUntilExit("x", limit);
  }
  if (outcome.picture.empty()) outcome.picture = pictureOf(pty.screen());
  bool reported = false;
  for (int row = 1; row <= pty.screen().rows(); ++row) {
    reported |= pty.screen().rowText(row).starts_with(refusal.message);
  }
  EXPECT_TRUE(reported) << refusal.what << ": no row starts with \"" << refusal.message << "\"\n"
                        << pty.screen().dump();
  outcome.logbook = folder.read("LOGBOOK.DAT");
  outcome.scratchLeft = folder.exists("temp.DAT");
  outcome.capacityLeft = folder.exists("VELM.NEW");
  return outcome;
}

TEST_F(WindowsProgram, RefusesWhatTheLinuxBuildRefuses) {
  const Refusal refusals[] = {
      {.what = "no label file",
       .prepare = [](const ScratchFolder& f) { std::filesystem::remove(f.path() / "CUSTOM.LOG"); },
       .status = 53,
       .message = "File not found in module RAZAVIV  at address "},
      {.what = "a label file cut short",
       .prepare = [](const ScratchFolder& f) { f.write("CUSTOM.LOG", "one,two"); },
       .status = 62,
       .message = "Input past end of file in module RAZAVIV  at "},
      {.what = "no form image",
       .prepare = [](const ScratchFolder& f) { std::filesystem::remove(f.path() / "PILOT.BLD"); },
       .steps = {{"Y/N <N>", "y\r"}},
       .status = 53,
       .message = "File not found in module RAZAVIV  at address "},
      {.what = "a read-only logbook",
       .prepare =
           [](const ScratchFolder& f) {
             std::filesystem::permissions(f.path() / "LOGBOOK.DAT",
                                          std::filesystem::perms::owner_read |
                                              std::filesystem::perms::group_read |
                                              std::filesystem::perms::others_read);
           },
       .steps = {{"Y/N <N>", "y\r"}, {"-->10000", "20\r"}, {"press any key", "x"}},
       .status = 75,
       .message = "Path/File access error in module RAZAVIV  at address ",
       .leavesNewLogbook = true,
       .linuxAlike = geteuid() != 0},
      {.what = "two spellings of the logbook's name",
       .prepare = [](const ScratchFolder& f) { f.write("logbook.dat", "another logbook"); },
       .steps = {{"Y/N <N>", "y\r"}},
       .status = 58,
       .message = "File already exists in module RAZAVIV  at address "},
      {.what = "a disk that fills during the pre-fill",
       .steps = {{"Y/N <N>", "y\r"}, {"-->10000", "\r"}},
       .disk = Disk::kSmall,
       .status = 61,
       .message = "Disk full in module RAZAVIV  at address "},
      // Wine reports a read-only mount as access denied, as Windows does a
      // folder without write permission, where the Linux build's report is
      // the same (its own tells a read-only mount apart as 70).
      {.what = "a folder that may not be written",
       .steps = {{"Y/N <N>", "y\r"}, {"-->10000", "\r"}},
       .disk = Disk::kReadOnly,
       .status = 75,
       .message = "Path/File access error in module RAZAVIV  at address ",
       .linuxAlike = false},
      // Told in the words of a console window, with how to enlarge it.
      {.what = "a console of 24 rows",
       .rows = 24,
       .status = 1,
       .message = "logbook-convert needs a console window of at least 80 columns and 25 rows",
       .linuxAlike = false},
      {.what = "keys from a file that ends at the capacity prompt",
       .keysFromFile = "y\r12",
       .status = 62,
       .message = "Input past end of file in module RAZAVIV  at address "},
  };
  for (const Refusal& refusal : refusals) {
    // The Linux build first: its screen is the one the Windows build's must
    // come to.
    std::optional<RefusalOutcome> linux;
    if (refusal.linuxAlike) {
      linux = refuse(refusal, {LBC_PROGRAM_PATH}, PtyHarness::kDefaultLimit);
      if (linux->skipped) {
        std::cout << "[ SKIPPED  ] " << refusal.what << ": no mount can be made here\n";
        continue;
      }
      EXPECT_EQ(linux->status, refusal.status) << refusal.what;
    }
    const RefusalOutcome windows =
        refuse(refusal, wineRun(), kWineLimit,
               linux ? std::optional<std::string>(linux->picture) : std::nullopt);
    if (windows.skipped) {
      std::cout << "[ SKIPPED  ] " << refusal.what << ": no mount can be made here\n";
      continue;
    }
    EXPECT_EQ(windows.status, refusal.status) << refusal.what;
    EXPECT_EQ(windows.logbook, examplesFile("LOGBOOK.DAT")) << refusal.what;
    if (linux) {
      EXPECT_EQ(windows.scratchLeft, linux->scratchLeft) << refusal.what;
      EXPECT_EQ(windows.capacityLeft, linux->capacityLeft) << refusal.what;
      EXPECT_EQ(withoutLoadPlace(windows.picture), withoutLoadPlace(linux->picture))
          << refusal.what;
    } else {
      EXPECT_EQ(windows.scratchLeft, refusal.leavesNewLogbook) << refusal.what;
      EXPECT_EQ(windows.capacityLeft, refusal.leavesNewLogbook) << refusal.what;
    }
  }
}

// Started alone, as after a double-click, the window would go with the
// program: the end keeps it open below what the program left, after the
// closing summary and after a start-up failure's message, until a key.
// Started from a shell, as in every other test here, nothing waits.
TEST_F(WindowsProgram, StartedAloneItsWindowStaysOpenUntilAKey) {
  const struct {
    const char* what;
    int rows;
    bool converts;
    int status;
    std::string kept;  // still on the screen above the line
  } cases[] = {
      {"the end of a conversion", kScreenRows, true, 0,
       "VELM.CFG file created for  20  flight records"},
      {"a console of 24 rows", 24, false, 1, "Error during runtime initialization"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder folder;
    testing::writeExamples(folder);
    PtyOptions options = silentRun(wineRunAlone(), folder);
    options.rows = c.rows;
    PtyHarness pty(options);
    if (c.converts) {
      ASSERT_TRUE(goOnToTheCapacity(pty));
      pty.sendKeys("20\r");
      ASSERT_TRUE(pty.waitForText("Flight records converted! ..... press any key", kWineLimit));
      pty.sendKeys("x");
    }
    ASSERT_TRUE(pty.waitFor(
        [](const VtermScreen& s) {
          return cursorJustAfter(s, "Press any key to close this window");
        },
        kWineLimit, "the line that keeps the window open, the cursor after it"));
    EXPECT_TRUE(pty.screen().contains(c.kept)) << pty.screen().dump();
    EXPECT_TRUE(pty.running());
    EXPECT_EQ(pty.pressUntilExit("x", kWineLimit), c.status);
    if (c.converts) {
      EXPECT_TRUE(folder.read("LOGBOOK.DAT") ==
                  testing::convertedLogbook(examplesFile("LOGBOOK.DAT"), 20));
    }
  }
}

// Runs `command` with /bin/sh in `folder`; what it wrote.
std::string outputOf(const std::filesystem::path& folder, const std::string& command) {
  const std::string line = "cd '" + folder.string() + "' && " + command + " 2>/dev/null";
  std::string output;
  if (FILE* pipe = popen(line.c_str(), "r")) {
    char bytes[256];
    for (std::size_t count; (count = fread(bytes, 1, sizeof bytes, pipe)) > 0;) {
      output.append(bytes, count);
    }
    pclose(pipe);
  }
  return output;
}

// The attribute letters that Wine's attrib shows for `name` (A, H, S, R).
std::string attributeLetters(const std::filesystem::path& folder, const std::string& name) {
  const std::string said = outputOf(folder, "/usr/bin/wine attrib " + name);
  const auto drive = said.find("Z:");
  return drive == std::string::npos ? "(none)" : said.substr(0, drive);
}

// A folder whose name is as long as Wine lets a program start in (250
// characters; the full names of its files pass MAX_PATH), holding the
// scratch file of a run that was cut short, hidden: the conversion is the
// one the sample always gives, and the new logbook is a plain file.
TEST_F(WindowsProgram, ConvertsInALongFolderOverAHiddenScratchFile) {
  ScratchFolder scratch;
  std::filesystem::path folder = scratch.path();
  constexpr std::size_t kFolderLength = 250;
  while (windowsName(folder).size() < kFolderLength) {
    const std::size_t left = kFolderLength - windowsName(folder).size() - 1;
    folder /= std::string(std::min<std::size_t>(left, 40), 'L');
  }
  ASSERT_EQ(windowsName(folder).size(), kFolderLength);
  ASSERT_GT(windowsName(folder / "LOGBOOK.DAT").size(), 260u);
  std::filesystem::create_directories(folder);
  for (const char* name : {"PILOT.BLD", "CUSTOM.LOG", "LOGBOOK.DAT"}) {
    std::ofstream(folder / name, std::ios::binary) << examplesFile(name);
  }
  std::ofstream(folder / "temp.DAT", std::ios::binary) << "left by a run that was cut short";
  outputOf(folder, "/usr/bin/wine attrib +h temp.DAT");
  ASSERT_NE(attributeLetters(folder, "temp.DAT").find('H'), std::string::npos);

  PtyOptions options = silentRun(wineRun(), scratch);
  options.workingDirectory = folder;
  PtyHarness pty(options);
  ASSERT_TRUE(goOnToTheCapacity(pty));
  pty.sendKeys("20\r");
  ASSERT_TRUE(pty.waitForText("Flight records converted! ..... press any key", kWineLimit))
      << pty.screen().dump();
  pty.sendKeys("x");
  EXPECT_EQ(pty.waitForExit(kWineLimit), 0);
  EXPECT_TRUE(pty.screen().rowText(1).starts_with("VELM.CFG file created for  20  flight records"))
      << pty.screen().dump();
  std::ifstream logbook(folder / "LOGBOOK.DAT", std::ios::binary);
  const std::string converted{std::istreambuf_iterator<char>(logbook),
                              std::istreambuf_iterator<char>()};
  EXPECT_TRUE(converted == testing::convertedLogbook(examplesFile("LOGBOOK.DAT"), 20))
      << "LOGBOOK.DAT is not the converted sample";
  EXPECT_FALSE(std::filesystem::exists(folder / "temp.DAT"));
  const std::string letters = attributeLetters(folder, "LOGBOOK.DAT");
  EXPECT_EQ(letters.find('H'), std::string::npos) << letters;
  EXPECT_EQ(letters.find('S'), std::string::npos) << letters;
}

// A logbook program left running, with the logbook open for writing: the
// converter is refused the logbook ("Permission denied") before it writes
// anything, so every flight the other program holds or adds is kept.
TEST_F(WindowsProgram, ALogbookOpenForWritingElsewhereIsRefusedAndKept) {
  if (std::getenv("LBC_WINDOWS_FILE_HOLDER") == nullptr) {
    GTEST_SKIP() << "LBC_WINDOWS_FILE_HOLDER is not set";
  }
  ScratchFolder folder;
  testing::writeExamples(folder);
  HeldFile held(folder.path(), "LOGBOOK.DAT", std::chrono::milliseconds(60000),
                HeldFile::Access::kWrite);
  ASSERT_TRUE(held.waitUntilHeld(kWineLimit));
  PtyHarness pty(silentRun(wineRun(), folder));
  ASSERT_TRUE(pty.waitForText("Y/N <N>", kWineLimit) && pty.waitForRawMode(kWineLimit));
  pty.sendKeys("y\r");
  ASSERT_TRUE(pty.waitForText("Hit any key to return to system", kWineLimit))
      << pty.screen().dump();
  EXPECT_TRUE(pty.screen().contains("Permission denied in module RAZAVIV")) << pty.screen().dump();
  EXPECT_EQ(pty.pressUntilExit("x", kWineLimit), 70);
  EXPECT_EQ(folder.read("LOGBOOK.DAT"), examplesFile("LOGBOOK.DAT"));
  EXPECT_FALSE(folder.exists("temp.DAT"));
  EXPECT_FALSE(folder.exists("VELM.CFG"));
}

}  // namespace
}  // namespace lbc

namespace lbc {
namespace {

// --check under Wine foretells what the .exe's conversion then does in the
// same folder: the verdict and its message, with the report's lines in the
// system's own CR LF, as --help writes them. Folders on mounts of their own
// need root, or are skipped.
TEST_F(WindowsProgram, TheCheckForetellsWhatTheConversionDoes) {
  struct Case {
    const char* what;
    std::function<void(const ScratchFolder&)> prepare;
    Disk disk;
    std::string verdict;  // the report's last line starts so
    int status;           // the conversion's exit status
  };
  const std::vector<Case> cases = {
      {"the sample", [](const ScratchFolder&) {}, Disk::kOrdinary, "A conversion would succeed.",
       0},
      {"a folder under the logbook's name",
       [](const ScratchFolder& f) {
         std::filesystem::remove(f.path() / "LOGBOOK.DAT");
         std::filesystem::create_directory(f.path() / "LOGBOOK.DAT");
       },
       Disk::kOrdinary, "A conversion would stop: LOGBOOK.DAT (a folder) is no file", 75},
      {"a read-only logbook",
       [](const ScratchFolder& f) {
         std::filesystem::permissions(
             f.path() / "LOGBOOK.DAT",
             std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
       },
       Disk::kOrdinary,
       "A conversion would stop: LOGBOOK.DAT (a file) is read-only and cannot be replaced", 75},
      {"a folder that may not be written", [](const ScratchFolder&) {}, Disk::kReadOnly,
       "A conversion would stop: the folder cannot be written: temp.DAT cannot be created "
       "(\"Path/File access error\")",
       75},
      {"a disk too small for the new logbook", [](const ScratchFolder&) {}, Disk::kSmall,
       "A conversion would stop: \"Disk full\"", 61},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder folder;
    FolderMount mounted(folder.path());
    if (c.disk == Disk::kSmall && !mounted.makeSmallDisk()) {
      std::cout << "[ SKIPPED  ] " << c.what << ": no mount can be made here\n";
      continue;
    }
    for (const char* name : {"PILOT.BLD", "CUSTOM.LOG", "LOGBOOK.DAT"}) {
      folder.write(name, examplesFile(name));
    }
    c.prepare(folder);
    if (c.disk == Disk::kReadOnly && !mounted.makeReadOnly()) {
      std::cout << "[ SKIPPED  ] " << c.what << ": no mount can be made here\n";
      continue;
    }
    testing::ProgramRunOptions options;
    options.folder = folder.path();
    const testing::ProgramCommandLine wine{
        {}, {{"LOGBOOK_CONVERT_SOUND", "off"}}, {"/usr/bin/wine", program()}};
    testing::ProgramCommandLine check = wine;
    check.arguments = {"--check"};
    const testing::ProgramRun checked = testing::runProgramRedirected(options, check);
    const std::size_t verdict = checked.output.rfind("\r\nA conversion would ");
    ASSERT_NE(verdict, std::string::npos) << checked.output;
    EXPECT_TRUE(checked.output.substr(verdict + 2).starts_with(c.verdict)) << checked.output;
    EXPECT_EQ(checked.exitStatus, c.status == 0 ? 0 : 1);
    for (std::size_t at = checked.output.find('\n'); at != std::string::npos;
         at = checked.output.find('\n', at + 1)) {
      ASSERT_TRUE(at > 0 && checked.output[at - 1] == '\r') << "a line end without CR";
    }
    options.input = "y\r\rk";
    const testing::ProgramRun converted = testing::runProgramRedirected(options, wine);
    EXPECT_EQ(converted.exitStatus, c.status) << converted.output;
  }
}

}  // namespace
}  // namespace lbc
