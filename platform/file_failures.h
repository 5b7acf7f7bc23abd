// What a refusal of the file system means to the program: errno values
// turned into the failure of the call at hand, one table per kind of call
// because the same refusal means different things to different calls. The
// POSIX layer uses it as it is; the Windows layer first puts each Windows
// error code on the errno value of the same meaning, so both systems report
// a refusal alike.
#pragma once

#include "platform/files.h"

namespace lbc {

// The kinds of call whose refusals are told apart.
enum class FileCall {
  kOpenUpdate,  // opening for records, read-write with fallbacks, or creating
  kOpenRead,    // opening an existing file to read it
  kOpenWrite,   // opening a text file to write it
  kReadAt,      // positioned read of records
  kWriteAt,     // positioned write of records
  kRead,        // sequential read of a stream of text
  kWrite,       // sequential write of a stream of text, truncation
  kClose,       // syncing and closing an open file
  kDelete,
  kRename,
  kReplace,  // a rename onto an existing file, which it replaces in one step
  kSyncFolder,
  kLookup,  // finding a name in its folder
};

// The kind of call by which a file is opened in `mode`.
FileCall openCallFor(OpenMode mode);

// The error number for `err` refused to `call`; `folderMissing` chooses
// "Path not found" for a name whose folder does not exist.
int failureFor(int err, FileCall call, bool folderMissing);

// No such entry, or a part of the path that is not a folder.
bool isMissing(int err);
// No room left on the disk or in the file's size limit.
bool isNoRoom(int err);
// A fault of the disk or device, a sharing refusal, or "Disk full": the file
// in progress is given up before the failure is raised.
bool isDiskFault(int err);
// A refusal of access after which a lesser access is asked for.
bool fallsBack(int err);

}  // namespace lbc
