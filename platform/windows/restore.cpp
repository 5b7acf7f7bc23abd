// The crash-time restore's part of platform/restore.h on Windows: the
// console's own state is saved and put back whole (terminal.cpp, beside the
// settings it puts back), so no bytes are needed and nothing is armed.
#include "platform/restore.h"

namespace lbc {

void setEmergencyBytes(std::string) {}

void disarmEmergencyRestore() noexcept {}

}  // namespace lbc
