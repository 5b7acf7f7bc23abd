// The program's one list of open files. Every file that the program opens,
// of any kind, is on it until it is closed, so that the end of the program can
// close whatever is still open, one file at a time. Pure: the files say which
// file on disk they are; finding that for a name is the file system's part.
#pragma once

#include <cstdint>
#include <memory>

#include "core/failure.h"

namespace lbc {

// Which file on disk a name leads to (device and inode, or volume and file
// index), so that the same file met under two names is known to be one.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// A file on the list. The list shares ownership, so a file stays open (and
// its buffered output waits) even when no one else holds it any more.
class OpenFile {
 public:
  virtual ~OpenFile() = default;
  // Which file on disk this is.
  virtual FileIdentity identity() const = 0;
  // Writes out what is held back, then releases the file. Called once, after
  // the file has left the list; the file is released before any failure is
  // raised.
  virtual void closeOut(CallSite site) = 0;
};

void addOpenFile(std::shared_ptr<OpenFile> file);

// Takes the file off the list and hands back the list's share of it; null
// when it was not on it (not open).
std::shared_ptr<OpenFile> takeOffOpenFiles(const OpenFile& file);

// Closes `file` if it is on the list; a file that is not open is left alone.
void closeOpenFile(OpenFile& file, CallSite site = CallSite::current());

bool anyOpenFile();

// Closes the file that has been open longest. It is off the list and released
// before any failure of its closing is raised, so a caller that goes on after
// the report reaches every other file.
void closeFirstOpenFile(CallSite site = CallSite::current());

// Whether the file on disk `identity` names is open in the program.
bool isOpenInProgram(const FileIdentity& identity);

}  // namespace lbc
