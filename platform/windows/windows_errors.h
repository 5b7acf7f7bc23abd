// Windows error codes as the program understands them: each code put on the
// errno value of the same meaning, so that platform/file_failures reports it
// exactly as the POSIX build reports that errno, and the faults of the disk
// that errno cannot tell apart kept by their own error number. One table.
#pragma once

#include <chrono>
#include <cstdint>

#include "platform/file_failures.h"

namespace lbc {

struct WindowsErrorMeaning {
  int errnoValue = 0;   // 0: none of errno's meanings; the call's own failure
  int faultNumber = 0;  // a fault of the disk with its own error number, or 0
};

WindowsErrorMeaning meaningOfWindowsError(std::uint32_t code);

// The error number for Windows error `code` refused to a call of kind
// `call`; `folderMissing` as in failureFor.
int failureForWindowsError(std::uint32_t code, FileCall call, bool folderMissing);

// A fault of the disk or device, a sharing refusal or a full disk: the file
// in progress is released before the failure is raised.
bool isWindowsDiskFault(std::uint32_t code);

// How long a call refused with `code` is made again, as for a file held a
// moment by a scanner, the search indexer or a cloud client: a sharing or
// lock refusal for seconds; an access refusal for as long where `explained`
// (the file's delete is pending, or it is open in a program that shares it
// with no one), else only briefly, since it is most often a permission that
// no wait changes; any other code not at all.
std::chrono::milliseconds retryTimeFor(std::uint32_t code, bool explained);

}  // namespace lbc
