// The memory seam of the file layer, for tests: the files served under
// names, and the open ones among them, each under a descriptor that no
// system gives, read in memory by either system's half.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_failures.h"
#include "platform/files.h"
#include "platform/os_parts.h"

namespace lbc {
namespace {

// Served files are one volume of their own, numbered in the order served.
constexpr std::uint64_t kServedVolume = ~std::uint64_t{0};

struct Served {
  std::string name;
  std::shared_ptr<const ServedFile> file;
  FileIdentity identity;
};

struct OpenServed {
  int descriptor = -1;
  std::shared_ptr<const ServedFile> file;
  std::int64_t position = 0;
};

std::vector<Served> served;
std::vector<OpenServed> open;
std::uint64_t servedCount = 0;
int nextDescriptor = kFirstServedDescriptor;

OpenServed& openServed(int descriptor) {
  const auto found = std::find_if(open.begin(), open.end(), [descriptor](const OpenServed& file) {
    return file.descriptor == descriptor;
  });
  // Only a descriptor this file gave out reaches here.
  if (found == open.end()) std::abort();
  return *found;
}

}  // namespace

void serveFile(std::string_view name, ServedFile file) {
  std::erase_if(served,
                [name](const Served& entry) { return equalIgnoringAsciiCase(entry.name, name); });
  served.push_back(Served{std::string(name), std::make_shared<const ServedFile>(std::move(file)),
                          FileIdentity{kServedVolume, ++servedCount}});
}

void stopServingFiles() { served.clear(); }

std::size_t servedFilesOpen() { return open.size(); }

std::optional<SystemFile> openServedFile(std::string_view name, OpenMode mode, CallSite site) {
  const auto found = std::find_if(served.begin(), served.end(), [name](const Served& entry) {
    return equalIgnoringAsciiCase(entry.name, name);
  });
  if (found == served.end()) return std::nullopt;
  // A read-only file: made new or written over, it is refused.
  if (mode == OpenMode::kCreateEmpty || mode == OpenMode::kWriteReplace) {
    raiseFatalError(failureFor(EACCES, openCallFor(mode), false), site);
  }
  const int descriptor = nextDescriptor;
  nextDescriptor = nextDescriptor == INT_MAX ? kFirstServedDescriptor : nextDescriptor + 1;
  open.push_back(OpenServed{descriptor, found->file, 0});
  return SystemFile(descriptor, FileAccess::kReadOnly, found->identity, found->file->length);
}

std::size_t readServedAt(int descriptor, std::int64_t offset, std::span<std::uint8_t> into) {
  const ServedFile& file = *openServed(descriptor).file;
  if (offset < 0 || offset >= file.length) return 0;
  const auto count =
      static_cast<std::size_t>(std::min<std::int64_t>(file.length - offset, std::ssize(into)));
  if (count > 0) file.fill(offset, into.first(count));
  return count;
}

std::size_t readServedNext(int descriptor, std::span<std::uint8_t> into) {
  OpenServed& opened = openServed(descriptor);
  const std::size_t count = readServedAt(descriptor, opened.position, into);
  opened.position += static_cast<std::int64_t>(count);
  return count;
}

void releaseServed(int descriptor) noexcept {
  std::erase_if(open,
                [descriptor](const OpenServed& file) { return file.descriptor == descriptor; });
}

}  // namespace lbc
