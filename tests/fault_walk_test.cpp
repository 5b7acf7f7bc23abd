// The fault walk: a whole conversion, run again and again with one of its
// file-system calls failing (once, or from then on) or with the process
// killed before it, for every call in turn. After every run the folder must
// hold a logbook, whole: the old one or the complete new one (a folder that
// started with only a complete new one under the scratch name may still have
// just that). A second run without faults must then end with the complete
// new logbook, spelt "LOGBOOK.DAT". The failures reported must be those the
// errno tables give.
//
// The faults come from a shim loaded into the real program (LD_PRELOAD); it
// is not built under the sanitizers, and the walk is skipped there.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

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

constexpr const char* kKeys = "y\r4\rk";  // go on, a capacity of 4, the last key
constexpr const char* kCapacityFile = " 4 \r\n";
constexpr const char* kReportTail = " in module RAZAVIV  at address ";

struct Fixture {
  const char* name;
  std::map<std::string, std::string> files;  // besides the form and the labels
  std::string oldLogbook;                    // what the logbook holds before
  std::string newLogbook;                    // what the conversion makes of it
};

std::vector<Fixture> fixtures() {
  const std::string a = record(' ', 1), b = record('x', 2), c = record(' ', 3);
  const std::string plain = a + record('D', 9) + b + emptySlot() + c;
  const std::string made = slots({converted(a), converted(b)}, 4);
  return {
      {"plain logbook", {{"LOGBOOK.DAT", plain}}, plain, made},
      {"lone scratch file", {{"TEMP.DAT", made}}, made, made},
      {"logbook spelt in lower case", {{"logbook.dat", plain}}, plain, made},
      {"stale scratch file",
       {{"LOGBOOK.DAT", plain}, {"TEMP.DAT", std::string(3 * testing::kRecordBytes, 'Q')}},
       plain,
       made},
  };
}

// The files are written an hour before, as a pilot's are: a logbook written
// a moment before the run has its bytes digested as well as its times noted,
// which would make the calls of one run differ from the next's with the
// machine's speed.
void lay(const ScratchFolder& folder, const Fixture& fixture) {
  folder.write("PILOT.BLD", testing::emptyFormImage());
  folder.write("CUSTOM.LOG", "");
  for (const auto& [name, bytes] : fixture.files) folder.write(name, bytes);
  const auto anHourAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    std::filesystem::last_write_time(entry.path(), anHourAgo);
  }
}

// One counted call of a conversion, as the shim names it.
struct Call {
  std::string kind;
  std::string name;
};

// How a run is disturbed: errno 0 kills the process before the call.
struct Fault {
  int err;
  bool persist;
};

const std::map<int, std::string>& messages() {
  static const std::map<int, std::string> table = {
      {5, "Illegal function call"}, {53, "File not found"},         {54, "Bad file mode"},
      {57, "Device I/O error"},     {58, "File already exists"},    {61, "Disk full"},
      {67, "Too many files"},       {75, "Path/File access error"},
  };
  return table;
}

// The statuses the failure tables allow for `err` at this call, written
// from the tables themselves: disk faults are "Device I/O error" at every
// call, but a read of the form is "Bad file mode"; access refusals are
// "Path/File access error" but "File already exists" for a rename; no room
// is "Disk full" for writing, "Too many files" for creating, "File not
// found" for opening an existing file to read it; the replacement of the
// logbook, one rename onto it, reports a refusal as the delete it stands for
// would.
std::set<int> allowedStatuses(const Call& call, const Fault& fault) {
  const int err = fault.err;
  const std::string& kind = call.kind;
  const bool folder = call.name == ".";
  if (err == EINTR) return {0};  // always made again, never reported
  // The folder held for the run is let go quietly at its end: nothing was
  // written through it.
  if (kind == "release") return {0};
  // The capacity file put in place reports as its creation would.
  if (call.name == "VELM.NEW" && (kind == "rename" || kind == "replace")) {
    if (err == EACCES) return {75};
    if (err == ENOSPC) return {5};
  }
  if (kind == "read" && call.name == "PILOT.BLD") return {54};
  if (err == EIO) return {57};
  if (err == EACCES) {
    // The whole file system is synced instead; later openings may fail.
    if (kind == "open" && folder) return fault.persist ? std::set<int>{0, 75} : std::set<int>{0};
    if (kind == "hold") return {75};
    if (kind == "rename") return {58};
    if (kind == "replace") return {75};
    if (kind == "open" && !fault.persist) return {0, 75};  // read-write refused: write-only
    return {75};
  }
  // ENOSPC
  if (kind == "write" || kind == "truncate" || kind == "close") return {61};
  if (kind == "sync") return {folder ? 75 : 61};
  if (kind == "open") return folder ? std::set<int>{75} : std::set<int>{53, 67};
  if (kind == "stat") return {53, 67, 75};
  if (kind == "rename" || kind == "replace") return {5};
  return {75};
}

