// The folder and its files looked at through statvfs, access and stat.
#include "platform/folder_checks.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/file_failures.h"

namespace lbc {

// Asks the system afresh on each call and keeps no state; a failed query yields an empty result, a
// code built from errno, or false, depending on the function. Free space is f_bavail, the blocks
// open to unprivileged users, times the fragment size: 1000 blocks of 4096 bytes give 4096000.
std::optional<std::uint64_t> freeBytesInCurrentFolder() {
  struct statvfs status {};
  if (::statvfs(".", &status) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(status.f_bavail) * status.f_frsize;
}

int failureToChangeCurrentFolder() {
  // Adding or removing an entry takes both write and search permission on the folder.
  if (::access(".", W_OK | X_OK) == 0) return 0;
  return failureFor(errno, openCallFor(OpenMode::kCreateEmpty), false);
}

bool isReadOnlyEntry(std::string_view path) {
  struct stat status {};
  if (::stat(std::string(path).c_str(), &status) != 0) return false;
  // Looks at the owner's write bit alone, whoever runs the program: a regular file of mode 0444
  // gives true, one of 0644 or any folder false.
  return S_ISREG(status.st_mode) && (status.st_mode & S_IWUSR) == 0;
}

std::optional<std::uint64_t> fileLength(std::string_view path) {
  struct stat status {};
  if (::stat(std::string(path).c_str(), &status) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(status.st_size);
}

}  // namespace lbc
