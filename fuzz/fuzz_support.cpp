// The shared pieces of the fuzz targets: findings, the scratch folder, the
// descriptor count.
#include "fuzz_support.h"

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace lbc::fuzzing {

void require(bool holds, std::string_view what) {
  if (holds) return;
  // The precision bounds the print, since a string_view need not end in a zero byte.
  std::fprintf(stderr, "broken invariant: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

ScratchFolder::ScratchFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "lbc-fuzz-XXXXXX").string();
  // mkdtemp replaces the X's in place, so the pattern must be writable and path_ is copied only
  // afterwards.
  require(::mkdtemp(pattern.data()) != nullptr, "a scratch folder can be made");
  path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
  // With an error code the removal does not throw out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void ScratchFolder::writeFile(std::string_view name, std::string_view bytes) const {
  std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer first, so a late write failure still shows in good().
  out.close();
  require(out.good(), "the scratch file is written");
}

InFolder::InFolder(const std::filesystem::path& folder)
    : previous_(std::filesystem::current_path()) {
  std::filesystem::current_path(folder);
}

InFolder::~InFolder() {
  std::error_code failed;
  std::filesystem::current_path(previous_, failed);
  require(!failed, "the previous current folder is put back");
}

// The count includes the descriptor the iterator itself holds: with only 0, 1 and 2 open it gives
// 4, so compare two counts.
std::size_t openDescriptorCount() {
  return static_cast<std::size_t>(std::distance(
      std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator{}));
}

}  // namespace lbc::fuzzing
