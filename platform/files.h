// The file system as the data files see it: names looked up in their folder
// without regard to case, files opened in the few ways the program needs,
// whole runs of bytes moved at 64-bit offsets, and every refusal of the
// system turned into the program's failure for the operation at hand.
//
// Nothing here knows a file format; everything here raises its failures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "core/entry_look.h"  // EntryKind
#include "core/failure.h"
#include "core/open_files.h"  // FileIdentity

namespace lbc {

// The access a file was opened with.
enum class FileAccess : std::uint8_t { kReadWrite, kWriteOnly, kReadOnly };

// How a file is wanted when it is opened.
enum class OpenMode : std::uint8_t {
  // Read and write, created empty if missing; when read and write access is
  // refused, write-only, then read-only. An existing file is not changed.
  kUpdate,
  // Created new and empty; read and write, else write-only. An old entry of
  // the name is removed first, never emptied in place: a link goes as a
  // link, and a file with other names keeps them and its bytes. A folder or
  // a read-only file under the name is not removed ("Path/File access error").
  kCreateEmpty,
  // An existing file, for reading only.
  kReadExisting,
  // As kReadExisting, a link under the name followed: for the files that are
  // only ever read.
  kReadThroughLinks,
  // Write-only, created if missing; an existing file keeps its contents until
  // the writer truncates it.
  kWriteReplace,
};

// What a file was at one moment: which file, its length and its times. Two
// stamps of a file that nothing changed between them are equal.
struct FileStamp {
  FileIdentity identity{};
  std::int64_t size = 0;
  std::int64_t modified = 0;  // nanoseconds since the epoch
  std::int64_t changed = 0;   // status change (POSIX) or last write (Windows)
  // Whether the times can show a change made after this stamp: false where
  // the file system keeps whole seconds or less, or where the file changed
  // so recently that a change within the same tick of its clock would keep
  // the same times.
  bool timesTell = false;
  bool sameFileAs(const FileStamp& other) const {
    return identity == other.identity && size == other.size && modified == other.modified &&
           changed == other.changed;
  }
};

// Bytes moved by one call, and whether the system refused the transfer.
struct TransferOutcome {
  std::size_t count = 0;
  bool refused = false;
};

// One open file of the system (a descriptor; on Windows one over its
// handle). Move-only; released quietly when destroyed.
class SystemFile {
 public:
  SystemFile() = default;
  // A regular file from openFile, or a folder held open to sync it.
  SystemFile(int descriptor, FileAccess access, FileIdentity identity, std::int64_t openedSize = 0)
      : descriptor_(descriptor), access_(access), identity_(identity), openedSize_(openedSize) {}
  SystemFile(SystemFile&& other) noexcept;
  SystemFile& operator=(SystemFile&& other) noexcept;
  SystemFile(const SystemFile&) = delete;
  SystemFile& operator=(const SystemFile&) = delete;
  ~SystemFile() { releaseQuietly(); }

  bool isOpen() const { return descriptor_ >= 0; }
  FileAccess access() const { return access_; }
  FileIdentity identity() const { return identity_; }
  // The file's length when it was opened.
  std::int64_t openedSize() const { return openedSize_; }
  // What the open file is now.
  FileStamp stamp(CallSite site = CallSite::current()) const;

  // Positioned transfers. A read gives fewer bytes only at the end of the
  // file; a write gives fewer only when the disk or the file-size limit has no
  // more room. Every other refusal raises its failure ("Bad record number"
  // for a position the file cannot take). A fault of the disk or device
  // releases the file before it is raised, so a fault that persists is
  // reported once, not again when the file is closed.
  std::size_t readAt(std::int64_t offset, std::span<std::uint8_t> into,
                     CallSite site = CallSite::current());
  std::size_t writeAt(std::int64_t offset, std::span<const std::uint8_t> from,
                      CallSite site = CallSite::current());
  // As writeAt, for `times` copies of `piece` back to back from `offset`:
  // many copies go out in each call, so a long run of one small block costs
  // few calls and no more memory than the block.
  std::size_t writeRepeatedAt(std::int64_t offset, std::span<const std::uint8_t> piece,
                              std::size_t times, CallSite site = CallSite::current());
  // As writeAt, for `pieces` back to back from `offset`, wherever each lies:
  // records gathered from several places go out without being copied together.
  std::size_t writeGatheredAt(std::int64_t offset,
                              std::span<const std::span<const std::uint8_t>> pieces,
                              CallSite site = CallSite::current());

