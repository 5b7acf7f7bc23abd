// A fault injector for the tests, loaded into the real program with
// LD_PRELOAD. It counts the program's file-system calls on the entries of its
// folder (relative names, and the descriptors and listings opened through
// them) and, at one of them, fails the call or kills the process:
//   LBC_FAULT_TRACE=FILE    appends "kind name" for every counted call
//                           (a rename onto an existing entry is "replace")
//   LBC_FAULT_AT=N          the N-th counted call, from 1, ...
//   LBC_FAULT_ERRNO=E       ... fails with errno E instead of being made
//   LBC_FAULT_PERSIST=1     ... and so does every later call of its kind
//                           (EINTR: every later call is cut once)
//   LBC_FAULT_KILL=1        ... or the process is killed (SIGKILL) before it
//   LBC_FAULT_BLOCK=FILE    ... or it blocks, as a call on a pipe or a hung
//                           disk does, until a signal cuts it short (EINTR);
//                           FILE is created once it blocks
// Calls on the terminal, the standard streams and absolute paths are never
// counted; of a listing only its opening and its first reading are. A failed
// close still releases the descriptor, as Linux does.
//
// No allocation and only plain system calls: the program may be anywhere.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

enum Kind {
  kOpen,
  kRead,
  kWrite,
  kSync,
  kClose,
  kRename,
  kReplace,
  kUnlink,
  kStat,
  kList,
  kTruncate,
  kLock
};
constexpr const char* kKindNames[] = {"open",    "read",   "write", "sync", "close",    "rename",
                                      "replace", "unlink", "stat",  "list", "truncate", "lock"};

constexpr int kMaxDescriptors = 1024;
constexpr std::size_t kNameLength = 64;
constexpr int kMaxListings = 16;

template <typename Function>
Function realFunction(Function, const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}
#define REAL(function) static const auto real = realFunction(&::function, #function)

struct Plan {
  bool loaded = false;
  int traceFd = -1;
  long at = 0;
  int err = 0;
  bool persist = false;
  bool kill = false;
  const char* blockedMark = nullptr;
  long counted = 0;
  int persistingKind = -1;
  bool lastInterrupted = true;  // the call at `at` was
};
Plan plan;

char descriptorNames[kMaxDescriptors][kNameLength];  // empty: not counted

struct Listing {
  DIR* dir = nullptr;
  bool read = false;
  char name[kNameLength] = {};
};
Listing listings[kMaxListings];

long numberFrom(const char* name) {
  const char* text = getenv(name);
  return text != nullptr ? strtol(text, nullptr, 10) : 0;
}

int rawOpen(const char* path, int flags, mode_t mode) {
  static const auto real =
      reinterpret_cast<int (*)(const char*, int, ...)>(dlsym(RTLD_NEXT, "open"));
  return real(path, flags, mode);
}

void load() {
  if (plan.loaded) return;
  plan.loaded = true;
  plan.at = numberFrom("LBC_FAULT_AT");
  plan.err = static_cast<int>(numberFrom("LBC_FAULT_ERRNO"));
  plan.persist = numberFrom("LBC_FAULT_PERSIST") != 0;
  plan.kill = numberFrom("LBC_FAULT_KILL") != 0;
  plan.blockedMark = getenv("LBC_FAULT_BLOCK");
  if (const char* trace = getenv("LBC_FAULT_TRACE")) {
    plan.traceFd = rawOpen(trace, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  }
}

void copyName(char* into, const char* name) {
  std::strncpy(into, name, kNameLength - 1);
  into[kNameLength - 1] = '\0';
}

bool countedPath(const char* path) { return path != nullptr && path[0] != '/' && path[0] != '\0'; }

const char* nameOf(int fd) {
  return fd >= 0 && fd < kMaxDescriptors && descriptorNames[fd][0] != '\0' ? descriptorNames[fd]
                                                                           : nullptr;
}

void trace(Kind kind, const char* name) {
  if (plan.traceFd < 0) return;
  char line[kNameLength + 16];
  const std::size_t kindLength = std::strlen(kKindNames[kind]);
  const std::size_t nameLength = std::strlen(name);
  std::memcpy(line, kKindNames[kind], kindLength);
  line[kindLength] = ' ';
  std::memcpy(line + kindLength + 1, name, nameLength);
  line[kindLength + 1 + nameLength] = '\n';
  static const auto realWrite =
      reinterpret_cast<ssize_t (*)(int, const void*, size_t)>(dlsym(RTLD_NEXT, "write"));
  realWrite(plan.traceFd, line, kindLength + nameLength + 2);
}

// Waits in a read of a pipe that no one writes to, which only a signal
// ends, unless the system makes the read again after the signal's handler.
bool blockUntilSignal(const char* mark) {
  static const auto realRead =
      reinterpret_cast<ssize_t (*)(int, void*, size_t)>(dlsym(RTLD_NEXT, "read"));
  static const auto realClose = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "close"));
  int ends[2];
  if (pipe(ends) != 0) return false;
  realClose(rawOpen(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
  char byte = 0;
  const ssize_t result = realRead(ends[0], &byte, 1);
  const int err = result < 0 ? errno : EIO;
  realClose(ends[0]);
  realClose(ends[1]);
  errno = err;
  return true;
}

// Counts one call; true (with errno set) when it is to fail.
bool injected(Kind kind, const char* name) {
  load();
  const long number = ++plan.counted;
  trace(kind, name);
  if (plan.at == 0) return false;
  if (number == plan.at) {
    if (plan.kill) ::kill(getpid(), SIGKILL);
    if (plan.blockedMark != nullptr) return blockUntilSignal(plan.blockedMark);
    if (plan.persist) plan.persistingKind = kind;
    errno = plan.err;
    return true;
  }
  if (number > plan.at && plan.persistingKind == kind) {
    // An interruption from then on cuts every call of the kind once: the
    // program makes it again, and that second try goes through.
    if (plan.err == EINTR) {
      plan.lastInterrupted = !plan.lastInterrupted;
      if (!plan.lastInterrupted) return false;
    }
    errno = plan.err;
    return true;
  }
  return false;
}

void track(int fd, const char* name) {
  if (fd >= 0 && fd < kMaxDescriptors) copyName(descriptorNames[fd], name);
}

void untrack(int fd) {
  if (fd >= 0 && fd < kMaxDescriptors) descriptorNames[fd][0] = '\0';
}

Listing* listingOf(DIR* dir) {
  for (Listing& listing : listings) {
    if (listing.dir == dir && dir != nullptr) return &listing;
  }
  return nullptr;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list arguments;
    va_start(arguments, flags);
    mode = static_cast<mode_t>(va_arg(arguments, int));
    va_end(arguments);
  }
  if (!countedPath(path)) return rawOpen(path, flags, mode);
  if (injected(kOpen, path)) return -1;
  const int fd = rawOpen(path, flags, mode);
  track(fd, path);
  return fd;
}

