// The one table of Windows error codes; see windows_errors.h.
#include "platform/windows/windows_errors.h"

#include <windows.h>

#include <array>
#include <cerrno>

#include "platform/failure.h"
#include "platform/file_failures.h"

namespace lbc {
namespace {

struct WindowsErrorRow {
  DWORD code;
  WindowsErrorMeaning meaning;
};

constexpr std::array kWindowsErrors = std::to_array<WindowsErrorRow>({
    {ERROR_FILE_NOT_FOUND, {ENOENT, 0}},
    {ERROR_PATH_NOT_FOUND, {ENOTDIR, 0}},  // the folder is missing: "Path not found"
    {ERROR_TOO_MANY_OPEN_FILES, {EMFILE, 0}},
    {ERROR_ACCESS_DENIED, {EACCES, 0}},
    {ERROR_INVALID_HANDLE, {EBADF, 0}},
    {ERROR_NOT_ENOUGH_MEMORY, {ENOMEM, 0}},
    {ERROR_OUTOFMEMORY, {ENOMEM, 0}},
    {ERROR_INVALID_DRIVE, {ENODEV, 0}},
    {ERROR_CURRENT_DIRECTORY, {EACCES, 0}},
    {ERROR_NOT_SAME_DEVICE, {EXDEV, 0}},
    {ERROR_WRITE_PROTECT, {EROFS, 0}},
    {ERROR_BAD_UNIT, {ENODEV, 0}},
    {ERROR_NOT_READY, {EIO, kDiskNotReady}},
    {ERROR_CRC, {EIO, 0}},
    {ERROR_SEEK, {EIO, 0}},
    {ERROR_NOT_DOS_DISK, {EIO, kDiskMediaError}},
    {ERROR_SECTOR_NOT_FOUND, {EIO, 0}},
    {ERROR_WRITE_FAULT, {EIO, kDeviceFault}},
    {ERROR_READ_FAULT, {EIO, 0}},
    {ERROR_GEN_FAILURE, {EIO, 0}},
    {ERROR_SHARING_VIOLATION, {EBUSY, 0}},
    {ERROR_LOCK_VIOLATION, {EBUSY, 0}},
    {ERROR_HANDLE_DISK_FULL, {ENOSPC, 0}},
    {ERROR_DEV_NOT_EXIST, {ENODEV, 0}},
    {ERROR_NETNAME_DELETED, {EIO, 0}},
    {ERROR_FILE_EXISTS, {EEXIST, 0}},
    {ERROR_INVALID_PARAMETER, {EINVAL, 0}},
    {ERROR_DISK_FULL, {ENOSPC, 0}},
    {ERROR_INVALID_NAME, {EINVAL, 0}},
    {ERROR_NEGATIVE_SEEK, {EINVAL, 0}},
    {ERROR_DIR_NOT_EMPTY, {ENOTEMPTY, 0}},
    {ERROR_BAD_PATHNAME, {EINVAL, 0}},
    {ERROR_ALREADY_EXISTS, {EEXIST, 0}},
    {ERROR_FILENAME_EXCED_RANGE, {ENAMETOOLONG, 0}},
    {ERROR_FILE_TOO_LARGE, {EFBIG, 0}},
    {ERROR_DIRECTORY, {EINVAL, 0}},
    {ERROR_IO_DEVICE, {EIO, 0}},
    {ERROR_UNRECOGNIZED_MEDIA, {EIO, kDiskMediaError}},
    {ERROR_NO_UNICODE_TRANSLATION, {EILSEQ, 0}},
});

}  // namespace

WindowsErrorMeaning meaningOfWindowsError(std::uint32_t code) {
  for (const WindowsErrorRow& row : kWindowsErrors) {
    if (row.code == code) return row.meaning;
  }
  return {};
}

int failureForWindowsError(std::uint32_t code, FileCall call, bool folderMissing) {
  const WindowsErrorMeaning meaning = meaningOfWindowsError(code);
  if (meaning.faultNumber != 0) return meaning.faultNumber;
  return failureFor(meaning.errnoValue, call, folderMissing || code == ERROR_PATH_NOT_FOUND);
}

bool isWindowsDiskFault(std::uint32_t code) {
  const WindowsErrorMeaning meaning = meaningOfWindowsError(code);
  return meaning.faultNumber != 0 || isDiskFault(meaning.errnoValue);
}

}  // namespace lbc
