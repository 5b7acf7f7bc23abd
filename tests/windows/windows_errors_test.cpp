// The table of Windows error codes: each code reaches the error number that
// the POSIX build reports for the errno of the same meaning.
#include "platform/windows/windows_errors.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "platform/failure.h"

namespace lbc {
namespace {

struct ErrorCase {
  DWORD code;
  FileCall call;
  int expected;
};

TEST(WindowsErrors, EachCodeGivesTheFailureOfItsCall) {
  const ErrorCase cases[] = {
      {ERROR_FILE_NOT_FOUND, FileCall::kOpenRead, kFileNotFound},
      {ERROR_PATH_NOT_FOUND, FileCall::kOpenRead, kPathNotFound},
      {ERROR_PATH_NOT_FOUND, FileCall::kOpenUpdate, kPathNotFound},
      {ERROR_FILE_NOT_FOUND, FileCall::kDelete, kFileNotFound},
      {ERROR_FILE_NOT_FOUND, FileCall::kRename, kFileNotFound},
      {ERROR_PATH_NOT_FOUND, FileCall::kRename, kPathNotFound},
      {ERROR_ACCESS_DENIED, FileCall::kOpenUpdate, kPathFileAccessError},
      {ERROR_ACCESS_DENIED, FileCall::kDelete, kPathFileAccessError},
      {ERROR_ACCESS_DENIED, FileCall::kRename, kFileAlreadyExists},
      {ERROR_ALREADY_EXISTS, FileCall::kRename, kFileAlreadyExists},
      {ERROR_FILE_EXISTS, FileCall::kRename, kFileAlreadyExists},
      {ERROR_NOT_SAME_DEVICE, FileCall::kRename, kRenameAcrossDisks},
      {ERROR_INVALID_FUNCTION, FileCall::kRename, kIllegalFunctionCall},
      {ERROR_SHARING_VIOLATION, FileCall::kOpenRead, kPermissionDenied},
      {ERROR_LOCK_VIOLATION, FileCall::kWriteAt, kPermissionDenied},
      {ERROR_WRITE_PROTECT, FileCall::kWriteAt, kPermissionDenied},
      {ERROR_DISK_FULL, FileCall::kWriteAt, kDiskFull},
      {ERROR_HANDLE_DISK_FULL, FileCall::kWrite, kDiskFull},
      {ERROR_DISK_FULL, FileCall::kClose, kDiskFull},
      {ERROR_TOO_MANY_OPEN_FILES, FileCall::kOpenUpdate, kTooManyFiles},
      {ERROR_INVALID_NAME, FileCall::kOpenUpdate, kBadFileName},
      {ERROR_NEGATIVE_SEEK, FileCall::kReadAt, kBadRecordNumber},
      {ERROR_NOT_READY, FileCall::kReadAt, kDiskNotReady},
      {ERROR_WRITE_FAULT, FileCall::kWriteAt, kDeviceFault},
      {ERROR_CRC, FileCall::kReadAt, kDeviceIoError},
      {ERROR_UNRECOGNIZED_MEDIA, FileCall::kOpenRead, kDiskMediaError},
      {ERROR_INVALID_DRIVE, FileCall::kOpenRead, kDeviceUnavailable},
      {ERROR_NOT_ENOUGH_MEMORY, FileCall::kOpenRead, kOutOfMemory},
      // A lookup that fails for another reason is never "not found".
      {ERROR_ACCESS_DENIED, FileCall::kLookup, kPathFileAccessError},
      {ERROR_GEN_FAILURE, FileCall::kLookup, kDeviceIoError},
      // A code the table does not know gives the call's own failure.
      {ERROR_INVALID_FUNCTION, FileCall::kOpenUpdate, kPathFileAccessError},
  };
  for (const ErrorCase& c : cases) {
    EXPECT_EQ(failureForWindowsError(c.code, c.call, false), c.expected)
        << "code " << c.code << ", call " << static_cast<int>(c.call);
  }
}

TEST(WindowsErrors, DiskFaultsReleaseTheFile) {
  for (DWORD code : {ERROR_DISK_FULL, ERROR_HANDLE_DISK_FULL, ERROR_SHARING_VIOLATION,
                     ERROR_WRITE_PROTECT, ERROR_NOT_READY, ERROR_CRC, ERROR_WRITE_FAULT}) {
    EXPECT_TRUE(isWindowsDiskFault(code)) << code;
  }
  for (DWORD code : {ERROR_ACCESS_DENIED, ERROR_FILE_NOT_FOUND, ERROR_INVALID_NAME}) {
    EXPECT_FALSE(isWindowsDiskFault(code)) << code;
  }
}

}  // namespace
}  // namespace lbc
