// The crash-time restore of the terminals on POSIX.
#include "platform/restore.h"

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

#include "platform/posix/emergency_restore.h"

namespace lbc {
namespace {

// Filled before the crash handlers are installed and never resized after.
struct EmergencyRestore {
  int fd = -1;
  termios settings{};
  char bytes[256] = {};
  std::size_t length = 0;
};
constexpr std::size_t kMostTerminals = 2;
EmergencyRestore emergency[kMostTerminals];
std::size_t emergencyCount = 0;
// The crash handler reads and clears this flag through runEmergencyRestore, hence the type.
volatile sig_atomic_t emergencyArmed = 0;

void keepBytes(EmergencyRestore& restore, const std::string& bytes) {
  // Longer input is cut to fit the array: of 300 bytes the first 256 stay.
  restore.length = std::min(bytes.size(), sizeof restore.bytes);
  bytes.copy(restore.bytes, restore.length);
}

}  // namespace

void disarmEmergencyRestore() noexcept { emergencyArmed = 0; }

void setEmergencyRestore(int fd, const termios& settings, std::string bytes) {
  // With both slots taken, a further terminal is ignored and the earlier entries stay as they are.
  if (emergencyCount == kMostTerminals) return;
  // Disarmed while the slot is being filled, so that a crash in between does not send half-copied
  // bytes or settings.
  emergencyArmed = 0;
  EmergencyRestore& restore = emergency[emergencyCount++];
  restore.fd = fd;
  restore.settings = settings;
  keepBytes(restore, bytes);
  emergencyArmed = 1;
}

void setEmergencyBytes(std::string bytes) {
  if (emergencyCount == 0) return;
  // Only the first terminal registered gets the new bytes. The flag goes back to its former value,
  // so a restore already disarmed stays disarmed.
  const sig_atomic_t armed = emergencyArmed;
  emergencyArmed = 0;
  keepBytes(emergency[0], bytes);
  emergencyArmed = armed;
}

void runEmergencyRestore() noexcept {
  if (!emergencyArmed) return;
  // Cleared before the work, so a second crash signal during the restore returns at once and goes
  // on to the default action.
  emergencyArmed = 0;
  for (std::size_t i = 0; i < emergencyCount; ++i) {
    const EmergencyRestore& restore = emergency[i];
    if (restore.length > 0) {
      // Sent before the settings change, while raw mode still has output processing off.
      [[maybe_unused]] ssize_t written = ::write(restore.fd, restore.bytes, restore.length);
    }
    tcsetattr(restore.fd, TCSANOW, &restore.settings);
  }
}

}  // namespace lbc
