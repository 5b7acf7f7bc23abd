// The errno tables of platform/file_failures.h.
#include "platform/file_failures.h"

#include <cerrno>

#include "core/failure.h"

namespace lbc {
namespace {

// Windows has no disk quotas in errno.
bool isQuotaExceeded(int err) {
#ifdef EDQUOT
  return err == EDQUOT;
#else
  (void)err;
  // Without EDQUOT no error counts as a quota refusal, so the callers' other tests decide alone.
  return false;
#endif
}

// Faults of the disk or device, and lock and sharing refusals: the same
// failure whatever the call.
int deviceFailure(int err) {
  switch (err) {
    case EROFS:  // a write-protected medium
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    // Where both names have one value, a second case label for it would not compile, hence the
    // guard.
    case EWOULDBLOCK:
#endif
    case ETXTBSY:
    case EBUSY:
      return kPermissionDenied;
    case EIO:
      return kDeviceIoError;
    case ENXIO:
    case ENODEV:
      return kDeviceUnavailable;
    case ENOMEM:
      return kOutOfMemory;
    default:
      // Zero means "not a device failure" and sends failureFor on to the table of its call.
      return 0;
  }
}

bool isRefusal(int err) { return err == EACCES || err == EPERM || err == EISDIR; }
bool isBadName(int err) { return err == ENAMETOOLONG || err == EINVAL || err == EILSEQ; }
// For opens only: a full disk or quota counts here with the limits on open files, so ENOSPC gives
// kTooManyFiles on an open for writing but kDiskFull on a write.
bool isNoEntryRoom(int err) {
  return err == EMFILE || err == ENFILE || err == ENOSPC || isQuotaExceeded(err);
}

}  // namespace

bool isMissing(int err) { return err == ENOENT || err == ENOTDIR; }
bool isNoRoom(int err) { return err == ENOSPC || isQuotaExceeded(err) || err == EFBIG; }

FileCall openCallFor(OpenMode mode) {
  switch (mode) {
    case OpenMode::kUpdate:
    case OpenMode::kCreateEmpty:
      return FileCall::kOpenUpdate;
    case OpenMode::kReadExisting:
    case OpenMode::kReadThroughLinks:
      return FileCall::kOpenRead;
    case OpenMode::kWriteReplace:
      return FileCall::kOpenWrite;
  }
  // Reached only by a value that is none of the enumerators.
  return FileCall::kOpenUpdate;
}

int failureFor(int err, FileCall call, bool folderMissing) {
  // This comes before the tables, so its answer wins for every call: EBUSY on a delete is
  // kPermissionDenied, not the kPathFileAccessError that ends the kDelete case.
  if (const int device = deviceFailure(err)) return device;
  switch (call) {
    case FileCall::kOpenUpdate:
    case FileCall::kOpenWrite:
      // These opens may create the file, so a missing entry in a folder that exists is an access
      // error, not kFileNotFound as in kOpenRead.
      if (isMissing(err)) return folderMissing ? kPathNotFound : kPathFileAccessError;
      if (isRefusal(err)) return kPathFileAccessError;
      if (isNoEntryRoom(err)) return kTooManyFiles;
      if (isBadName(err)) return kBadFileName;
      return kPathFileAccessError;
    case FileCall::kOpenRead:
      if (isMissing(err)) return folderMissing ? kPathNotFound : kFileNotFound;
      if (isRefusal(err)) return kPathFileAccessError;
      if (isBadName(err)) return kBadFileName;
      return kFileNotFound;  // too many open files among them
    case FileCall::kReadAt:
    case FileCall::kWriteAt:
      if (call == FileCall::kWriteAt && isNoRoom(err)) return kDiskFull;
      // EINVAL is about the position here, not the name, so isBadName must not be asked in this
      // case.
      if (err == EINVAL || err == ESPIPE || err == EOVERFLOW) return kBadRecordNumber;
      return kPathFileAccessError;
    case FileCall::kWrite:
    case FileCall::kClose:
      if (isNoRoom(err)) return kDiskFull;
      return kPathFileAccessError;
    case FileCall::kLookup:
      if (isBadName(err)) return kBadFileName;
      return kPathFileAccessError;
    case FileCall::kRead:
      return kPathFileAccessError;
    case FileCall::kDelete:
      // folderMissing is not consulted: a delete gives kFileNotFound even when the folder itself
      // is missing.
      if (isMissing(err)) return kFileNotFound;
      if (isBadName(err)) return kBadFileName;
      return kPathFileAccessError;
    case FileCall::kRename:
      if (isMissing(err)) return folderMissing ? kPathNotFound : kFileNotFound;
      // Refused access counts as a taken name here: EACCES gives kFileAlreadyExists, while
      // kReplace gives kPathFileAccessError for it.
      if (isRefusal(err) || err == EEXIST || err == ENOTEMPTY) return kFileAlreadyExists;
      if (err == EXDEV) return kRenameAcrossDisks;
      if (isBadName(err)) return kBadFileName;
      return kIllegalFunctionCall;
    case FileCall::kReplace:
      // One step in place of a delete and a rename: a refusal that the
      // delete would have met is reported as the delete reports it, the rest
      // as the rename does.
      if (isMissing(err)) return folderMissing ? kPathNotFound : kFileNotFound;
      if (isRefusal(err)) return kPathFileAccessError;
      if (err == EEXIST || err == ENOTEMPTY) return kFileAlreadyExists;
      if (err == EXDEV) return kRenameAcrossDisks;
      if (isBadName(err)) return kBadFileName;
      return kIllegalFunctionCall;
    case FileCall::kSyncFolder:
      return kPathFileAccessError;
  }
  return kPathFileAccessError;
}

// Wider than deviceFailure by ENOSPC, EFBIG and an exceeded quota; EACCES is not among them.
bool isDiskFault(int err) { return deviceFailure(err) != 0 || isNoRoom(err); }

// Needs the raw errno: failureFor turns EROFS and EBUSY alike into kPermissionDenied, yet only
// EROFS falls back.
bool fallsBack(int err) { return err == EACCES || err == EPERM || err == EROFS || err == ETXTBSY; }

}  // namespace lbc