  // Sequential transfers from the current position, for streams of text.
  std::size_t readNext(std::span<std::uint8_t> into, CallSite site = CallSite::current());
  // As readNext, but a refusal is told in the outcome instead of raised.
  TransferOutcome tryReadNext(std::span<std::uint8_t> into);
  std::size_t writeNext(std::span<const std::uint8_t> from, CallSite site = CallSite::current());

  void truncate(std::int64_t length, CallSite site = CallSite::current());
  // Puts what was written on stable storage; nothing for a released file.
  void sync(CallSite site = CallSite::current());
  // Releases the descriptor first, then raises any refusal of the close.
  void close(CallSite site = CallSite::current());
  // Releases the descriptor and ignores any refusal: for a file that is
  // given up because of another failure.
  void releaseQuietly() noexcept;

 private:
  int descriptor_ = -1;
  FileAccess access_ = FileAccess::kReadOnly;
  FileIdentity identity_{};
  std::int64_t openedSize_ = 0;
};

// Releases a file when it goes out of scope, however the scope is left: for
// a closing whose earlier steps (writing out, syncing) may fail.
class ReleaseOnExit {
 public:
  explicit ReleaseOnExit(SystemFile& file) : file_(file) {}
  ReleaseOnExit(const ReleaseOnExit&) = delete;
  ReleaseOnExit& operator=(const ReleaseOnExit&) = delete;
  ~ReleaseOnExit() { file_.releaseQuietly(); }

