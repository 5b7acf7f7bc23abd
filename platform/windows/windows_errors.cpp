// The one table of Windows error codes; see windows_errors.h.
#include "platform/windows/windows_errors.h"

#include <windows.h>

#include <array>
#include <cerrno>

#include "core/failure.h"
#include "platform/file_failures.h"

namespace lbc {
namespace {

struct WindowsErrorRow {
  DWORD code;
  WindowsErrorMeaning meaning;
};

// Codes of Windows 10 and later that mingw-w64's headers do not name.
constexpr DWORD kVirusInfected = 225;       // ERROR_VIRUS_INFECTED
constexpr DWORD kVirusDeleted = 226;        // ERROR_VIRUS_DELETED
constexpr DWORD kDiskQuotaExceeded = 1295;  // ERROR_DISK_QUOTA_EXCEEDED
// The cloud-file codes: a file whose data is held by a sync client
// (OneDrive and the like) that cannot give it now.
constexpr DWORD kCloudProviderNotRunning = 362;
constexpr DWORD kCloudMetadataCorrupt = 363;
constexpr DWORD kCloudNotInSync = 377;
constexpr DWORD kCloudReadOnlyVolume = 381;
constexpr DWORD kCloudValidationFailed = 383;
constexpr DWORD kCloudAuthenticationFailed = 386;
constexpr DWORD kCloudInsufficientResources = 387;
constexpr DWORD kCloudNetworkUnavailable = 388;
constexpr DWORD kCloudUnsuccessful = 389;
constexpr DWORD kCloudInUse = 391;
constexpr DWORD kCloudRequestAborted = 393;
constexpr DWORD kCloudPropertyCorrupt = 394;
constexpr DWORD kCloudAccessDenied = 395;
constexpr DWORD kCloudPropertyLockConflict = 397;
constexpr DWORD kCloudRequestCanceled = 398;
constexpr DWORD kCloudProviderTerminated = 404;
constexpr DWORD kCloudRequestTimeout = 426;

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
    {kDiskQuotaExceeded, {ENOSPC, 0}},  // the user's share of the disk is used up
    // The virus scanner refused the file, or deleted it: access refused.
    {kVirusInfected, {EACCES, 0}},
    {kVirusDeleted, {EACCES, 0}},
    // The sync client is away or cannot reach its data: not ready, as a
    // drive without its medium.
    {kCloudProviderNotRunning, {EIO, kDiskNotReady}},
    {kCloudNetworkUnavailable, {EIO, kDiskNotReady}},
    {kCloudProviderTerminated, {EIO, kDiskNotReady}},
    {kCloudRequestAborted, {EIO, kDiskNotReady}},
    {kCloudRequestCanceled, {EIO, kDiskNotReady}},
    {kCloudRequestTimeout, {EIO, kDiskNotReady}},
    {kCloudInsufficientResources, {EIO, kDiskNotReady}},
    // Held by the sync client: as a file held by another program.
    {kCloudInUse, {EBUSY, 0}},
    {kCloudNotInSync, {EBUSY, 0}},
    {kCloudPropertyLockConflict, {EBUSY, 0}},
    {kCloudAccessDenied, {EACCES, 0}},
    {kCloudAuthenticationFailed, {EACCES, 0}},
    {kCloudReadOnlyVolume, {EROFS, 0}},
    // The sync client's own records of the file are damaged.
    {kCloudMetadataCorrupt, {EIO, 0}},
    {kCloudPropertyCorrupt, {EIO, 0}},
    {kCloudValidationFailed, {EIO, 0}},
    {kCloudUnsuccessful, {EIO, 0}},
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
  const int failure =
      failureFor(meaning.errnoValue, call, folderMissing || code == ERROR_PATH_NOT_FOUND);
  // A code the table does not know is the call's own failure, never "not
  // found": the file may well be there.
  if (meaning.errnoValue == 0 && failure == kFileNotFound) return kPathFileAccessError;
  return failure;
}

std::chrono::milliseconds retryTimeFor(std::uint32_t code, bool explained) {
  constexpr std::chrono::milliseconds kHeld{5000};
  // Read-write and then write-only are each tried this long: under a second
  // in all before an unwritable folder is reported.
  constexpr std::chrono::milliseconds kBrief{200};
  switch (code) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return kHeld;
    case ERROR_ACCESS_DENIED:
      return explained ? kHeld : kBrief;
    default:
      return std::chrono::milliseconds{0};
  }
}

bool isWindowsDiskFault(std::uint32_t code) {
  const WindowsErrorMeaning meaning = meaningOfWindowsError(code);
  return meaning.faultNumber != 0 || isDiskFault(meaning.errnoValue);
}

}  // namespace lbc