bool sameNameIgnoringCase(std::string a, std::string b) {
  const auto lower = [](std::string& text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  };
  lower(a);
  lower(b);
  return a == b;
}

std::vector<std::string> entriesLike(const ScratchFolder& folder, const std::string& name) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    if (sameNameIgnoringCase(entry.path().filename().string(), name)) {
      found.push_back(entry.path().filename().string());
    }
  }
  return found;
}

// What is wrong with the folder after a run; empty when the logbook is whole.
std::string logbookProblem(const ScratchFolder& folder, const Fixture& fixture) {
  const std::vector<std::string> logbooks = entriesLike(folder, "LOGBOOK.DAT");
  const std::vector<std::string> scratches = entriesLike(folder, "TEMP.DAT");
  if (logbooks.size() > 1) return "two logbooks";
  if (logbooks.size() == 1) {
    const std::string bytes = folder.read(logbooks.front());
    if (bytes == fixture.oldLogbook || bytes == fixture.newLogbook) return "";
    return "the logbook is neither the old nor the new one (" + std::to_string(bytes.size()) +
           " bytes)";
  }
  const bool startedWithoutLogbook = std::none_of(
      fixture.files.begin(), fixture.files.end(),
      [](const auto& file) { return sameNameIgnoringCase(file.first, "LOGBOOK.DAT"); });
  if (startedWithoutLogbook && scratches.size() == 1 &&
      folder.read(scratches.front()) == fixture.newLogbook) {
    return "";
  }
  return "no logbook";
}

std::string completionProblem(const ProgramRun& run, const ScratchFolder& folder,
                              const Fixture& fixture) {
  if (run.exitStatus != 0) return "status " + std::to_string(run.exitStatus) + ": " + run.output;
  const std::vector<std::string> logbooks = entriesLike(folder, "LOGBOOK.DAT");
  if (logbooks.size() != 1 || folder.read(logbooks.front()) != fixture.newLogbook) {
    return "the new logbook is not complete";
  }
  if (logbooks.front() != "LOGBOOK.DAT") return "the logbook is spelt " + logbooks.front();
  if (!entriesLike(folder, "TEMP.DAT").empty()) return "the scratch file is left";
  if (folder.read("VELM.CFG") != kCapacityFile) return "wrong capacity file";
  return "";
}