ssize_t read(int fd, void* into, size_t count) {
  REAL(read);
  const char* name = nameOf(fd);
  if (name != nullptr && injected(kRead, name)) return -1;
  return real(fd, into, count);
}

ssize_t pread(int fd, void* into, size_t count, off_t offset) {
  REAL(pread);
  const char* name = nameOf(fd);
  if (name != nullptr && injected(kRead, name)) return -1;
  return real(fd, into, count, offset);
}

ssize_t write(int fd, const void* from, size_t count) {
  REAL(write);
  const char* name = nameOf(fd);
  if (name != nullptr && injected(kWrite, name)) return -1;
  return real(fd, from, count);
}

ssize_t pwrite(int fd, const void* from, size_t count, off_t offset) {
  REAL(pwrite);
  const char* name = nameOf(fd);
  if (name != nullptr && injected(kWrite, name)) return -1;
  return real(fd, from, count, offset);
}

ssize_t pwritev(int fd, const struct iovec* from, int count, off_t offset) {
  REAL(pwritev);
  const char* name = nameOf(fd);
  if (name != nullptr && injected(kWrite, name)) return -1;
  return real(fd, from, count, offset);
}

int fsync(int fd) {
  REAL(fsync);
  const char* name = nameOf(fd);
  if (name != nullptr && injected(kSync, name)) return -1;
  return real(fd);
}

void sync() {
  REAL(sync);
  injected(kSync, "(file system)");  // sync cannot fail
  real();
}

int flock(int fd, int operation) {
  REAL(flock);
  const char* name = nameOf(fd);
  if (name != nullptr && injected(kLock, name)) return -1;
  return real(fd, operation);
}

int ftruncate(int fd, off_t length) {
  REAL(ftruncate);
  const char* name = nameOf(fd);
  if (name != nullptr && injected(kTruncate, name)) return -1;
  return real(fd, length);
}

int close(int fd) {
  REAL(close);
  const char* name = nameOf(fd);
  if (name == nullptr) return real(fd);
  const bool fails = injected(kClose, name);
  const int err = errno;
  untrack(fd);
  const int result = real(fd);
  if (fails) {
    errno = err;
    return -1;
  }
  return result;
}

// A rename onto an existing entry replaces it: "replace", not "rename".
int rename(const char* from, const char* to) {
  REAL(rename);
  static const auto realLstat =
      reinterpret_cast<int (*)(const char*, struct stat*)>(dlsym(RTLD_NEXT, "lstat"));
  struct stat status {};
  const Kind kind = to != nullptr && realLstat(to, &status) == 0 ? kReplace : kRename;
  if (countedPath(from) && injected(kind, from)) return -1;
  return real(from, to);
}

int unlink(const char* path) {
  REAL(unlink);
  if (countedPath(path) && injected(kUnlink, path)) return -1;
  return real(path);
}

int stat(const char* path, struct stat* status) {
  REAL(stat);
  if (countedPath(path) && injected(kStat, path)) return -1;
  return real(path, status);
}

int lstat(const char* path, struct stat* status) {
  REAL(lstat);
  if (countedPath(path) && injected(kStat, path)) return -1;
  return real(path, status);
}

int fstat(int fd, struct stat* status) {
  REAL(fstat);
  const char* name = nameOf(fd);
  if (name != nullptr && injected(kStat, name)) return -1;
  return real(fd, status);
}

DIR* opendir(const char* path) {
  REAL(opendir);
  if (!countedPath(path)) return real(path);
  if (injected(kList, path)) return nullptr;
  DIR* dir = real(path);
  if (dir != nullptr) {
    for (Listing& listing : listings) {
      if (listing.dir != nullptr) continue;
      listing.dir = dir;
      listing.read = false;
      copyName(listing.name, path);
      break;
    }
  }
  return dir;
}

struct dirent* readdir(DIR* dir) {
  REAL(readdir);
  Listing* listing = listingOf(dir);
  if (listing != nullptr && !listing->read) {
    listing->read = true;
    if (injected(kList, listing->name)) return nullptr;
  }
  return real(dir);
}

int closedir(DIR* dir) {
  REAL(closedir);
  if (Listing* listing = listingOf(dir)) listing->dir = nullptr;
  return real(dir);
}

}  // extern "C"
