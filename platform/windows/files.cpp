// The file-system layer over Win32, with the rules of the POSIX layer: names
// looked up without regard to case (several spellings of one name stop the
// pass), a lookup that fails for any reason but "no such entry" is a
// failure, the read-only attribute honoured and never cleared, disk faults
// releasing the file before they are raised, and each Windows error code
// reported as windows_errors puts it. Every name reaches Win32 as an
// absolute \\?\ name, so no folder is too long for it (a relative name is
// held to MAX_PATH whatever the manifest says). Others may read a file the
// program has open, never write it. Files are held as C runtime descriptors
// over their handles, so SystemFile is the same type here.
#include "platform/files.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/file_failures.h"
#include "platform/os_parts.h"
#include "platform/signals.h"
#include "platform/windows/folder_hold.h"
#include "platform/windows/wide_text.h"
#include "platform/windows/win32_name.h"
#include "platform/windows/windows_errors.h"

namespace lbc {
namespace {

// True, with the thread's last error set, when a test asked this call to
// fail; the seam's values are Windows error codes here.
bool takeFault(SystemCall call) {
  const int code = takePendingFault(call);
  if (code == 0) return false;
  SetLastError(static_cast<DWORD>(code));
  return true;
}

HANDLE handleOf(int descriptor) { return reinterpret_cast<HANDLE>(_get_osfhandle(descriptor)); }

// -- names -------------------------------------------------------------------

}  // namespace

std::wstring win32Name(std::string_view name) {
  const std::wstring given = toWide(name);
  const DWORD size = GetFullPathNameW(given.c_str(), 0, nullptr, nullptr);
  if (size == 0) return given;
  std::wstring full(size, L'\0');
  const DWORD length = GetFullPathNameW(given.c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size) return given;
  full.resize(length);
  // Already a device's or a long name.
  if (full.starts_with(L"\\\\?\\") || full.starts_with(L"\\\\.\\")) return full;
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

namespace {

[[noreturn]] void raiseWindowsError(DWORD code, FileCall call, CallSite site) {
  raiseFatalError(failureForWindowsError(code, call, false), site);
}

struct EntryFacts {
  bool exists = false;
  bool folder = false;
  bool readOnly = false;
  DWORD attributes = 0;
  // A symbolic link or a junction: the entry itself, not what it leads to.
  bool link() const { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }
};

// What the system says of an entry; a lookup that fails for any reason but
// "no such entry" stops the program.
EntryFacts factsOf(const std::string& path, CallSite site) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  const bool found =
      !takeFault(SystemCall::kStat) &&
      GetFileAttributesExW(win32Name(path).c_str(), GetFileExInfoStandard, &data) != 0;
  if (!found) {
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return {};
    raiseWindowsError(code, FileCall::kLookup, site);
  }
  return {true, (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
          (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0, data.dwFileAttributes};
}

bool folderMissing(std::string_view name) {
  const std::string folder(folderPart(name));
  if (folder.empty()) return false;
  const DWORD attributes = GetFileAttributesW(win32Name(folder).c_str());
  return attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

const std::string_view kFolderSeparators = "/\\:";

std::vector<std::string> entriesMatching(const std::string& folder, std::string_view base,
                                         CallSite site) {
  WIN32_FIND_DATAW found{};
  const std::string pattern = folder + "*";
  HANDLE search = takeFault(SystemCall::kList) ? INVALID_HANDLE_VALUE
                                               : FindFirstFileW(win32Name(pattern).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return {};
    raiseWindowsError(code, FileCall::kLookup, site);
  }
  std::vector<std::string> matches;
  for (;;) {
    const std::string entryName = fromWide(found.cFileName);
    if (entryName != "." && entryName != ".." && equalIgnoringAsciiCase(entryName, base)) {
      matches.push_back(entryName);
    }
    if (takeFault(SystemCall::kList) || FindNextFileW(search, &found) == 0) {
      const DWORD code = GetLastError();
      FindClose(search);
      if (code != ERROR_NO_MORE_FILES) raiseWindowsError(code, FileCall::kLookup, site);
      return matches;
    }
  }
}

namespace {

[[noreturn]] void failTransfer(SystemFile& file, DWORD code, FileCall call, CallSite site) {
  if (isWindowsDiskFault(code)) file.releaseQuietly();
  raiseWindowsError(code, call, site);
}

struct OpenAttempt {
  DWORD desiredAccess;
  FileAccess access;
};

std::vector<OpenAttempt> attemptsFor(OpenMode mode, bool readOnlyFile) {
  constexpr DWORD kReadWrite = GENERIC_READ | GENERIC_WRITE;
  switch (mode) {
    case OpenMode::kUpdate:
      if (readOnlyFile) return {{GENERIC_READ, FileAccess::kReadOnly}};
      return {{kReadWrite, FileAccess::kReadWrite},
              {GENERIC_WRITE, FileAccess::kWriteOnly},
              {GENERIC_READ, FileAccess::kReadOnly}};
    case OpenMode::kCreateEmpty:
      return {{kReadWrite, FileAccess::kReadWrite}, {GENERIC_WRITE, FileAccess::kWriteOnly}};
    case OpenMode::kReadExisting:
    case OpenMode::kReadThroughLinks:
      return {{GENERIC_READ, FileAccess::kReadOnly}};
    case OpenMode::kWriteReplace:
      return {{GENERIC_WRITE, FileAccess::kWriteOnly}};
  }
  return {};
}

DWORD dispositionFor(OpenMode mode) {
  switch (mode) {
    case OpenMode::kUpdate:
    case OpenMode::kWriteReplace:
      return OPEN_ALWAYS;
    case OpenMode::kCreateEmpty:
      return CREATE_NEW;  // only a file made by this open: nothing of another is emptied
    case OpenMode::kReadExisting:
    case OpenMode::kReadThroughLinks:
      return OPEN_EXISTING;
  }
  return OPEN_EXISTING;
}

// Every open but a read through links opens a link itself, which is then
// refused: nothing is written through a link.
DWORD linkFlagFor(OpenMode mode) {
  return mode == OpenMode::kReadThroughLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT;
}

// Others may read a file while the program has it open, but not write it:
// a logbook program left running is refused its write, rather than adding a
// flight that the replacement of the logbook would lose.
constexpr DWORD kSharing = FILE_SHARE_READ;

int descriptorFlags(FileAccess access) {
  switch (access) {
    case FileAccess::kReadWrite:
      return _O_RDWR | _O_BINARY;
    case FileAccess::kWriteOnly:
      return _O_WRONLY | _O_BINARY;
    case FileAccess::kReadOnly:
      return _O_RDONLY | _O_BINARY;
  }
  return _O_BINARY;
}

OVERLAPPED at(std::int64_t offset) {
  OVERLAPPED where{};
  where.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xFFFFFFFFu);
  where.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
  return where;
}

// The status of the last failed system call, which tells a delete pending
// apart from the other refusals that Win32 gives as ERROR_ACCESS_DENIED.
bool lastRefusalWasDeletePending() {
  constexpr LONG kStatusDeletePending = static_cast<LONG>(0xC0000056);
  using LastStatus = LONG(WINAPI*)();
  static const auto lastStatus = reinterpret_cast<LastStatus>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetLastNtStatus")));
  return lastStatus != nullptr && lastStatus() == kStatusDeletePending;
}

// Whether another program has the file `name` open, as an open that asks
// for the file alone finds out: a replacement onto a file open elsewhere is
// refused as access denied, which says nothing of why.
bool heldElsewhere(const std::string& name) {
  const HANDLE probe = CreateFileW(win32Name(name).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
  if (probe != INVALID_HANDLE_VALUE) {
    CloseHandle(probe);
    return false;
  }
  const DWORD code = GetLastError();
  return code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION;
}

// Makes `attempt` (true when it succeeds) again while it fails for a file
// held for a moment, with a pause that grows from 10 ms to half a second, for
// as long as retryTimeFor gives; `names` are the files an access refusal may
// be about. The last error is kept for the caller: a sharing refusal where
// one of them is open elsewhere.
template <typename Attempt>
bool tryWhileHeld(Attempt attempt, std::initializer_list<const std::string*> names) {
  constexpr auto kLongestPause = std::chrono::milliseconds(500);
  Clock& clock = systemClock();
  const Clock::TimePoint start = clock.now();
  for (auto pause = std::chrono::milliseconds(10);; pause = std::min(pause * 2, kLongestPause)) {
    if (attempt()) return true;
    DWORD code = GetLastError();
    bool explained = false;
    if (code == ERROR_ACCESS_DENIED) {
      explained = lastRefusalWasDeletePending();
      for (const std::string* name : names) {
        if (explained) break;
        if (heldElsewhere(*name)) {
          code = ERROR_SHARING_VIOLATION;
          explained = true;
        }
      }
    }
    const Clock::TimePoint giveUp = start + retryTimeFor(code, explained);
    if (clock.now() >= giveUp) {
      SetLastError(code);
      return false;
    }
    clock.sleepUntil(std::min(clock.now() + pause, giveUp));
  }
}

// A long run of transfers still ends promptly when the console closes.
void beforeTransfer() { actOnTerminationSignal(); }

constexpr DWORD kLargestTransfer = 1u << 30;

DWORD chunk(std::size_t left) {
  return static_cast<DWORD>(left < kLargestTransfer ? left : kLargestTransfer);
}

}  // namespace

// -- SystemFile -----------------------------------------------------------------

std::size_t SystemFile::readAt(std::int64_t offset, std::span<std::uint8_t> into, CallSite site) {
  beforeTransfer();
  if (isServedDescriptor(descriptor_)) return readServedAt(descriptor_, offset, into);
  if (offset < 0) raiseFatalError(kBadRecordNumber, site);
  std::size_t done = 0;
  while (done < into.size()) {
    OVERLAPPED where = at(offset + static_cast<std::int64_t>(done));
    DWORD moved = 0;
    if (takeFault(SystemCall::kRead) || ReadFile(handleOf(descriptor_), into.data() + done,
                                                 chunk(into.size() - done), &moved, &where) == 0) {
      const DWORD code = GetLastError();
      if (code == ERROR_HANDLE_EOF) break;
      failTransfer(*this, code, FileCall::kReadAt, site);
    }
    if (moved == 0) break;
    done += moved;
  }
  return done;
}

std::size_t SystemFile::writeAt(std::int64_t offset, std::span<const std::uint8_t> from,
                                CallSite site) {
  beforeTransfer();
  if (offset < 0) raiseFatalError(kBadRecordNumber, site);
  std::size_t done = 0;
  while (done < from.size()) {
    OVERLAPPED where = at(offset + static_cast<std::int64_t>(done));
    DWORD moved = 0;
    if (takeFault(SystemCall::kWrite) ||
        WriteFile(handleOf(descriptor_), from.data() + done, chunk(from.size() - done), &moved,
                  &where) == 0) {
      const DWORD code = GetLastError();
      if (isNoRoom(meaningOfWindowsError(code).errnoValue)) break;
      failTransfer(*this, code, FileCall::kWriteAt, site);
    }
    if (moved == 0) break;
    done += moved;
  }
  return done;
}

std::size_t SystemFile::writeRepeatedAt(std::int64_t offset, std::span<const std::uint8_t> piece,
                                        std::size_t times, CallSite site) {
  std::size_t done = 0;
  for (std::size_t copy = 0; copy < times; ++copy) {
    const std::size_t moved = writeAt(offset + static_cast<std::int64_t>(done), piece, site);
    done += moved;
    if (moved < piece.size()) break;  // no more room
  }
  return done;
}

std::size_t SystemFile::writeGatheredAt(std::int64_t offset,
                                        std::span<const std::span<const std::uint8_t>> pieces,
                                        CallSite site) {
  std::size_t done = 0;
  for (const std::span<const std::uint8_t> piece : pieces) {
    const std::size_t moved = writeAt(offset + static_cast<std::int64_t>(done), piece, site);
    done += moved;
    if (moved < piece.size()) break;  // no more room
  }
  return done;
}

TransferOutcome SystemFile::tryReadNext(std::span<std::uint8_t> into) {
  if (isServedDescriptor(descriptor_)) return {readServedNext(descriptor_, into), false};
  TransferOutcome outcome;
  while (outcome.count < into.size()) {
    DWORD moved = 0;
    if (takeFault(SystemCall::kRead) ||
        ReadFile(handleOf(descriptor_), into.data() + outcome.count,
                 chunk(into.size() - outcome.count), &moved, nullptr) == 0) {
      if (GetLastError() == ERROR_HANDLE_EOF || GetLastError() == ERROR_BROKEN_PIPE) break;
      outcome.refused = true;
      break;
    }
    if (moved == 0) break;
    outcome.count += moved;
  }
  return outcome;
}

std::size_t SystemFile::readNext(std::span<std::uint8_t> into, CallSite site) {
  const TransferOutcome outcome = tryReadNext(into);
  if (outcome.refused) failTransfer(*this, GetLastError(), FileCall::kRead, site);
  return outcome.count;
}

std::size_t SystemFile::writeNext(std::span<const std::uint8_t> from, CallSite site) {
  std::size_t done = 0;
  while (done < from.size()) {
    DWORD moved = 0;
    if (takeFault(SystemCall::kWrite) ||
        WriteFile(handleOf(descriptor_), from.data() + done, chunk(from.size() - done), &moved,
                  nullptr) == 0) {
      const DWORD code = GetLastError();
      if (isNoRoom(meaningOfWindowsError(code).errnoValue)) break;
      failTransfer(*this, code, FileCall::kWrite, site);
    }
    if (moved == 0) break;
    done += moved;
  }
  return done;
}

void SystemFile::truncate(std::int64_t length, CallSite site) {
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = length;
  if (takeFault(SystemCall::kTruncate) ||
      SetFileInformationByHandle(handleOf(descriptor_), FileEndOfFileInfo, &end, sizeof end) == 0) {
    failTransfer(*this, GetLastError(), FileCall::kWrite, site);
  }
}

void SystemFile::sync(CallSite site) {
  if (descriptor_ < 0) return;
  if (takeFault(SystemCall::kSync) || FlushFileBuffers(handleOf(descriptor_)) == 0) {
    const DWORD code = GetLastError();
    // A file open for reading only has nothing of ours to write out.
    if (code == ERROR_ACCESS_DENIED && access_ == FileAccess::kReadOnly) return;
    failTransfer(*this, code, FileCall::kClose, site);
  }
}

void SystemFile::close(CallSite site) {
  if (descriptor_ < 0) return;
  const int descriptor = descriptor_;
  descriptor_ = -1;
  if (isServedDescriptor(descriptor)) return releaseServed(descriptor);
  if (takeFault(SystemCall::kClose)) {
    const DWORD code = GetLastError();
    _close(descriptor);
    raiseWindowsError(code, FileCall::kClose, site);
  }
  if (_close(descriptor) != 0) raiseFatalError(kPathFileAccessError, site);
}

void SystemFile::releaseQuietly() noexcept {
  if (descriptor_ < 0) return;
  if (isServedDescriptor(descriptor_)) {
    releaseServed(descriptor_);
  } else {
    _close(descriptor_);
  }
  descriptor_ = -1;
}

// -- opening and names -----------------------------------------------------------

namespace {

FileIdentity identityOf(const BY_HANDLE_FILE_INFORMATION& information) {
  return FileIdentity{
      information.dwVolumeSerialNumber,
      (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow};
}

// Removes an old entry that a new file is to take the name of; a moment's
// hold (a scanner) is waited out.
void removeForCreation(const std::string& path, CallSite site) {
  const std::wstring wideName = win32Name(path);
  if (!tryWhileHeld(
          [&] { return !takeFault(SystemCall::kUnlink) && DeleteFileW(wideName.c_str()) != 0; },
          {&path})) {
    const DWORD code = GetLastError();
    if (code != ERROR_FILE_NOT_FOUND) raiseWindowsError(code, FileCall::kDelete, site);
  }
}

}  // namespace

SystemFile openFile(std::string_view name, OpenMode mode, CallSite site) {
  if (std::optional<SystemFile> served = openServedFile(name, mode, site)) {
    return std::move(*served);
  }
  const FileCall call = openCallFor(mode);
  if (!isValidName(name)) raiseFatalError(kBadFileName, site);
  const std::string path = resolveFileName(name, site);

  const EntryFacts facts = factsOf(path, site);
  if (facts.folder && !facts.link()) raiseFatalError(failureFor(EISDIR, call, false), site);
  if (facts.readOnly && (mode == OpenMode::kCreateEmpty || mode == OpenMode::kWriteReplace)) {
    raiseFatalError(failureFor(EACCES, call, false), site);
  }
  const std::wstring wideName = win32Name(path);
  // The old entry goes, whatever it is (a link goes as a link, a hidden or
  // system file as a plain one); the new file is made under its name.
  if (mode == OpenMode::kCreateEmpty && facts.exists) removeForCreation(path, site);

  HANDLE handle = INVALID_HANDLE_VALUE;
  FileAccess access = FileAccess::kReadOnly;
  DWORD code = ERROR_SUCCESS;
  const auto create = [&](const OpenAttempt& attempt) {
    handle =
        takeFault(SystemCall::kOpen)
            ? INVALID_HANDLE_VALUE
            : CreateFileW(wideName.c_str(), attempt.desiredAccess, kSharing, nullptr,
                          dispositionFor(mode), FILE_ATTRIBUTE_NORMAL | linkFlagFor(mode), nullptr);
    return handle != INVALID_HANDLE_VALUE;
  };
  for (const OpenAttempt& attempt : attemptsFor(mode, facts.readOnly)) {
    access = attempt.access;
    // The scratch file's name may be held for a moment by a scanner that saw
    // the last run write it (its delete still pending).
    const bool opened = mode == OpenMode::kCreateEmpty
                            ? tryWhileHeld([&] { return create(attempt); }, {&path})
                            : create(attempt);
    if (opened) break;
    code = GetLastError();
    if (!fallsBack(meaningOfWindowsError(code).errnoValue)) break;
  }
  if (handle == INVALID_HANDLE_VALUE) {
    raiseFatalError(failureForWindowsError(code, call, folderMissing(path)), site);
  }

  BY_HANDLE_FILE_INFORMATION information{};
  if (takeFault(SystemCall::kStat) || GetFileInformationByHandle(handle, &information) == 0) {
    code = GetLastError();
    CloseHandle(handle);
    raiseWindowsError(code, call, site);
  }
  // A device or a pipe is no data file, nor is a link met by a way of
  // opening that never follows one.
  if (GetFileType(handle) != FILE_TYPE_DISK ||
      (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    CloseHandle(handle);
    raiseFatalError(kPathFileAccessError, site);
  }
  const int descriptor =
      _open_osfhandle(reinterpret_cast<intptr_t>(handle), descriptorFlags(access));
  if (descriptor < 0) {
    CloseHandle(handle);
    raiseFatalError(kTooManyFiles, site);
  }
  const auto size = static_cast<std::int64_t>(
      (static_cast<std::uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow);
  return SystemFile(descriptor, access, identityOf(information), size);
}

bool fileExists(std::string_view name, CallSite site) {
  if (!isValidName(name)) return false;
  const EntryFacts facts = factsOf(resolveFileName(name, site), site);
  return facts.exists && !facts.folder;
}

bool identifyFile(std::string_view name, FileIdentity& identity, CallSite site) {
  if (!isValidName(name)) return false;
  const std::string path = resolveFileName(name, site);
  if (!factsOf(path, site).exists) return false;
  // No access is asked for: only the file's identity is read.
  HANDLE handle = CreateFileW(win32Name(path).c_str(), 0,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND) return false;
    raiseWindowsError(code, FileCall::kLookup, site);
  }
  BY_HANDLE_FILE_INFORMATION information{};
  const bool known = GetFileInformationByHandle(handle, &information) != 0;
  const DWORD code = GetLastError();
  CloseHandle(handle);
  if (!known) raiseWindowsError(code, FileCall::kLookup, site);
  identity = identityOf(information);
  return true;
}

void removeFile(std::string_view name, CallSite site) {
  if (!isValidName(name)) raiseFatalError(kBadFileName, site);
  const std::string path = resolveFileName(name, site);
  const EntryFacts facts = factsOf(path, site);
  if (!facts.exists) raiseWindowsError(ERROR_FILE_NOT_FOUND, FileCall::kDelete, site);
  if (facts.folder || facts.readOnly) raiseFatalError(kPathFileAccessError, site);
  if (takeFault(SystemCall::kUnlink) || DeleteFileW(win32Name(path).c_str()) == 0) {
    raiseWindowsError(GetLastError(), FileCall::kDelete, site);
  }
}

namespace {

// The one move of every way of renaming; `call` says whose failures it gives.
// A file just closed may be held for a moment by a scanner, so the move is
// made again for a while before it fails. A move within one volume is a
// change of the folder's entries only: what makes it last is the flush of
// the file before it was closed and the flush of the folder after the move
// (syncCurrentFolder). MOVEFILE_WRITE_THROUGH would only matter to a move
// made as a copy, which is never allowed here.
void moveEntry(const std::string& from, const std::string& to, DWORD flags, FileCall call,
               CallSite site) {
  const bool moved = tryWhileHeld(
      [&] {
        return !takeFault(SystemCall::kRename) &&
               MoveFileExW(win32Name(from).c_str(), win32Name(to).c_str(), flags) != 0;
      },
      {&to, &from});
  if (!moved) {
    const DWORD code = GetLastError();
    raiseFatalError(failureForWindowsError(code, call, folderMissing(from) || folderMissing(to)),
                    site);
  }
}

}  // namespace

void renameExistingFile(std::string_view oldName, std::string_view newName, CallSite site) {
  if (!isValidName(oldName) || !isValidName(newName)) raiseFatalError(kBadFileName, site);
  const std::string oldPath = resolveFileName(oldName, site);
  const std::string newPath = resolveFileName(newName, site);
  if (!factsOf(oldPath, site).exists) {
    raiseFatalError(
        failureForWindowsError(ERROR_FILE_NOT_FOUND, FileCall::kRename, folderMissing(oldPath)),
        site);
  }
  if (factsOf(newPath, site).exists) raiseFatalError(kFileAlreadyExists, site);
  if (folderMissing(newPath)) raiseFatalError(kPathNotFound, site);
  // No MOVEFILE_REPLACE_EXISTING: a file of the new name is never replaced.
  moveEntry(oldPath, newPath, 0, FileCall::kRename, site);
}

void replaceFile(std::string_view source, std::string_view target, CallSite site) {
  if (!isValidName(source) || !isValidName(target)) raiseFatalError(kBadFileName, site);
  const std::string sourcePath = resolveFileName(source, site);
  const std::string targetPath = resolveFileName(target, site);
  if (!factsOf(sourcePath, site).exists) {
    raiseFatalError(
        failureForWindowsError(ERROR_FILE_NOT_FOUND, FileCall::kReplace, folderMissing(sourcePath)),
        site);
  }
  const EntryFacts targetFacts = factsOf(targetPath, site);
  if (targetFacts.folder || targetFacts.readOnly) raiseFatalError(kPathFileAccessError, site);
  // One step that takes the target's entry; the old logbook stays where it
  // is until it succeeds.
  moveEntry(sourcePath, targetPath, MOVEFILE_REPLACE_EXISTING, FileCall::kReplace, site);
}

void respellFile(std::string_view name, std::string_view spelling, CallSite site) {
  if (!isValidName(name) || !isValidName(spelling)) raiseFatalError(kBadFileName, site);
  const std::string entry = resolveFileName(name, site);
  const std::string exact(spelling);
  if (entry == exact) return;
  if (!factsOf(entry, site).exists) {
    raiseFatalError(failureForWindowsError(ERROR_FILE_NOT_FOUND, FileCall::kRename, false), site);
  }
  // Names are found without regard to case, so the spelling reaches the
  // entry itself and the move changes only its case.
  if (!equalIgnoringAsciiCase(entry, exact)) raiseFatalError(kFileAlreadyExists, site);
  moveEntry(entry, exact, 0, FileCall::kRename, site);
}

bool isSpecialFile(std::string_view name, CallSite site) {
  const EntryKind kind = entryKindOf(name, site);
  return kind != EntryKind::kMissing && kind != EntryKind::kRegular && kind != EntryKind::kLink;
}

EntryKind entryKindOf(std::string_view name, CallSite site) {
  if (!isValidName(name)) return EntryKind::kMissing;
  const EntryFacts facts = factsOf(resolveFileName(name, site), site);
  if (!facts.exists) return EntryKind::kMissing;
  if (facts.link()) return EntryKind::kLink;
  if (facts.folder) return EntryKind::kFolder;
  return EntryKind::kRegular;
}

namespace {

std::int64_t nanoseconds(LARGE_INTEGER fileTime) {
  // 100 ns units since 1601; only differences and equality matter here.
  return fileTime.QuadPart * 100;
}

std::int64_t nowInFileTime() {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  LARGE_INTEGER value{};
  value.LowPart = now.dwLowDateTime;
  value.HighPart = static_cast<LONG>(now.dwHighDateTime);
  return nanoseconds(value);
}

// A change made less than this after a file's last one may keep its times:
// file times come from a clock that moves on every few milliseconds (a
// jiffy on Linux, the 15.6 ms timer tick on Windows), so two changes within
// one tick can carry the same ones. This is several ticks.
constexpr std::int64_t kTimeTickLimit = 100'000'000;

// The stamp of an open handle: which file, its length, its last write and
// change times (FAT keeps whole even seconds of the last write).
FileStamp stampOfHandle(HANDLE handle, CallSite site) {
  BY_HANDLE_FILE_INFORMATION information{};
  FILE_BASIC_INFO times{};
  if (takeFault(SystemCall::kStat) || GetFileInformationByHandle(handle, &information) == 0 ||
      GetFileInformationByHandleEx(handle, FileBasicInfo, &times, sizeof times) == 0) {
    raiseWindowsError(GetLastError(), FileCall::kLookup, site);
  }
  FileStamp stamp;
  stamp.identity = identityOf(information);
  stamp.size = static_cast<std::int64_t>(
      (static_cast<std::uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow);
  stamp.modified = nanoseconds(times.LastWriteTime);
  stamp.changed = nanoseconds(times.ChangeTime);
  constexpr std::int64_t kTwoSeconds = 2'000'000'000;
  const bool wholeSeconds = stamp.modified % kTwoSeconds == 0;
  const std::int64_t sinceLast = nowInFileTime() - stamp.modified;  // as on POSIX
  stamp.timesTell = !wholeSeconds && sinceLast > kTimeTickLimit;
  return stamp;
}

// The entry itself, for looking only: a link is not followed.
HANDLE openEntryToLook(const std::string& path, DWORD followFlag) {
  return CreateFileW(win32Name(path).c_str(), 0,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS | followFlag, nullptr);
}

}  // namespace

FileStamp SystemFile::stamp(CallSite site) const {
  return stampOfHandle(handleOf(descriptor_), site);
}

bool stampEntry(std::string_view name, FileStamp& stamp, CallSite site) {
  if (!isValidName(name)) return false;
  const std::string path = resolveFileName(name, site);
  if (!factsOf(path, site).exists) return false;
  HANDLE handle = openEntryToLook(path, FILE_FLAG_OPEN_REPARSE_POINT);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND) return false;
    raiseWindowsError(code, FileCall::kLookup, site);
  }
  try {
    stamp = stampOfHandle(handle, site);
  } catch (...) {
    CloseHandle(handle);
    throw;
  }
  CloseHandle(handle);
  return true;
}

std::string linkedName(std::string_view name, CallSite site) {
  if (!isValidName(name)) raiseFatalError(kBadFileName, site);
  const std::string path = resolveFileName(name, site);
  if (!factsOf(path, site).link()) return path;
  HANDLE handle = openEntryToLook(path, 0);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    // A link that leads nowhere reaches no file.
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ||
        code == ERROR_CANT_RESOLVE_FILENAME) {
      raiseFatalError(kFileNotFound, site);
    }
    raiseWindowsError(code, FileCall::kLookup, site);
  }
  std::wstring target(MAX_PATH, L'\0');
  DWORD length = GetFinalPathNameByHandleW(handle, target.data(), static_cast<DWORD>(target.size()),
                                           FILE_NAME_NORMALIZED);
  if (length >= target.size()) {
    target.resize(length + 1);
    length = GetFinalPathNameByHandleW(handle, target.data(), static_cast<DWORD>(target.size()),
                                       FILE_NAME_NORMALIZED);
  }
  const DWORD code = GetLastError();
  CloseHandle(handle);
  if (length == 0 || length >= target.size()) raiseWindowsError(code, FileCall::kLookup, site);
  target.resize(length);
  return fromWide(target);
}

void requireWritableFile(std::string_view name, CallSite site) {
  if (!isValidName(name)) raiseFatalError(kBadFileName, site);
  const std::string path = resolveFileName(name, site);
  const EntryFacts facts = factsOf(path, site);
  if (!facts.exists || facts.link()) return;
  if (facts.folder || facts.readOnly) raiseFatalError(kPathFileAccessError, site);
  // Asks for the write an open would ask for, and lets the file go again:
  // a file another program holds is a sharing refusal, as the open meets it.
  HANDLE handle = takeFault(SystemCall::kOpen)
                      ? INVALID_HANDLE_VALUE
                      : CreateFileW(win32Name(path).c_str(), GENERIC_WRITE, kSharing, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    raiseWindowsError(GetLastError(), FileCall::kOpenWrite, site);
  }
  CloseHandle(handle);
}

SystemFile holdFolder(std::string_view folder, CallSite site) {
  const std::wstring wideName = win32Name(holdFileOf(folder));
  // One attempt: a second run stops at once, without waiting for the first.
  // A link planted under the hold file's name is opened, and deleted at the
  // end, as the link itself, never as the file it leads to.
  HANDLE handle = takeFault(SystemCall::kLock)
                      ? INVALID_HANDLE_VALUE
                      : CreateFileW(wideName.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0,
                                    nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY |
                                        FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT,
                                    nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    if (code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION) {
      raiseFatalError(kPermissionDenied, site);
    }
    // A folder where no file may be made holds nothing the run could change:
    // the conversion meets that refusal at its own step.
    if (code == ERROR_ACCESS_DENIED || code == ERROR_WRITE_PROTECT) return SystemFile{};
    raiseWindowsError(code, FileCall::kLookup, site);
  }
  const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDWR | _O_BINARY);
  if (descriptor < 0) {
    CloseHandle(handle);
    raiseFatalError(kTooManyFiles, site);
  }
  return SystemFile(descriptor, FileAccess::kReadWrite, FileIdentity{});
}

void syncCurrentFolder(CallSite site) { syncFolderOf("", site); }

void syncFolderOf(std::string_view name, CallSite site) {
  // The new logbook's data was flushed before it was closed; its entry, as
  // the move left it, reaches the disk when the folder is flushed, which
  // needs write access to the folder.
  HANDLE folder =
      takeFault(SystemCall::kSync)
          ? INVALID_HANDLE_VALUE
          : CreateFileW(win32Name(folderOfName(name)).c_str(), GENERIC_READ | GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (folder == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    if (code == ERROR_ACCESS_DENIED) return;  // a folder we may not flush keeps its own pace
    raiseWindowsError(code, FileCall::kSyncFolder, site);
  }
  const bool flushed = FlushFileBuffers(folder) != 0;
  const DWORD code = GetLastError();
  CloseHandle(folder);
  // Some file systems cannot flush a folder: they have nothing more to keep.
  if (!flushed && code != ERROR_INVALID_FUNCTION && code != ERROR_ACCESS_DENIED &&
      code != ERROR_NOT_SUPPORTED) {
    raiseWindowsError(code, FileCall::kSyncFolder, site);
  }
}

}  // namespace lbc
