// Real faults of real file systems, end to end: a disk that fills, a
// read-only mount, a folder that may not be listed and one that may not be
// written, as an ordinary user. Each run stops with its report and leaves
// the old logbook as it was. A fault this machine cannot make (no root, no
// mount namespaces, a program the ordinary user may not run) skips its test
// with a message.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/logbook_records.h"
#include "support/program_run.h"

namespace lbc {
namespace {

using testing::ProgramRun;
using testing::record;
using testing::ScratchFolder;

constexpr unsigned kOrdinaryUser = 65534;  // nobody
const std::string kOldLogbook = record(' ', 1) + record('x', 2);

void layFixture(const std::filesystem::path& folder) {
  const auto write = [&](const char* name, const std::string& bytes) {
    std::ofstream(folder / name, std::ios::binary) << bytes;
  };
  write("PILOT.BLD", testing::emptyFormImage());
  write("CUSTOM.LOG", "");
  write("LOGBOOK.DAT", kOldLogbook);
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void expectReport(const ProgramRun& run, int status, const std::string& message) {
  EXPECT_EQ(run.exitStatus, status) << run.output;
  EXPECT_NE(run.output.find("\r\n" + message + " in module RAZAVIV  at address "),
            std::string::npos)
      << run.output;
}

// In a child of its own mount namespace, `mountOver` mounts something on
// `folder` (true when it could); then the fixture is laid, the read-only
// check and the program run, and what they left is copied to `results`. -1
// when no mount could be made.
int runOnOwnMount(const std::filesystem::path& folder, const std::filesystem::path& results,
                  bool (*mountOver)(const char*), const std::string& keys) {
  const pid_t child = fork();
  if (child == 0) {
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      _exit(99);
    if (!mountOver(folder.c_str())) _exit(99);
    const ProgramRun checked =
        testing::runProgramRedirected({folder, "", std::nullopt, std::nullopt}, {{"--check"}, {}});
    std::ofstream(results / "check", std::ios::binary) << checked.output;
    const ProgramRun run = testing::runProgramRedirected(folder, keys);
    std::ofstream(results / "status") << run.exitStatus;
    std::ofstream(results / "output", std::ios::binary) << run.output;
    std::error_code ignored;
    std::filesystem::copy_file(folder / "LOGBOOK.DAT", results / "LOGBOOK.DAT", ignored);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : -1;
}

TEST(RealFaults, ASmallDiskThatFillsIsDiskFull) {
  if (geteuid() != 0) GTEST_SKIP() << "a tmpfs of its own needs root";
  ScratchFolder folder, results;
  const auto smallDisk = [](const char* where) {
    // Room for the three small files and a page of the new logbook.
    if (mount("tmpfs", where, "tmpfs", 0, "size=16k") != 0) return false;
    layFixture(where);
    return true;
  };
  if (runOnOwnMount(folder.path(), results.path(), smallDisk, "y\r\rk") != 0) {
    GTEST_SKIP() << "no mount namespace or tmpfs here";
  }
  ProgramRun run;
  run.exitStatus = std::stoi(readFile(results.path() / "status"));
  run.output = readFile(results.path() / "output");
  expectReport(run, 61, "Disk full");
  EXPECT_EQ(readFile(results.path() / "LOGBOOK.DAT"), kOldLogbook);
  const std::string check = readFile(results.path() / "check");
  EXPECT_NE(check.find("A conversion would stop: \"Disk full\" while the new logbook is set up"),
            std::string::npos)
      << check;
}

TEST(RealFaults, AReadOnlyMountIsPermissionDenied) {
  if (geteuid() != 0) GTEST_SKIP() << "a mount of its own needs root";
  ScratchFolder folder, results;
  layFixture(folder.path());
  const auto readOnly = [](const char* where) {
    return mount(where, where, nullptr, MS_BIND, nullptr) == 0 &&
           mount(nullptr, where, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
  };
  if (runOnOwnMount(folder.path(), results.path(), readOnly, "y\r\rk") != 0) {
    GTEST_SKIP() << "no mount namespace or bind mounts here";
  }
  ProgramRun run;
  run.exitStatus = std::stoi(readFile(results.path() / "status"));
  run.output = readFile(results.path() / "output");
  expectReport(run, 70, "Permission denied");
  const std::string check = readFile(results.path() / "check");
  EXPECT_NE(check.find("A conversion would stop: the folder cannot be written: temp.DAT cannot be "
                       "created (\"Permission denied\")"),
            std::string::npos)
      << check;
  EXPECT_EQ(readFile(folder.path() / "LOGBOOK.DAT"), kOldLogbook);
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "temp.DAT"));
}

// As an ordinary user: root may read and write any folder. A folder that may
// not be listed stops at the first name looked up, before anything changes;
// one that may not be written stops when the new logbook is to be made. The
// read-only check says so first.
TEST(RealFaults, FoldersWithoutReadOrWritePermission) {
  struct Case {
    const char* name;
    std::filesystem::perms mode;
    int status;
    const char* message;
  };
  using std::filesystem::perms;
  const Case cases[] = {
      {"write and search only", perms::owner_write | perms::owner_exec, 75,
       "Path/File access error"},
      {"all but reading",
       perms::owner_write | perms::owner_exec | perms::group_write | perms::group_exec |
           perms::others_write | perms::others_exec,
       75, "Path/File access error"},
      {"read and search only", perms::owner_read | perms::owner_exec, 75, "Path/File access error"},
  };
  const bool root = geteuid() == 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    layFixture(folder.path());
    testing::ProgramRunOptions options;
    options.folder = folder.path();
    options.input = "y\r\rk";
    if (root) {
      options.user = kOrdinaryUser;
      for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        ASSERT_EQ(chown(entry.path().c_str(), kOrdinaryUser, kOrdinaryUser), 0);
      }
      ASSERT_EQ(chown(folder.path().c_str(), kOrdinaryUser, kOrdinaryUser), 0);
      // The folder's own parent must let the ordinary user reach it.
      std::filesystem::permissions(folder.path().parent_path(), perms::others_exec,
                                   std::filesystem::perm_options::add);
    }
    std::filesystem::permissions(folder.path(), c.mode);
    // The read-only check foretells the stop, with the same message.
    const ProgramRun checked = testing::runProgramRedirected(options, {{"--check"}, {}});
    const ProgramRun run = testing::runProgramRedirected(options);
    std::filesystem::permissions(folder.path(), perms::owner_all);
    if (run.exitStatus == 120 || run.exitStatus == 121) {
      GTEST_SKIP() << "the ordinary user may not run the program from here";
    }
    expectReport(run, c.status, c.message);
    EXPECT_EQ(checked.exitStatus, 1) << checked.output;
    EXPECT_NE(checked.output.find("A conversion would stop: "), std::string::npos);
    EXPECT_NE(checked.output.find(std::string("\"") + c.message + "\""), std::string::npos)
        << checked.output;
    EXPECT_EQ(readFile(folder.path() / "LOGBOOK.DAT"), kOldLogbook);
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "temp.DAT"));
  }
}

}  // namespace
}  // namespace lbc
