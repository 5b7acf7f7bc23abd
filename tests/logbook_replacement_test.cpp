// What the next run makes of a folder that a cut, a disk or the pilot left
// in a state of its own: both names of a rename that the disk kept only half
// of, a pipe, a folder, a socket or a device under a data file's name, and
// logbooks at the last slot a record number reaches. In every case the
// folder ends with a whole logbook, and a refusal changes nothing.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "support/logbook_records.h"
#include "support/program_run.h"
#include "support/pty_harness.h"

namespace lbc {
namespace {

using testing::converted;
using testing::emptySlot;
using testing::ProgramRun;
using testing::record;
using testing::ScratchFolder;
using testing::slots;

constexpr std::size_t kRecord = testing::kRecordBytes;
constexpr const char* kKeys = "y\r3\rk";

void layForm(const ScratchFolder& folder) {
  folder.write("PILOT.BLD", testing::emptyFormImage());
  folder.write("CUSTOM.LOG", "");
}

std::map<std::string, std::string> listing(const ScratchFolder& folder) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    const std::string name = entry.path().filename().string();
    const auto status = entry.symlink_status();
    entries[name] =
        std::filesystem::is_regular_file(status) ? folder.read(name) : "(not a regular file)";
  }
  return entries;
}

// A rename that replaced the logbook may reach the disk only in part: the
// scratch name then still leads to a file, perhaps the logbook itself. The
// next run must not empty the logbook through that name.
TEST(LogbookReplacement, HalfKeptRenamesEndWithTheWholeLogbook) {
  const std::string a = record(' ', 1), b = record('x', 2);
  const std::string oldLogbook = a + record('D', 3) + b + emptySlot();
  const std::string newLogbook = slots({converted(a), converted(b)}, 3);
  struct Case {
    const char* name;
    std::string logbook;
    const char* scratchName;
    bool scratchIsTheLogbook;  // a second name of the logbook's file
  };
  const Case cases[] = {
      {"both names on the new logbook", newLogbook, "TEMP.DAT", true},
      {"both names on the old logbook", oldLogbook, "temp.DAT", true},
      {"the rename not kept at all", oldLogbook, "TEMP.DAT", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    layForm(folder);
    folder.write("LOGBOOK.DAT", c.logbook);
    if (c.scratchIsTheLogbook) {
      std::filesystem::create_hard_link(folder.path() / "LOGBOOK.DAT",
                                        folder.path() / c.scratchName);
    } else {
      folder.write(c.scratchName, newLogbook);
    }
    const ProgramRun run = testing::runProgramRedirected(folder.path(), kKeys);
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_NE(run.output.find(" 2 Flight records converted!"), std::string::npos) << run.output;
    EXPECT_EQ(listing(folder),
              (std::map<std::string, std::string>{{"CUSTOM.LOG", ""},
                                                  {"LOGBOOK.DAT", newLogbook},
                                                  {"PILOT.BLD", testing::emptyFormImage()},
                                                  {"VELM.CFG", " 3 \r\n"}}));
  }
}

// Makes an entry that is no regular file under `name`.
using SpecialMaker = std::function<bool(const std::filesystem::path&)>;

bool makeSocket(const std::filesystem::path& where) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = where.string();
  if (fd < 0 || path.size() >= sizeof address.sun_path) return false;
  path.copy(address.sun_path, path.size());
  const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);  // the entry stays
  return bound;
}

