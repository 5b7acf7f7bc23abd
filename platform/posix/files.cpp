// The file-system layer over POSIX: name lookup without regard to case, the
// ways of opening, whole transfers (short counts and EINTR handled), and the
// translation of errno into the program's failures (platform/file_failures).
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <vector>

#include "platform/file_failures.h"
#include "platform/os_parts.h"
#include "platform/signals.h"

namespace lbc {
namespace {

// True, with errno set, when a test asked this call to fail.
bool takeFault(SystemCall call) {
  const int err = takePendingFault(call);
  if (err == 0) return false;
  errno = err;
  return true;
}

int sysOpen(const char* path, int flags) {
  if (takeFault(SystemCall::kOpen)) return -1;
  return ::open(path, flags | O_CLOEXEC, 0666);
}

bool failed(int result) { return result < 0; }
bool failed(const DIR* result) { return result == nullptr; }

// Whether a call was cut short by a signal and is to be made again. A
// termination signal cuts a call that would block, so it ends the program
// here, whatever the call was waiting for.
bool interrupted(int err) {
  if (err != EINTR) return false;
  actOnTerminationSignal();
  return true;
}

// Calls `call` again for as long as a signal cuts it short.
template <typename Call>
auto retryOnSignal(Call call) {
  for (;;) {
    const auto result = call();
    if (!failed(result) || !interrupted(errno)) return result;
  }
}

// -- names -------------------------------------------------------------------

// Whether the folder part of a name is known not to exist: it only chooses
// between "Path not found" and the call's own failure.
bool folderMissing(std::string_view name) {
  const std::string folder(folderPart(name));
  if (folder.empty()) return false;
  struct stat status {};
  if (retryOnSignal([&] { return ::stat(folder.c_str(), &status); }) != 0) {
    return isMissing(errno);
  }
  return !S_ISDIR(status.st_mode);
}

[[noreturn]] void raiseFor(int err, FileCall call, std::string_view name, CallSite site) {
  raiseFatalError(failureFor(err, call, isMissing(err) && folderMissing(name)), site);
}

[[noreturn]] void failTransfer(SystemFile& file, int err, FileCall call, CallSite site) {
  if (isDiskFault(err)) file.releaseQuietly();
  raiseFatalError(failureFor(err, call, false), site);
}

// One gathered write of `pieces` at `offset`: the bytes it moved, 0 when the
// disk is full or it moved none, and nullopt when a signal cut it short
// before anything moved, to be made again.
std::optional<std::size_t> writeOnceAt(SystemFile& file, int descriptor, std::int64_t offset,
                                       std::span<const iovec> pieces, CallSite site) {
  const ssize_t moved = takeFault(SystemCall::kWrite)
                            ? -1
                            : ::pwritev(descriptor, pieces.data(), static_cast<int>(pieces.size()),
                                        static_cast<off_t>(offset));
  if (moved >= 0) return static_cast<std::size_t>(moved);
  if (interrupted(errno)) return std::nullopt;
  if (isNoRoom(errno)) return 0;
  failTransfer(file, errno, FileCall::kWriteAt, site);
}

[[noreturn]] void raiseLookupFailure(int err, CallSite site) {
  raiseFatalError(failureFor(err, FileCall::kLookup, false), site);
}

// stat (following links) or lstat of an entry; false when there is none.
bool statEntry(const std::string& path, struct stat& status, bool followLinks, CallSite site) {
  const int result = retryOnSignal([&] {
    if (takeFault(SystemCall::kStat)) return -1;
    return followLinks ? ::stat(path.c_str(), &status) : ::lstat(path.c_str(), &status);
  });
  if (result == 0) return true;
  if (isMissing(errno)) return false;
  raiseLookupFailure(errno, site);
}

FileIdentity identityOf(const struct stat& status) {
  return FileIdentity{static_cast<std::uint64_t>(status.st_dev),
                      static_cast<std::uint64_t>(status.st_ino)};
}

std::int64_t nanoseconds(const timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

// A change made less than this after a file's last one may keep its times:
// file times come from a clock that moves on every few milliseconds (a
// jiffy on Linux, the 15.6 ms timer tick on Windows), so two changes within
// one tick can carry the same ones. This is several ticks.
constexpr std::int64_t kTimeTickLimit = 100'000'000;

FileStamp stampOf(const struct stat& status) {
  FileStamp stamp;
  stamp.identity = identityOf(status);
  stamp.size = static_cast<std::int64_t>(status.st_size);
  stamp.modified = nanoseconds(status.st_mtim);
  stamp.changed = nanoseconds(status.st_ctim);
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  // A later write hides only behind a last write of the same tick: the
  // modification time alone tells whether one can (a status change without
  // a write changes no byte).
  const std::int64_t sinceLast = nanoseconds(now) - stamp.modified;
  const bool wholeSeconds = status.st_mtim.tv_nsec == 0;
  stamp.timesTell = !wholeSeconds && sinceLast > kTimeTickLimit;
  return stamp;
}

// A regular file whose owner may not write it: read-only, whoever we are.
bool isReadOnlyFile(const struct stat& status) {
  return S_ISREG(status.st_mode) && (status.st_mode & S_IWUSR) == 0;
}

// A folder, a pipe, a device or a socket is no data file: nothing is read
// from or written to it, and it is never waited on.
[[noreturn]] void refuseSpecialFile(CallSite site) { raiseFatalError(kPathFileAccessError, site); }

void ignoreFileSizeSignal() {
  // Past a file-size limit a write then fails with EFBIG ("Disk full")
  // instead of ending the process.
  static const bool ignored = [] {
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    return ::sigaction(SIGXFSZ, &action, nullptr) == 0;
  }();
  (void)ignored;
}

struct OpenAttempt {
  int flags;
  FileAccess access;
};

// The accesses to ask for, in order; a refusal of access moves on to the next.
std::vector<OpenAttempt> attemptsFor(OpenMode mode, bool readOnlyFile) {
  switch (mode) {
    case OpenMode::kUpdate:
      if (readOnlyFile) return {{O_RDONLY | O_CREAT, FileAccess::kReadOnly}};
      return {{O_RDWR | O_CREAT, FileAccess::kReadWrite},
              {O_WRONLY | O_CREAT, FileAccess::kWriteOnly},
              {O_RDONLY | O_CREAT, FileAccess::kReadOnly}};
    case OpenMode::kCreateEmpty:
      // Only a file made by this open: nothing of another is ever emptied.
      return {{O_RDWR | O_CREAT | O_EXCL, FileAccess::kReadWrite},
              {O_WRONLY | O_CREAT | O_EXCL, FileAccess::kWriteOnly}};
    case OpenMode::kReadExisting:
    case OpenMode::kReadThroughLinks:
      return {{O_RDONLY, FileAccess::kReadOnly}};
    case OpenMode::kWriteReplace:
      return {{O_WRONLY | O_CREAT, FileAccess::kWriteOnly}};
  }
  return {};
}

}  // namespace

const std::string_view kFolderSeparators = "/";

std::vector<std::string> entriesMatching(const std::string& folder, std::string_view base,
                                         CallSite site) {
  DIR* directory = retryOnSignal([&]() -> DIR* {
    if (takeFault(SystemCall::kList)) return nullptr;
    return ::opendir(folder.empty() ? "." : folder.c_str());
  });
  if (directory == nullptr) {
    if (isMissing(errno)) return {};  // the folder itself is missing
    raiseLookupFailure(errno, site);
  }
  std::vector<std::string> matches;
  for (;;) {
    errno = 0;
    const dirent* entry = takeFault(SystemCall::kList) ? nullptr : ::readdir(directory);
    if (entry == nullptr) {
      const int err = errno;
      if (interrupted(err)) continue;  // the listing goes on where it was
      ::closedir(directory);
      if (err != 0) raiseLookupFailure(err, site);
      return matches;
    }
    const std::string_view entryName(entry->d_name);
    if (entryName == "." || entryName == "..") continue;
    if (equalIgnoringAsciiCase(entryName, base)) matches.emplace_back(entryName);
  }
}

// -- SystemFile -----------------------------------------------------------------

namespace {

// A long run of transfers still ends promptly on SIGTERM.
void beforeTransfer() { actOnTerminationSignal(); }

}  // namespace

std::size_t SystemFile::readAt(std::int64_t offset, std::span<std::uint8_t> into, CallSite site) {
  beforeTransfer();
  if (isServedDescriptor(descriptor_)) return readServedAt(descriptor_, offset, into);
  std::size_t done = 0;
  while (done < into.size()) {
    const ssize_t moved =
        takeFault(SystemCall::kRead)
            ? -1
            : ::pread(descriptor_, into.data() + done, into.size() - done,
                      static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
    if (moved < 0) {
      if (interrupted(errno)) continue;
      failTransfer(*this, errno, FileCall::kReadAt, site);
    }
    if (moved == 0) break;  // the end of the file
    done += static_cast<std::size_t>(moved);
  }
  return done;
}

std::size_t SystemFile::writeAt(std::int64_t offset, std::span<const std::uint8_t> from,
                                CallSite site) {
  return writeRepeatedAt(offset, from, 1, site);
}

std::size_t SystemFile::writeRepeatedAt(std::int64_t offset, std::span<const std::uint8_t> piece,
                                        std::size_t times, CallSite site) {
  beforeTransfer();
  constexpr std::size_t kPiecesPerCall = 64;
  const std::size_t total = piece.size() * times;
  if (total == 0) return 0;
  std::size_t done = 0;
  while (done < total) {
    // The rest of a copy cut short by the last call, then whole copies.
    std::array<iovec, kPiecesPerCall> pieces{};
    std::size_t count = 0;
    std::size_t bytes = 0;
    for (std::size_t from = done % piece.size(); count < kPiecesPerCall && done + bytes < total;
         from = 0) {
      const std::size_t length = std::min(piece.size() - from, total - done - bytes);
      pieces[count++] = {const_cast<std::uint8_t*>(piece.data() + from), length};
      bytes += length;
    }
    const auto moved = writeOnceAt(*this, descriptor_, offset + static_cast<std::int64_t>(done),
                                   std::span(pieces).first(count), site);
    if (!moved) continue;
    if (*moved == 0) break;
    done += *moved;
  }
  return done;
}

std::size_t SystemFile::writeGatheredAt(std::int64_t offset,
                                        std::span<const std::span<const std::uint8_t>> pieces,
                                        CallSite site) {
  beforeTransfer();
  constexpr std::size_t kPiecesPerCall = 64;
  std::size_t done = 0;
  std::size_t first = 0;  // the first piece not wholly written, `into` bytes of it
  std::size_t into = 0;
  while (first < pieces.size()) {
    std::array<iovec, kPiecesPerCall> sent{};
    std::size_t count = 0;
    for (std::size_t k = first; k < pieces.size() && count < kPiecesPerCall; ++k) {
      const std::size_t from = k == first ? into : 0;
      sent[count++] = {const_cast<std::uint8_t*>(pieces[k].data() + from), pieces[k].size() - from};
    }
    const auto moved = writeOnceAt(*this, descriptor_, offset + static_cast<std::int64_t>(done),
                                   std::span(sent).first(count), site);
    if (!moved) continue;
    if (*moved == 0) break;
    done += *moved;
    // On to the piece where the call stopped.
    for (std::size_t left = *moved; left > 0 && first < pieces.size();) {
      const std::size_t rest = pieces[first].size() - into;
      if (left < rest) {
        into += left;
        break;
      }
      left -= rest;
      into = 0;
      ++first;
    }
    while (first < pieces.size() && pieces[first].empty()) ++first;
  }
  return done;
}

TransferOutcome SystemFile::tryReadNext(std::span<std::uint8_t> into) {
  if (isServedDescriptor(descriptor_)) return {readServedNext(descriptor_, into), false};
  TransferOutcome outcome;
  while (outcome.count < into.size()) {
    const ssize_t moved =
        takeFault(SystemCall::kRead)
            ? -1
            : ::read(descriptor_, into.data() + outcome.count, into.size() - outcome.count);
    if (moved < 0) {
      if (interrupted(errno)) continue;
      outcome.refused = true;
      break;
    }
    if (moved == 0) break;
    outcome.count += static_cast<std::size_t>(moved);
  }
  return outcome;
}

std::size_t SystemFile::readNext(std::span<std::uint8_t> into, CallSite site) {
  const TransferOutcome outcome = tryReadNext(into);
  if (outcome.refused) failTransfer(*this, errno, FileCall::kRead, site);
  return outcome.count;
}

std::size_t SystemFile::writeNext(std::span<const std::uint8_t> from, CallSite site) {
  std::size_t done = 0;
  while (done < from.size()) {
    const ssize_t moved = takeFault(SystemCall::kWrite)
                              ? -1
                              : ::write(descriptor_, from.data() + done, from.size() - done);
    if (moved < 0) {
      if (interrupted(errno)) continue;
      if (isNoRoom(errno)) break;
      failTransfer(*this, errno, FileCall::kWrite, site);
    }
    if (moved == 0) break;
    done += static_cast<std::size_t>(moved);
  }
  return done;
}

void SystemFile::truncate(std::int64_t length, CallSite site) {
  while (takeFault(SystemCall::kTruncate)
             ? true
             : ::ftruncate(descriptor_, static_cast<off_t>(length)) != 0) {
    if (!interrupted(errno)) failTransfer(*this, errno, FileCall::kWrite, site);
  }
}

void SystemFile::sync(CallSite site) {
  // A released file was given up.
  if (descriptor_ < 0) return;
  while (takeFault(SystemCall::kSync) ? true : ::fsync(descriptor_) != 0) {
    if (!interrupted(errno)) failTransfer(*this, errno, FileCall::kClose, site);
  }
}

void SystemFile::close(CallSite site) {
  if (descriptor_ < 0) return;
  const int descriptor = descriptor_;
  descriptor_ = -1;
  if (isServedDescriptor(descriptor)) return releaseServed(descriptor);
  if (takeFault(SystemCall::kClose)) {
    const int err = errno;
    ::close(descriptor);
    raiseFatalError(failureFor(err, FileCall::kClose, false), site);
  }
  // EINTR still releases the descriptor on Linux: nothing is left to retry.
  if (::close(descriptor) != 0 && errno != EINTR) {
    raiseFatalError(failureFor(errno, FileCall::kClose, false), site);
  }
}

void SystemFile::releaseQuietly() noexcept {
  if (descriptor_ < 0) return;
  if (isServedDescriptor(descriptor_)) {
    releaseServed(descriptor_);
  } else {
    ::close(descriptor_);
  }
  descriptor_ = -1;
}

// -- opening and names -----------------------------------------------------------

SystemFile openFile(std::string_view name, OpenMode mode, CallSite site) {
  if (std::optional<SystemFile> served = openServedFile(name, mode, site)) {
    return std::move(*served);
  }
  ignoreFileSizeSignal();
  const FileCall call = openCallFor(mode);
  if (!isValidName(name)) raiseFatalError(kBadFileName, site);
  const std::string path = resolveFileName(name, site);

  const bool throughLinks = mode == OpenMode::kReadThroughLinks;
  struct stat status {};
  const bool exists = statEntry(path, status, throughLinks, site);
  if (exists && !S_ISREG(status.st_mode) && !S_ISLNK(status.st_mode)) refuseSpecialFile(site);
  const bool readOnly = exists && isReadOnlyFile(status);
  if (readOnly && (mode == OpenMode::kCreateEmpty || mode == OpenMode::kWriteReplace)) {
    raiseFor(EACCES, call, path, site);
  }
  if (exists && mode == OpenMode::kCreateEmpty) {
    // The old entry goes, whatever it is a name of; the new file is made
    // under it below and fails if anything else took the name meanwhile.
    if (retryOnSignal(
            [&] { return takeFault(SystemCall::kUnlink) ? -1 : ::unlink(path.c_str()); }) != 0 &&
        !isMissing(errno)) {
      raiseFor(errno, FileCall::kDelete, path, site);  // refused as a delete is
    }
  }
  const int linkFlag = throughLinks ? 0 : O_NOFOLLOW;

  int descriptor = -1;
  FileAccess access = FileAccess::kReadOnly;
  for (const OpenAttempt& attempt : attemptsFor(mode, readOnly)) {
    // Without blocking: an entry that became a pipe since the look above
    // must not hold the open until a writer comes.
    descriptor =
        retryOnSignal([&] { return sysOpen(path.c_str(), attempt.flags | linkFlag | O_NONBLOCK); });
    access = attempt.access;
    if (descriptor >= 0 || !fallsBack(errno)) break;
  }
  if (descriptor < 0) raiseFor(errno, call, path, site);

  const auto giveUp = [descriptor](int err) {
    ::close(descriptor);
    errno = err;
  };
  const bool known = retryOnSignal([&] {
                       return takeFault(SystemCall::kStat) ? -1 : ::fstat(descriptor, &status);
                     }) == 0;
  if (!known) {
    const int err = errno;
    giveUp(err);
    raiseFor(err, call, path, site);
  }
  if (!S_ISREG(status.st_mode)) {
    giveUp(0);
    refuseSpecialFile(site);
  }
  // A regular file never blocks, but its transfers are plain from here on.
  const int flags = ::fcntl(descriptor, F_GETFL);
  if (flags < 0 || ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    const int err = errno;
    giveUp(err);
    raiseFor(err, call, path, site);
  }
  return SystemFile(descriptor, access, identityOf(status),
                    static_cast<std::int64_t>(status.st_size));
}

bool fileExists(std::string_view name, CallSite site) {
  if (!isValidName(name)) return false;
  struct stat status {};
  return statEntry(resolveFileName(name, site), status, true, site) && !S_ISDIR(status.st_mode);
}

bool identifyFile(std::string_view name, FileIdentity& identity, CallSite site) {
  if (!isValidName(name)) return false;
  struct stat status {};
  if (!statEntry(resolveFileName(name, site), status, true, site)) return false;
  identity = identityOf(status);
  return true;
}

void requireWritableFile(std::string_view name, CallSite site) {
  if (!isValidName(name)) raiseFatalError(kBadFileName, site);
  const std::string path = resolveFileName(name, site);
  struct stat status {};
  if (!statEntry(path, status, false, site) || S_ISLNK(status.st_mode)) return;
  if (!S_ISREG(status.st_mode)) refuseSpecialFile(site);
  if (isReadOnlyFile(status)) raiseFor(EACCES, FileCall::kOpenWrite, path, site);
  if (retryOnSignal([&] { return ::access(path.c_str(), W_OK); }) != 0) {
    raiseFor(errno, FileCall::kOpenWrite, path, site);
  }
}

void removeFile(std::string_view name, CallSite site) {
  if (!isValidName(name)) raiseFatalError(kBadFileName, site);
  const std::string path = resolveFileName(name, site);
  struct stat status {};
  if (!statEntry(path, status, false, site)) raiseFor(ENOENT, FileCall::kDelete, path, site);
  if (S_ISDIR(status.st_mode) || isReadOnlyFile(status)) {
    raiseFatalError(kPathFileAccessError, site);
  }
  if (retryOnSignal([&] { return takeFault(SystemCall::kUnlink) ? -1 : ::unlink(path.c_str()); }) !=
      0) {
    raiseFor(errno, FileCall::kDelete, path, site);
  }
}

namespace {

// The one rename of every way of renaming; `call` says whose failures it gives.
void renameEntry(const std::string& from, const std::string& to, FileCall call, CallSite site) {
  const int result = retryOnSignal(
      [&] { return takeFault(SystemCall::kRename) ? -1 : ::rename(from.c_str(), to.c_str()); });
  if (result != 0) {
    const int err = errno;
    raiseFatalError(
        failureFor(err, call, isMissing(err) && (folderMissing(from) || folderMissing(to))), site);
  }
}

}  // namespace

void renameExistingFile(std::string_view oldName, std::string_view newName, CallSite site) {
  if (!isValidName(oldName) || !isValidName(newName)) raiseFatalError(kBadFileName, site);
  const std::string oldPath = resolveFileName(oldName, site);
  const std::string newPath = resolveFileName(newName, site);
  struct stat status {};
  if (!statEntry(oldPath, status, false, site)) raiseFor(ENOENT, FileCall::kRename, oldPath, site);
  if (statEntry(newPath, status, false, site)) raiseFatalError(kFileAlreadyExists, site);
  if (folderMissing(newPath)) raiseFatalError(kPathNotFound, site);
  // The check above keeps rename from replacing a file of the new name; the
  // program is alone in its folder while it renames.
  renameEntry(oldPath, newPath, FileCall::kRename, site);
}

void replaceFile(std::string_view source, std::string_view target, CallSite site) {
  if (!isValidName(source) || !isValidName(target)) raiseFatalError(kBadFileName, site);
  const std::string sourcePath = resolveFileName(source, site);
  const std::string targetPath = resolveFileName(target, site);
  struct stat status {};
  if (!statEntry(sourcePath, status, false, site)) {
    raiseFor(ENOENT, FileCall::kReplace, sourcePath, site);
  }
  if (statEntry(targetPath, status, false, site) &&
      (S_ISDIR(status.st_mode) || isReadOnlyFile(status))) {
    raiseFatalError(kPathFileAccessError, site);
  }
  renameEntry(sourcePath, targetPath, FileCall::kReplace, site);  // the target's entry in one step
}

void respellFile(std::string_view name, std::string_view spelling, CallSite site) {
  if (!isValidName(name) || !isValidName(spelling)) raiseFatalError(kBadFileName, site);
  const std::string entry = resolveFileName(name, site);
  const std::string exact(spelling);
  if (entry == exact) return;
  struct stat entryStatus {};
  if (!statEntry(entry, entryStatus, false, site)) raiseFor(ENOENT, FileCall::kRename, entry, site);
  // On a file system that ignores case the spelling reaches the entry itself,
  // and the rename only changes its case.
  struct stat spellingStatus {};
  if (statEntry(exact, spellingStatus, false, site) &&
      identityOf(spellingStatus) != identityOf(entryStatus)) {
    raiseFatalError(kFileAlreadyExists, site);
  }
  renameEntry(entry, exact, FileCall::kRename, site);
}

bool isSpecialFile(std::string_view name, CallSite site) {
  const EntryKind kind = entryKindOf(name, site);
  return kind != EntryKind::kMissing && kind != EntryKind::kRegular && kind != EntryKind::kLink;
}

EntryKind entryKindOf(std::string_view name, CallSite site) {
  if (!isValidName(name)) return EntryKind::kMissing;
  struct stat status {};
  if (!statEntry(resolveFileName(name, site), status, false, site)) return EntryKind::kMissing;
  if (S_ISREG(status.st_mode)) return EntryKind::kRegular;
  if (S_ISLNK(status.st_mode)) return EntryKind::kLink;
  if (S_ISDIR(status.st_mode)) return EntryKind::kFolder;
  if (S_ISFIFO(status.st_mode)) return EntryKind::kFifo;
  if (S_ISSOCK(status.st_mode)) return EntryKind::kSocket;
  if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)) return EntryKind::kDevice;
  return EntryKind::kOther;
}

bool stampEntry(std::string_view name, FileStamp& stamp, CallSite site) {
  if (!isValidName(name)) return false;
  struct stat status {};
  if (!statEntry(resolveFileName(name, site), status, false, site)) return false;
  stamp = stampOf(status);
  return true;
}

FileStamp SystemFile::stamp(CallSite site) const {
  struct stat status {};
  if (retryOnSignal(
          [&] { return takeFault(SystemCall::kStat) ? -1 : ::fstat(descriptor_, &status); }) != 0) {
    raiseLookupFailure(errno, site);
  }
  return stampOf(status);
}

std::string linkedName(std::string_view name, CallSite site) {
  if (!isValidName(name)) raiseFatalError(kBadFileName, site);
  const std::string path = resolveFileName(name, site);
  if (entryKindOf(path, site) != EntryKind::kLink) return path;
  const std::unique_ptr<char, decltype(&std::free)> target(::realpath(path.c_str(), nullptr),
                                                           &std::free);
  if (!target) {
    // A link that leads nowhere, or round in a circle, reaches no file.
    if (isMissing(errno) || errno == ELOOP) raiseFatalError(kFileNotFound, site);
    raiseLookupFailure(errno, site);
  }
  return target.get();
}

namespace {

// The folder opened to be held or synced; -1 with errno set when it cannot be.
int openFolder(const std::string& folder) {
  return retryOnSignal([&] { return sysOpen(folder.c_str(), O_RDONLY | O_DIRECTORY); });
}

// Whether flock says this file system keeps no holds on a folder (some
// network file systems): the run then goes on without one.
bool holdsUnsupported(int err) { return err == ENOLCK || err == EOPNOTSUPP || err == EBADF; }

// flock of the folder; false with errno set when it is refused.
bool lockFolder(int descriptor, int operation) {
  return retryOnSignal([&] {
           return takeFault(SystemCall::kLock) ? -1 : ::flock(descriptor, operation | LOCK_NB);
         }) == 0;
}

}  // namespace

SystemFile holdFolder(std::string_view folder, CallSite site) {
  const int descriptor = openFolder(std::string(folder));
  if (descriptor < 0) raiseLookupFailure(errno, site);
  SystemFile held(descriptor, FileAccess::kReadOnly, FileIdentity{});
  if (!lockFolder(descriptor, LOCK_EX)) {
    const int err = errno;
    if (holdsUnsupported(err)) return held;
    held.releaseQuietly();
    // Another run holds it: EWOULDBLOCK, a sharing refusal.
    raiseFatalError(failureFor(err, FileCall::kLookup, false), site);
  }
  return held;
}

void syncCurrentFolder(CallSite site) { syncFolderOf("", site); }

void syncFolderOf(std::string_view name, CallSite site) {
  const int descriptor = openFolder(folderOfName(name));
  if (descriptor < 0) {
    // A folder that may be written but not read: its entries still reach
    // the disk with the rest of the file system.
    if (errno == EACCES || errno == EPERM) {
      ::sync();
      return;
    }
    raiseFatalError(failureFor(errno, FileCall::kSyncFolder, false), site);
  }
  SystemFile folder(descriptor, FileAccess::kReadOnly, FileIdentity{});
  while (takeFault(SystemCall::kSync) ? true : ::fsync(descriptor) != 0) {
    if (interrupted(errno)) continue;
    // A file system that cannot sync a folder has nothing more to keep.
    if (errno == EINVAL || errno == ENOTSUP) break;
    const int err = errno;
    folder.releaseQuietly();
    raiseFatalError(failureFor(err, FileCall::kSyncFolder, false), site);
  }
  folder.close(site);
}

}  // namespace lbc
