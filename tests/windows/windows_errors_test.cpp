// The table of Windows error codes: each code reaches the error number that
// the POSIX build reports for the errno of the same meaning.
#include "platform/windows/windows_errors.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "core/failure.h"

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
      // A code the table does not know gives the call's own failure, and
      // never "File not found": the file may be there.
      {ERROR_INVALID_FUNCTION, FileCall::kOpenUpdate, kPathFileAccessError},
      {ERROR_INVALID_FUNCTION, FileCall::kOpenRead, kPathFileAccessError},
      {ERROR_CANT_ACCESS_FILE, FileCall::kOpenRead, kPathFileAccessError},
      // Too many open files while reading stays "File not found", as DOS had it.
      {ERROR_TOO_MANY_OPEN_FILES, FileCall::kOpenRead, kFileNotFound},
      // The user's share of the disk used up is a full disk to the program.
      {1295, FileCall::kWriteAt, kDiskFull},  // ERROR_DISK_QUOTA_EXCEEDED
      {1295, FileCall::kWrite, kDiskFull},
      {1295, FileCall::kOpenUpdate, kTooManyFiles},  // no room for the entry
      // The virus scanner refused the file, or deleted it.
      {225, FileCall::kOpenRead, kPathFileAccessError},  // ERROR_VIRUS_INFECTED
      {225, FileCall::kOpenUpdate, kPathFileAccessError},
      {226, FileCall::kOpenRead, kPathFileAccessError},  // ERROR_VIRUS_DELETED
      // A file a sync client holds: away or unreachable, busy, refused,
      // read-only, or its records damaged.
      {362, FileCall::kOpenRead, kDiskNotReady},         // ..._PROVIDER_NOT_RUNNING
      {388, FileCall::kReadAt, kDiskNotReady},           // ..._NETWORK_UNAVAILABLE
      {404, FileCall::kOpenUpdate, kDiskNotReady},       // ..._PROVIDER_TERMINATED
      {393, FileCall::kReadAt, kDiskNotReady},           // ..._REQUEST_ABORTED
      {398, FileCall::kReadAt, kDiskNotReady},           // ..._REQUEST_CANCELED
      {426, FileCall::kReadAt, kDiskNotReady},           // ..._REQUEST_TIMEOUT
      {387, FileCall::kWriteAt, kDiskNotReady},          // ..._INSUFFICIENT_RESOURCES
      {391, FileCall::kOpenUpdate, kPermissionDenied},   // ..._IN_USE
      {377, FileCall::kRename, kPermissionDenied},       // ..._NOT_IN_SYNC
      {397, FileCall::kWriteAt, kPermissionDenied},      // ..._PROPERTY_LOCK_CONFLICT
      {395, FileCall::kOpenRead, kPathFileAccessError},  // ..._ACCESS_DENIED
      {386, FileCall::kOpenRead, kPathFileAccessError},  // ..._AUTHENTICATION_FAILED
      {381, FileCall::kWriteAt, kPermissionDenied},      // ..._READ_ONLY_VOLUME
      {363, FileCall::kOpenRead, kDeviceIoError},        // ..._METADATA_CORRUPT
      {394, FileCall::kReadAt, kDeviceIoError},          // ..._PROPERTY_CORRUPT
      {383, FileCall::kReadAt, kDeviceIoError},          // ..._VALIDATION_FAILED
      {389, FileCall::kWriteAt, kDeviceIoError},         // ..._UNSUCCESSFUL
  };
  for (const ErrorCase& c : cases) {
    EXPECT_EQ(failureForWindowsError(c.code, c.call, false), c.expected)
        << "code " << c.code << ", call " << static_cast<int>(c.call);
  }
}

TEST(WindowsErrors, DiskFaultsReleaseTheFile) {
  for (DWORD code :
       {DWORD{ERROR_DISK_FULL}, DWORD{ERROR_HANDLE_DISK_FULL}, DWORD{ERROR_SHARING_VIOLATION},
        DWORD{ERROR_WRITE_PROTECT}, DWORD{ERROR_NOT_READY}, DWORD{ERROR_CRC},
        DWORD{ERROR_WRITE_FAULT}, DWORD{1295}, DWORD{362}, DWORD{391}}) {
    EXPECT_TRUE(isWindowsDiskFault(code)) << code;
  }
  for (DWORD code : {DWORD{ERROR_ACCESS_DENIED}, DWORD{ERROR_FILE_NOT_FOUND},
                     DWORD{ERROR_INVALID_NAME}, DWORD{225}, DWORD{395}}) {
    EXPECT_FALSE(isWindowsDiskFault(code)) << code;
  }
}

// A refusal that a moment's hold explains is tried again for seconds; an
// access refusal that nothing explains only briefly (read-write and then
// write-only together under a second); any other not at all.
TEST(WindowsErrors, HowLongARefusalIsTriedAgain) {
  using std::chrono::milliseconds;
  const struct {
    DWORD code;
    bool explained;
    milliseconds atLeast;
    milliseconds atMost;
  } cases[] = {
      {ERROR_SHARING_VIOLATION, false, milliseconds(4000), milliseconds(10000)},
      {ERROR_LOCK_VIOLATION, false, milliseconds(4000), milliseconds(10000)},
      {ERROR_ACCESS_DENIED, true, milliseconds(4000), milliseconds(10000)},
      {ERROR_ACCESS_DENIED, false, milliseconds(1), milliseconds(499)},
      {ERROR_FILE_NOT_FOUND, false, milliseconds(0), milliseconds(0)},
      {ERROR_DISK_FULL, true, milliseconds(0), milliseconds(0)},
  };
  for (const auto& c : cases) {
    const milliseconds time = retryTimeFor(c.code, c.explained);
    EXPECT_GE(time, c.atLeast) << c.code << (c.explained ? " explained" : "");
    EXPECT_LE(time, c.atMost) << c.code << (c.explained ? " explained" : "");
  }
}

}  // namespace
}  // namespace lbc
