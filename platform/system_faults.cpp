// The fault seam of the file layer, for tests: one pending fault per kind of
// call, each taken by the next calls of its kind in either system's half.
#include <array>

#include "platform/files.h"
#include "platform/os_parts.h"

namespace lbc {
namespace {

struct PendingFault {
  int errorCode = 0;
  int count = 0;
  int passing = 0;  // calls let through first
};
std::array<PendingFault, static_cast<std::size_t>(SystemCall::kCount)> pendingFaults{};

}  // namespace

int takePendingFault(SystemCall call) {
  PendingFault& fault = pendingFaults[static_cast<std::size_t>(call)];
  if (fault.count == 0) return 0;
  if (fault.passing > 0) {
    --fault.passing;
    return 0;
  }
  --fault.count;
  return fault.errorCode;
}

void failNextSystemCall(SystemCall call, int errorCode, int times, int after) {
  pendingFaults[static_cast<std::size_t>(call)] = PendingFault{errorCode, times, after};
}

void clearSystemFaults() { pendingFaults.fill(PendingFault{}); }

}  // namespace lbc
