// The folder and its entries looked at through lstat, stat, statvfs, access,
// getrlimit and a shared flock given back at once.
#include "platform/folder_checks.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/file_failures.h"

namespace lbc {
namespace {

// A link shows up as kLink only in a mode read by lstat, since stat follows it and reports what it
// reaches.
EntryKind kindOf(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::kRegular;
  if (S_ISDIR(mode)) return EntryKind::kFolder;
  if (S_ISFIFO(mode)) return EntryKind::kFifo;
  if (S_ISSOCK(mode)) return EntryKind::kSocket;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return EntryKind::kDevice;
  if (S_ISLNK(mode)) return EntryKind::kLink;
  return EntryKind::kOther;
}

// Works on the text alone and never gives an empty name: "a/b" gives "a", "/b" gives "/", and a
// bare "b" gives ".".
std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Where a link's name leads: its target read, relative to the link's folder.
std::string targetOf(const std::string& path) {
  std::string target(4096, '\0');
  const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
  if (length < 0) return {};
  target.resize(static_cast<std::size_t>(length));
  if (target.starts_with('/')) return target;
  // The parts are joined but not normalised: a link "a/l" to "../b" gives "a/../b".
  return folderOf(path) + "/" + target;
}

// Gives 0 with status filled in, or the errno of a missing entry or a link loop, which callers
// take as an answer; other failures go to raiseFatalError.
int statOrRaise(const std::string& path, struct stat& status, bool followLinks, CallSite site) {
  const int result = followLinks ? ::stat(path.c_str(), &status) : ::lstat(path.c_str(), &status);
  if (result == 0) return 0;
  if (isMissing(errno) || errno == ELOOP) return errno;
  raiseFatalError(failureFor(errno, FileCall::kLookup, false), site);
}

// A sticky folder lets only the entry's owner, the folder's owner or a
// privileged user remove or replace the entry. Privilege is told by the
// effective user alone: root's capabilities are not looked into further.
bool stickyRefusal(const std::string& path, const struct stat& entry) {
  struct stat folder {};
  // Uses stat, so a folder named through a link is judged by its own mode and owner. If it can't
  // be read, no refusal is reported.
  if (::stat(folderOf(path).c_str(), &folder) != 0) return false;
  const uid_t self = ::geteuid();
  return (folder.st_mode & S_ISVTX) != 0 && self != 0 && entry.st_uid != self &&
         folder.st_uid != self;
}

}  // namespace

EntryLook lookAtEntry(std::string_view name, CallSite site) {
  const std::string path(name);
  EntryLook look;
  struct stat entry {};
  if (statOrRaise(path, entry, false, site) != 0) return look;
  look.kind = kindOf(entry.st_mode);
  // Judged on the lstat result: removing a link takes away the link itself, so its own owner
  // counts, not its target's.
  look.removalRefused = stickyRefusal(path, entry);
  struct stat reached = entry;
  if (look.kind == EntryKind::kLink) {
    look.targetFolder = folderOf(targetOf(path));
    // A dangling or looping link ends here as kMissing, with targetFolder already set and the
    // fields below left as they were.
    if (statOrRaise(path, reached, true, site) != 0) {
      look.leadsTo = EntryKind::kMissing;
      return look;
    }
  }
  look.leadsTo = kindOf(reached.st_mode);
  // Looks at the owner's write bit alone, whoever is running the program.
  look.readOnly = S_ISREG(reached.st_mode) && (reached.st_mode & S_IWUSR) == 0;
  look.identity = {static_cast<std::uint64_t>(reached.st_dev),
                   static_cast<std::uint64_t>(reached.st_ino)};
  look.hardLinks = static_cast<std::uint64_t>(reached.st_nlink);
  look.length = static_cast<std::uint64_t>(reached.st_size);
  // st_blocks counts units of 512 bytes whatever the file system's block size, so 8 blocks are
  // 4096 bytes; a sparse file can have fewer than its length.
  look.allocatedBytes = static_cast<std::uint64_t>(reached.st_blocks) * 512;
  return look;
}

SpaceLook lookAtSpace(std::string_view folder) {
  SpaceLook space;
  rlimit limit{};
  // Read before statvfs, so the limit is still reported when the space stays unknown.
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    space.fileSizeLimit = static_cast<std::uint64_t>(limit.rlim_cur);
  }
  struct statvfs status {};
  const std::string path = folder.empty() ? "." : std::string(folder);
  if (::statvfs(path.c_str(), &status) != 0 || status.f_frsize == 0) return space;
  space.known = true;
  space.blockSize = static_cast<std::uint64_t>(status.f_frsize);
  // f_bavail counts blocks of f_frsize bytes open to unprivileged users, so free bytes are
  // blockSize times freeBlocks.
  space.freeBlocks = static_cast<std::uint64_t>(status.f_bavail);
  return space;
}

int failureToChangeFolder(std::string_view folder) {
  const std::string path = folder.empty() ? "." : std::string(folder);
  // Adding or removing entries takes both write and search permission on the folder.
  if (::access(path.c_str(), W_OK | X_OK) == 0) return 0;
  return failureFor(errno, openCallFor(OpenMode::kCreateEmpty), false);
}

bool isFolderHeldByARun(std::string_view folder) {
  const std::string path = folder.empty() ? "." : std::string(folder);
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return false;
  // LOCK_NB fails at once instead of waiting, and EWOULDBLOCK means an exclusive lock is held
  // elsewhere; shared locks don't conflict. Any other failure counts as not held. errno is read
  // before close can change it.
  const bool held = ::flock(descriptor, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(descriptor);  // gives a shared lock back with the descriptor
  return held;
}

}  // namespace lbc