std::size_t countOf(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

std::string reportProblem(const ProgramRun& run, const Call& call, const Fault& fault) {
  const std::set<int> allowed = allowedStatuses(call, fault);
  if (!allowed.contains(run.exitStatus)) {
    return "status " + std::to_string(run.exitStatus) + " not allowed: " + run.output;
  }
  const std::size_t reports = countOf(run.output, kReportTail);
  if (run.exitStatus == 0) return reports == 0 ? "" : "a report after success: " + run.output;
  const std::string line = "\r\n" + messages().at(run.exitStatus) + kReportTail;
  if (run.output.find(line) == std::string::npos) return "report missing: " + run.output;
  // Each failing close is reported in its turn; anything else is reported once.
  const bool closesFailAgain = call.kind == "close" && fault.persist;
  if (reports != 1 && !closesFailAgain) return "more than one report: " + run.output;
  return "";
}

#ifdef LBC_FAULT_SHIM_PATH
constexpr bool kShimBuilt = true;
#else
constexpr bool kShimBuilt = false;
#define LBC_FAULT_SHIM_PATH ""
#endif

using Environment = std::vector<std::pair<std::string, std::string>>;

ProgramRun runWithShim(const ScratchFolder& folder, Environment environment) {
  testing::ProgramRunOptions options;
  options.folder = folder.path();
  options.input = kKeys;
  environment.emplace_back("LD_PRELOAD", LBC_FAULT_SHIM_PATH);
  return testing::runProgramRedirected(options, {.arguments = {}, .environment = environment});
}

std::vector<Call> traceCalls(const Fixture& fixture) {
  ScratchFolder folder;
  lay(folder, fixture);
  ScratchFolder traceFolder;
  const std::string trace = (traceFolder.path() / "trace").string();
  const ProgramRun run = runWithShim(folder, {{"LBC_FAULT_TRACE", trace}});
  EXPECT_EQ(completionProblem(run, folder, fixture), "") << fixture.name;
  std::vector<Call> calls;
  std::istringstream lines(traceFolder.read("trace"));
  for (std::string kind, name; lines >> kind >> name;) calls.push_back({kind, name});
  // The folder's first opening holds it for the run, and its last closing
  // lets it go.
  const auto isFolder = [](std::string kind) {
    return [kind](const Call& call) { return call.kind == kind && call.name == "."; };
  };
  const auto hold = std::find_if(calls.begin(), calls.end(), isFolder("open"));
  if (hold != calls.end()) hold->kind = "hold";
  const auto release = std::find_if(calls.rbegin(), calls.rend(), isFolder("close"));
  if (release != calls.rend()) release->kind = "release";
  return calls;
}

struct Job {
  const Fixture* fixture;
  std::size_t at;  // from 1
  Call call;
  Fault fault;
};

std::string runJob(const Job& job) {
  ScratchFolder folder;
  lay(folder, *job.fixture);
  Environment environment = {{"LBC_FAULT_AT", std::to_string(job.at)}};
  if (job.fault.err == 0) {
    environment.emplace_back("LBC_FAULT_KILL", "1");
  } else {
    environment.emplace_back("LBC_FAULT_ERRNO", std::to_string(job.fault.err));
    if (job.fault.persist) environment.emplace_back("LBC_FAULT_PERSIST", "1");
  }
  const ProgramRun faulty = runWithShim(folder, environment);
  std::string problem;
  if (job.fault.err == 0) {
    if (faulty.exitStatus != 128 + SIGKILL) problem = "not killed";
  } else {
    problem = reportProblem(faulty, job.call, job.fault);
    if (problem.empty() && faulty.exitStatus == 0) {
      problem = completionProblem(faulty, folder, *job.fixture);
    }
  }
  if (problem.empty()) problem = logbookProblem(folder, *job.fixture);
  if (problem.empty()) {
    const ProgramRun again = testing::runProgramRedirected(folder.path(), kKeys);
    problem = completionProblem(again, folder, *job.fixture);
    if (!problem.empty()) problem = "second run: " + problem;
  }
  if (problem.empty()) return "";
  std::ostringstream text;
  text << job.fixture->name << ", call " << job.at << " (" << job.call.kind << " " << job.call.name
       << "), "
       << (job.fault.err == 0 ? std::string("killed")
                              : std::string(strerrorname_np(job.fault.err)) +
                                    (job.fault.persist ? " from then on" : " once"))
       << ": " << problem;
  return text.str();
}

// Runs the jobs on as many processes at once as there are cores.
std::vector<std::string> runAll(const std::vector<Job>& jobs) {
  std::vector<std::string> problems(jobs.size());
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> workers;
  const unsigned count = std::max(2u, std::min(16u, std::thread::hardware_concurrency()));
  for (unsigned i = 0; i < count; ++i) {
    workers.emplace_back([&] {
      for (std::size_t job = next++; job < jobs.size(); job = next++) {
        problems[job] = runJob(jobs[job]);
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  return problems;
}

void walk(const std::vector<Fault>& faults, const char* what) {
  if (!kShimBuilt) GTEST_SKIP() << "the fault shim is not built under the sanitizers";
  const std::vector<Fixture> all = fixtures();
  std::vector<Job> jobs;
  for (const Fixture& fixture : all) {
    const std::vector<Call> calls = traceCalls(fixture);
    ASSERT_GT(calls.size(), 50u) << fixture.name << ": the shim counted too few calls";
    for (std::size_t at = 1; at <= calls.size(); ++at) {
      for (const Fault& fault : faults) jobs.push_back({&fixture, at, calls[at - 1], fault});
    }
  }
  const std::vector<std::string> problems = runAll(jobs);
  std::size_t failed = 0;
  for (const std::string& problem : problems) {
    if (problem.empty()) continue;
    if (++failed <= 20) ADD_FAILURE() << problem;
  }
  EXPECT_EQ(failed, 0u) << "of " << jobs.size() << " runs";
  std::cout << what << ": " << jobs.size() << " faulty runs over " << all.size()
            << " fixtures, each followed by a clean run; logbooks kept in " << jobs.size() - failed
            << "\n";
}

TEST(FaultWalk, EveryCallFailingOnceOrFromThenOnKeepsTheLogbook) {
  std::vector<Fault> faults;
  for (const int err : {ENOSPC, EIO, EACCES, EINTR}) {
    faults.push_back({err, false});
    faults.push_back({err, true});
  }
  walk(faults, "failing calls");
}

// The order of the calls that replace the logbook: the new file is synced,
// once, when it is complete, and found again under its rename name, and the
// folder synced, all before it replaces the old logbook in one rename; the
// folder is synced again after. The old logbook is never removed.
TEST(FaultWalk, TheNewLogbookIsOnDiskBeforeItReplacesTheOldOne) {
  if (!kShimBuilt) GTEST_SKIP() << "the fault shim is not built under the sanitizers";
  const std::vector<Call> calls = traceCalls(fixtures().front());
  const auto position = [&](const std::string& kind, const std::string& name, bool last) {
    std::size_t found = calls.size();
    for (std::size_t i = 0; i < calls.size(); ++i) {
      if (calls[i].kind == kind && calls[i].name == name) {
        found = i;
        if (!last) break;
      }
    }
    return found;
  };
  for (const Call& call : calls) EXPECT_NE(call.kind, "unlink") << call.name;
  const std::size_t replace = position("replace", "temp.DAT", false);
  ASSERT_LT(replace, calls.size());
  EXPECT_EQ(position("replace", "temp.DAT", true), replace) << "one replacement";
  EXPECT_EQ(position("rename", "temp.DAT", false), calls.size()) << "no other rename";
  EXPECT_LT(position("sync", "temp.DAT", true), replace);
  EXPECT_EQ(std::count_if(
                calls.begin(), calls.end(),
                [](const Call& call) { return call.kind == "sync" && call.name == "temp.DAT"; }),
            1)
      << "one sync of the new logbook";
  EXPECT_GT(position("sync", "temp.DAT", false), position("write", "temp.DAT", true))
      << "after its last write";
  std::vector<std::size_t> folderSyncs;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].kind == "sync" && calls[i].name == ".") folderSyncs.push_back(i);
  }
  // The capacity file takes its place only once the new logbook has, and
  // after the folder holds that; the folder is synced after it too.
  ASSERT_EQ(folderSyncs.size(), 3u);
  EXPECT_LT(folderSyncs[0], replace);
  EXPECT_GT(folderSyncs[1], replace);
  const std::size_t capacityFile = position("rename", "VELM.NEW", false);
  EXPECT_GT(capacityFile, folderSyncs[1]);
  EXPECT_LT(capacityFile, folderSyncs[2]);
  EXPECT_LT(position("sync", "VELM.NEW", false), replace) << "the capacity file synced first";
  // The scratch file was looked up after its last close and before it replaced the logbook.
  bool scratchFound = false;
  for (std::size_t i = position("close", "temp.DAT", true); i < replace; ++i) {
    scratchFound = scratchFound || (calls[i].kind == "stat" && calls[i].name == "temp.DAT");
  }
  EXPECT_TRUE(scratchFound);
}

// A call that blocks (a pipe, a hung disk) is cut short by a termination
// signal: the program ends by it, with the terminal given back and the
// logbook as it was.
TEST(FaultWalk, ATerminationSignalEndsACallThatBlocks) {
  if (!kShimBuilt) GTEST_SKIP() << "the fault shim is not built under the sanitizers";
  const std::vector<Fixture> all = fixtures();
  const Fixture& fixture = all.front();
  const std::vector<Call> calls = traceCalls(fixture);
  const auto firstOpen = std::find_if(calls.begin(), calls.end(), [](const Call& call) {
    return call.kind == "open" && call.name == "LOGBOOK.DAT";
  });
  ASSERT_NE(firstOpen, calls.end());
  for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(signal);
    ScratchFolder folder;
    lay(folder, fixture);
    ScratchFolder markFolder;
    const std::filesystem::path mark = markFolder.path() / "blocked";
    testing::PtyOptions options;
    options.workingDirectory = folder.path();
    options.environment = {
        {"LD_PRELOAD", LBC_FAULT_SHIM_PATH},
        {"LBC_FAULT_AT", std::to_string(firstOpen - calls.begin() + 1)},
        {"LBC_FAULT_BLOCK", mark.string()},
    };
    testing::PtyHarness pty(options);
    ASSERT_TRUE(pty.waitForRawMode());
    pty.sendKeys("y\r");
    const auto giveUp = std::chrono::steady_clock::now() + testing::PtyHarness::kDefaultLimit;
    while (!std::filesystem::exists(mark) && std::chrono::steady_clock::now() < giveUp) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(std::filesystem::exists(mark)) << "the open of the logbook never blocked";
    kill(pty.pid(), signal);
    EXPECT_EQ(pty.waitForExit(), 128 + signal);
    const auto modes = pty.terminalModes();
    ASSERT_TRUE(modes);
    EXPECT_EQ(modes->c_lflag & (ICANON | ECHO), pty.startModes().c_lflag & (ICANON | ECHO));
    EXPECT_TRUE(pty.screen().cursorVisible());
    EXPECT_EQ(folder.read("LOGBOOK.DAT"), fixture.oldLogbook);
    EXPECT_FALSE(folder.exists("temp.DAT") || folder.exists("VELM.CFG"));
  }
}

TEST(FaultWalk, KilledBeforeEveryCallTheNextRunCompletes) {
  walk({Fault{0, false}}, "kill points");
}

}  // namespace
}  // namespace lbc
