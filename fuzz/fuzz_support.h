// What every fuzz target shares: a broken invariant stops the run at once,
// scratch files live in one private folder made for the process, and the
// program's open descriptors can be counted to show that none leaked.
//
// A target keeps nothing from one input to the next but that folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace lbc::fuzzing {

// A finding: prints `what` and aborts, so the fuzzer keeps the input.
void require(bool holds, std::string_view what);

// The input as the byte string the program reads.
inline std::string_view bytesOf(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// A temporary folder of the process's own, removed when the process ends.
class ScratchFolder {
 public:
  ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder();

  const std::filesystem::path& path() const { return path_; }
  // Writes `bytes` as the whole of the file `name` in the folder.
  void writeFile(std::string_view name, std::string_view bytes) const;

 private:
  std::filesystem::path path_;
};

// Makes `folder` the current folder for the scope and puts the previous one
// back however the scope is left.
class InFolder {
 public:
  explicit InFolder(const std::filesystem::path& folder);
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;
  ~InFolder();

 private:
  std::filesystem::path previous_;
};

std::size_t openDescriptorCount();

}  // namespace lbc::fuzzing
