/*
 * Runs a program to its end with its three standard streams tied to files in a private temporary
 * folder, and returns its exit status with the bytes of both output streams. All strings and
 * pointer arrays are built before the fork; the child only sets up its streams, limits and
 * identity before execve, while the parent waits and then reads the files back. Since files carry
 * the data and not pipes, neither side can block on the other. ScratchFolder supplies that folder
 * and also serves tests as a working folder.
 */
#include "support/program_run.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>

namespace lbc::testing {

ProgramRun runProgramRedirected(const ProgramRunOptions& options,
                                const ProgramCommandLine& commandLine) {
  ScratchFolder io;
  io.write("stdin", options.input);
  const std::string inputPath = (io.path() / "stdin").string();
  const std::string outputPath = (io.path() / "stdout").string();
  const std::string errorsPath = (io.path() / "stderr").string();
  // The pointers borrow the callers' strings, which outlive the call; execve does not modify them.
  std::vector<char*> argv{const_cast<char*>(LBC_PROGRAM_PATH)};
  if (!commandLine.program.empty()) {
    argv.clear();
    for (const std::string& word : commandLine.program)
      argv.push_back(const_cast<char*>(word.c_str()));
  }
  for (const std::string& argument : commandLine.arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  // Made before the fork: the child of a threaded test may not allocate.
  std::vector<std::string> environment;
  // Given entries come before the inherited ones, so a lookup that stops at the first match, as
  // glibc's getenv does, finds the given value.
  for (const auto& [name, value] : commandLine.environment)
    environment.push_back(name + "=" + value);
  for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
  // Taken only once the vector is complete: growing it would move the strings and leave earlier
  // pointers dangling.
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    setsid();  // no controlling terminal: the screen lives in memory only
    // Opened before the change of folder and user, so the program's user needs no access to the
    // scratch folder.
    const int in = open(inputPath.c_str(), O_RDONLY);
    const int out = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int errors = open(errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // _exit skips the exit handlers and stream buffers copied from the parent. Status 120 means
    // failed setup, 122 a failed change of user, 121 a failed execve.
    if (in < 0 || out < 0 || errors < 0 || chdir(options.folder.c_str()) != 0) _exit(120);
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(errors, STDERR_FILENO);
    if (options.fileSizeLimit) {
      const rlimit limit{static_cast<rlim_t>(*options.fileSizeLimit),
                         static_cast<rlim_t>(*options.fileSizeLimit)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Groups go first: once setuid has given up root, they can no longer be changed.
    if (options.user &&
        (setgroups(0, nullptr) != 0 || setgid(*options.user) != 0 || setuid(*options.user) != 0)) {
      _exit(122);
    }
    execve(argv.front(), argv.data(), envp.data());
    _exit(121);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
  }
  ProgramRun run;
  // An exit code of 3 stays 3; an end by SIGSEGV (11) gives 139.
  run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.output = io.read("stdout");
  run.errors = io.read("stderr");
  // A crash's report (a sanitizer's, say) stays in the test's log.
  if (WIFSIGNALED(status)) std::cerr << run.errors;
  return run;
}

ProgramRun runProgramRedirected(const std::filesystem::path& folder, const std::string& input) {
  ProgramRunOptions options;
  options.folder = folder;
  options.input = input;
  return runProgramRedirected(options);
}

ScratchFolder::ScratchFolder() {
  // mkdtemp replaces the X's in place, so the string holds the real path afterwards.
  std::string pattern = (std::filesystem::temp_directory_path() / "lbc-test.XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  // Restores the owner's rights in case a test took them from the folder, which would stop the
  // removal. The error_code forms keep the destructor from throwing.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

void ScratchFolder::write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened reads as an empty string.
std::string ScratchFolder::read(const std::string& name) const {
  std::ifstream in(path_ / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool ScratchFolder::exists(const std::string& name) const {
  return std::filesystem::exists(path_ / name);
}

std::string examplesFile(const char* name) {
  std::ifstream in(std::filesystem::path(LBC_EXAMPLES_DIR) / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeExamples(ScratchFolder& folder) {
  for (const char* name : {"PILOT.BLD", "CUSTOM.LOG", "LOGBOOK.DAT"}) {
    folder.write(name, examplesFile(name));
  }
}

}  // namespace lbc::testing