 private:
  SystemFile& file_;
};

// Opens `name` in the way `mode` says; raises the failure of that way of
// opening when the system refuses. Only a regular file is opened: a folder,
// a pipe, a device or a socket of that name is "Path/File access error",
// found without waiting on it (a pipe with no writer never holds the open).
// A link under the name is never followed but by kReadThroughLinks: the
// other ways refuse it as they refuse any file they cannot open.
SystemFile openFile(std::string_view name, OpenMode mode, CallSite site = CallSite::current());

// Name lookups. File names are not case-sensitive, so every lookup lists
// the name's folder and every spelling of a name reaches the same entry. A
// lookup that fails for any reason but "no such entry" stops the program with
// that reason (it is never taken for a missing file); EINTR is retried. When
// several entries match one name, which of them is meant cannot be known:
// "File already exists", before anything is done with any of them.

// The name under which `name` is found in its folder: the one entry that
// matches it ignoring ASCII case, else the name as given (a new file).
std::string resolveFileName(std::string_view name, CallSite site = CallSite::current());

// Whether `name` leads to an existing file other than a folder.
bool fileExists(std::string_view name, CallSite site = CallSite::current());

// The identity of the file `name` leads to; false when there is none.
bool identifyFile(std::string_view name, FileIdentity& identity,
                  CallSite site = CallSite::current());

// Whether the entry `name` reaches is not a regular file and not a link: a
// folder, a pipe, a device or a socket, which no data file may be.
bool isSpecialFile(std::string_view name, CallSite site = CallSite::current());

// What the entry `name` reaches is, itself (a link is not followed).
EntryKind entryKindOf(std::string_view name, CallSite site = CallSite::current());

// The stamp of the entry `name` reaches, itself; false when there is none.
bool stampEntry(std::string_view name, FileStamp& stamp, CallSite site = CallSite::current());

// Where the link `name` leads in the end, as a full name, every link on the
// way followed: "File not found" when it leads nowhere. A name that is no
// link is given back as its folder lists it.
std::string linkedName(std::string_view name, CallSite site = CallSite::current());

// The name `base` in the folder of `name` (a name of the current folder
// when `name` has no folder part), and that folder itself ("." for the
// current one).
std::string nameBeside(std::string_view name, std::string_view base);
std::string folderOfName(std::string_view name);

// Holds the folder `folder` for this run alone until the file is released
// (or the process ends, however it ends): a second run that asks for it
// meanwhile stops at once with "Permission denied". Nothing is written to
// the folder. Where the file system keeps no such holds, the run goes on.
SystemFile holdFolder(std::string_view folder, CallSite site = CallSite::current());

// The refusals an open of the existing file `name` for writing would meet,
// raised as that open raises them, without opening it: a folder or other
// special file, a read-only file, one this user may not write. A missing
// file or a link (which is replaced, never written through) passes.
void requireWritableFile(std::string_view name, CallSite site = CallSite::current());

// Removes the file. A file whose owner may not write it is read-only and is
// not removed ("Path/File access error").
void removeFile(std::string_view name, CallSite site = CallSite::current());

// Gives the file `oldName` the name `newName`, which must not exist yet.
void renameExistingFile(std::string_view oldName, std::string_view newName,
                        CallSite site = CallSite::current());

// Gives the file `source` the name `target` in one step, replacing the file
// that has it: there is no moment at which `target` names no file. The
// refusals a delete of `target` would meet come first, as the delete gives
// them: a folder or a read-only file is not replaced ("Path/File access
// error"). Where the system holds a file back for a moment (a scanner that
// has it open), the step is tried again for a few seconds before it fails.
void replaceFile(std::string_view source, std::string_view target,
                 CallSite site = CallSite::current());

// Gives the entry `name` leads to the exact spelling `spelling` (the same
// name but for case). A different file of that spelling is never replaced
// ("File already exists").
void respellFile(std::string_view name, std::string_view spelling,
                 CallSite site = CallSite::current());

// Puts the entries of the current folder on stable storage. A folder that
// may be written but not read cannot be opened to sync it; then the whole
// file system is synced instead.
void syncCurrentFolder(CallSite site = CallSite::current());
// The same for the folder that holds the entry `name`.
void syncFolderOf(std::string_view name, CallSite site = CallSite::current());

// -- fault seam for tests ----------------------------------------------------
// The next `times` calls of the named kind (after the first `after` of them)
// fail with `errorCode` instead of reaching the system: the system's own code for the refusal (an
// errno value on POSIX, a Windows error code on Windows). One pending fault per kind;
// clearSystemFaults drops them all.
enum class SystemCall : std::uint8_t {
  kOpen,
  kRead,
  kWrite,
  kTruncate,
  kSync,
  kClose,
  kUnlink,
  kRename,
  kStat,  // looking at an entry or an open file
  kList,  // opening and reading a folder's entries
  kLock,  // holding a folder for the run
  kCount,
};
void failNextSystemCall(SystemCall call, int errorCode, int times = 1, int after = 0);
void clearSystemFaults();

// -- memory seam for tests ---------------------------------------------------
// A file served from memory in place of one on disk: `length` bytes, those
// from `offset` on put into `into` by `fill`, which is never asked for a
// byte past `length`. A test reads a file as long as any logbook can be, or
// a fuzz target its input, with no disk, folder or listing behind it.
struct ServedFile {
  std::int64_t length = 0;
  std::function<void(std::int64_t offset, std::span<std::uint8_t> into)> fill;
};
// From now on every open of `name` (the name as given, ignoring ASCII case)
// opens `file` instead of reaching the system, as a read-only file is opened
// in that mode; its reads and its close are served in memory too, and it
// meets no fault of the seam above. Only opens are served: looks by name
// (existence, stamps, identities) still meet the folder.
void serveFile(std::string_view name, ServedFile file);
// Opens that come after it reach the system again; files still open stay served.
void stopServingFiles();
// How many served files are open: none once every file opened is released.
std::size_t servedFilesOpen();

}  // namespace lbc