// A pipe with no writer, a folder, a socket or a device under a data file's
// name is refused at once, before anything changes; none of them is waited
// on, so a pipe never holds the program. The device is reached through a
// link: a file that is only read, or the logbook, is met where the link
// leads, while a link under a name that is written goes as a link, and the
// conversion goes on.
TEST(LogbookReplacement, SpecialFilesAreRefusedBeforeAnythingChanges) {
  const struct {
    const char* kind;
    SpecialMaker make;
  } kinds[] = {
      {"pipe", [](const auto& p) { return ::mkfifo(p.c_str(), 0644) == 0; }},
      {"folder", [](const auto& p) { return std::filesystem::create_directory(p); }},
      {"socket", makeSocket},
      {"device",
       [](const auto& p) {
         std::filesystem::create_symlink("/dev/null", p);
         return true;
       }},
  };
  const std::string logbook = record(' ', 1) + emptySlot();
  for (const char* name : {"LOGBOOK.DAT", "CUSTOM.LOG", "PILOT.BLD", "temp.DAT", "VELM.CFG"}) {
    for (const auto& kind : kinds) {
      SCOPED_TRACE(std::string(name) + " as a " + kind.kind);
      ScratchFolder folder;
      layForm(folder);
      folder.write("LOGBOOK.DAT", logbook);
      std::filesystem::remove(folder.path() / name);
      ASSERT_TRUE(kind.make(folder.path() / name));
      const auto before = listing(folder);

      testing::PtyOptions options;
      options.workingDirectory = folder.path();
      options.stdinBytes = kKeys;
      testing::PtyHarness pty(options);
      const std::string_view written = name;
      if (std::string_view(kind.kind) == "device" &&
          (written == "temp.DAT" || written == "VELM.CFG")) {
        EXPECT_EQ(pty.waitForExit(), 0);
        EXPECT_FALSE(std::filesystem::is_symlink(folder.path() / name));
        continue;
      }
      EXPECT_EQ(pty.waitForExit(), 75);
      EXPECT_TRUE(pty.screen().contains("Path/File access error in module RAZAVIV"))
          << pty.screen().dump();
      EXPECT_EQ(listing(folder), before);
    }
  }
}

// The sparse old logbook of `slotCount` slots of zero bytes (each a live
// record), and `extra` bytes after them.
void laySparseLogbook(const ScratchFolder& folder, std::int64_t slotCount, std::int64_t extra) {
  layForm(folder);
  folder.write("LOGBOOK.DAT", "");
  std::filesystem::resize_file(folder.path() / "LOGBOOK.DAT",
                               static_cast<std::uintmax_t>(slotCount * kRecord + extra));
}

constexpr std::int64_t kLastSlot = 11'302'546;

std::string recordAt(const std::filesystem::path& file, std::int64_t slot) {
  std::ifstream in(file, std::ios::binary);
  in.seekg((slot - 1) * static_cast<std::int64_t>(kRecord));
  std::string bytes(kRecord, '?');
  in.read(bytes.data(), static_cast<std::streamsize>(kRecord));
  return bytes;
}

// A logbook of every slot a record number reaches converts at that capacity:
// over 2 GB of records read and 4 GB written, so not under the sanitizers.
TEST(LogbookReplacement, ALogbookOfTheLastSlotConvertsAtTheLargestCapacity) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "four gigabytes of file work are checked in the plain build";
#endif
  ScratchFolder folder;
  laySparseLogbook(folder, kLastSlot, 0);
  const ProgramRun run = testing::runProgramRedirected(folder.path(), "y\r11302546\rk");
  EXPECT_EQ(run.exitStatus, 0) << run.output.substr(run.output.size() - 300);
  const std::filesystem::path logbook = folder.path() / "LOGBOOK.DAT";
  EXPECT_EQ(std::filesystem::file_size(logbook), kLastSlot * kRecord);
  const std::string flight = converted(std::string(kRecord, '\0'));
  for (const std::int64_t slot : {std::int64_t{1}, std::int64_t{2}, kLastSlot / 2, kLastSlot}) {
    EXPECT_EQ(recordAt(logbook, slot), flight) << "slot " << slot;
  }
  EXPECT_EQ(folder.read("VELM.CFG"), " 1.130255E+07 \r\n");
  EXPECT_FALSE(folder.exists("temp.DAT"));
}

// One byte more is a record no logbook can keep: refused before anything is
// written, with the failure the read of that slot would give.
TEST(LogbookReplacement, ALogbookPastTheLastSlotIsRefusedBeforeAnythingIsWritten) {
  ScratchFolder folder;
  laySparseLogbook(folder, kLastSlot, 1);
  const auto before = std::filesystem::file_size(folder.path() / "LOGBOOK.DAT");
  const ProgramRun run = testing::runProgramRedirected(folder.path(), "y\r11302546\rk");
  EXPECT_EQ(run.exitStatus, 63);
  EXPECT_NE(run.output.find("\r\nBad record number in module RAZAVIV  at address "),
            std::string::npos)
      << run.output;
  EXPECT_EQ(std::filesystem::file_size(folder.path() / "LOGBOOK.DAT"), before);
  EXPECT_FALSE(folder.exists("temp.DAT") || folder.exists("VELM.CFG"));
}

}  // namespace
}  // namespace lbc
