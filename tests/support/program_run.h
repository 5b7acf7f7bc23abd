// Runs the real logbook-convert with redirected standard input and output
// and no terminal at all (a new session), in a given folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lbc::testing {

struct ProgramRun {
  int exitStatus = -1;  // exit code, or 128 + signal
  std::string output;   // all the program wrote to standard output
  std::string errors;   // all it wrote to standard error
};

struct ProgramRunOptions {
  std::filesystem::path folder;
  std::string input;                  // standard input, from a file
  std::optional<long> fileSizeLimit;  // RLIMIT_FSIZE in bytes
  std::optional<unsigned> user;       // run as this user and group id (as root)
};

// What the program is started with besides its folder and streams.
struct ProgramCommandLine {
  std::vector<std::string> arguments;                            // after the program's name
  std::vector<std::pair<std::string, std::string>> environment;  // set on top of ours
  // The program and its first words, when not the Linux build (the .exe
  // under Wine, say); the arguments follow them.
  std::vector<std::string> program = {};
};

ProgramRun runProgramRedirected(const ProgramRunOptions& options,
                                const ProgramCommandLine& commandLine = {});
ProgramRun runProgramRedirected(const std::filesystem::path& folder, const std::string& input);

// A fresh empty folder under the system's temporary folder, removed with
// everything in it when the object goes.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }
  void write(const std::string& name, const std::string& bytes) const;
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

// The bytes of a bundled sample file (examples/).
std::string examplesFile(const char* name);
// Puts the three sample files into `folder`.
void writeExamples(ScratchFolder& folder);

}  // namespace lbc::testing
