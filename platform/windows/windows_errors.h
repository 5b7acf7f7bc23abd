// Windows error codes as the program understands them: each code put on the
// errno value of the same meaning, so that platform/file_failures reports it
// exactly as the POSIX build reports that errno, and the faults of the disk
// that errno cannot tell apart kept by their own error number. One table.
#pragma once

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

}  // namespace lbc
