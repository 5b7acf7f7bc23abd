// For the data files' implementation only: the open file behind every
// handle, on the program's one open-file list; its opening; and the one way
// a failure gives the file up before it is raised.
#pragma once

#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <utility>

#include "core/failure.h"
#include "core/open_files.h"
#include "datafiles/file_handle.h"
#include "platform/files.h"

namespace lbc {

class OpenDataFile : public OpenFile {
 public:
  FileIdentity identity() const override { return file.identity(); }

  // Takes the file off the open-file list and releases it, with what did
  // reach it, before the failure is raised: the file is closed at once, and
  // nothing of it is met again when every file is closed.
  [[noreturn]] void releaseThenRaise(int errorNumber, CallSite site) {
    const std::shared_ptr<OpenFile> held = takeOffOpenFiles(*this);
    file.releaseQuietly();
    raiseFatalError(errorNumber, site);
  }

  SystemFile file;
  // What a written file was when it was closed: the folder's transaction
  // replaces nothing that changed after that.
  std::optional<FileStamp> closedStamp;
};

// The open file behind a handle, open or closed; null for a handle of none.
const OpenDataFile* dataFileOf(const FileHandle& handle);

// Opens `name` in `mode` as a file of `Kind` (made from `arguments`) and puts
// it on the open-file list; "Out of memory" when there is no room for it.
template <class Kind, class... Arguments>
std::shared_ptr<Kind> openDataFile(std::string_view name, OpenMode mode, CallSite site,
                                   Arguments&&... arguments) {
  std::shared_ptr<Kind> opened;
  try {
    opened = std::make_shared<Kind>(std::forward<Arguments>(arguments)...);
  } catch (const std::bad_alloc&) {
    raiseFatalError(kOutOfMemory, site);
  }
  opened->file = openFile(name, mode, site);
  addOpenFile(opened);
  return opened;
}

// Whether the file that `name` leads to is open in the program.
bool isOpenInProgram(std::string_view name, CallSite site = CallSite::current());

}  // namespace lbc
