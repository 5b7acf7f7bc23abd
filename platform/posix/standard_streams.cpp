// Closed standard streams over POSIX: descriptors 0 to 2 that are not open
// get /dev/null, in that order, each on its own number.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/os_parts.h"

namespace lbc {

bool standardStreamIsClosed(int descriptor) {
  return ::fcntl(descriptor, F_GETFD) == -1 && errno == EBADF;
}

void openNullOnStandardStream(int descriptor) {
  const int opened = ::open("/dev/null", descriptor == 0 ? O_RDONLY : O_WRONLY);
  if (opened < 0 || opened == descriptor) return;
  // Only when a lower number was taken meanwhile; the lowest free one is this.
  ::dup2(opened, descriptor);
  ::close(opened);
}

}  // namespace lbc
