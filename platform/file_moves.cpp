// Handing an open file from one SystemFile to another, the same on every system.
#include "platform/files.h"

namespace lbc {

SystemFile::SystemFile(SystemFile&& other) noexcept
    : descriptor_(other.descriptor_),
      access_(other.access_),
      identity_(other.identity_),
      openedSize_(other.openedSize_) {
  other.descriptor_ = -1;
}

SystemFile& SystemFile::operator=(SystemFile&& other) noexcept {
  if (this != &other) {
    releaseQuietly();
    descriptor_ = other.descriptor_;
    access_ = other.access_;
    identity_ = other.identity_;
    openedSize_ = other.openedSize_;
    other.descriptor_ = -1;
  }
  return *this;
}

}  // namespace lbc
