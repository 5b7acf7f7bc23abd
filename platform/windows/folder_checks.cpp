// The folder and its files looked at through GetDiskFreeSpaceExW and the
// files' attributes, by the same \\?\ names as the conversion's calls.
#include "platform/folder_checks.h"

#include <windows.h>

#include <string>

#include "core/failure.h"
#include "platform/windows/win32_name.h"

namespace lbc {

std::optional<std::uint64_t> freeBytesInCurrentFolder() {
  ULARGE_INTEGER available{};
  if (GetDiskFreeSpaceExW((win32Name(".") + L"\\").c_str(), &available, nullptr, nullptr) == 0)
    return std::nullopt;
  return available.QuadPart;
}

// A folder is refused to the program by its access list, which only trying
// would tell; a read-only attribute on a folder does not stop its entries
// from changing.
int failureToChangeCurrentFolder() {
  const DWORD attributes = GetFileAttributesW(win32Name(".").c_str());
  const bool folder =
      attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  return folder ? 0 : kPathFileAccessError;
}

bool isReadOnlyEntry(std::string_view path) {
  const DWORD attributes = GetFileAttributesW(win32Name(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
         (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::optional<std::uint64_t> fileLength(std::string_view path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (GetFileAttributesExW(win32Name(path).c_str(), GetFileExInfoStandard, &data) == 0) {
    return std::nullopt;
  }
  return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

}  // namespace lbc
