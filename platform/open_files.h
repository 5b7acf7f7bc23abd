// The program's one list of open files. Every file that the program opens,
// of any kind, is on it until it is closed, so that the end of the program can
// close whatever is still open, one file at a time.
#pragma once

#include <memory>
#include <string_view>

#include "platform/failure.h"
#include "platform/files.h"

namespace lbc {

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

// Whether the file that `name` leads to is open in the program.
bool isOpenInProgram(std::string_view name, CallSite site = CallSite::current());

}  // namespace lbc
