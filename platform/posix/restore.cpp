#include "platform/restore.h"

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <vector>

namespace lbc {
namespace {

std::vector<std::function<void()>>& undoSteps() {
  static std::vector<std::function<void()>> steps;
  return steps;
}

// Filled before the crash handlers are installed and never resized after.
struct EmergencyRestore {
  int fd = -1;
  termios settings{};
  char bytes[256] = {};
  std::size_t length = 0;
};
EmergencyRestore emergency;
volatile sig_atomic_t emergencyArmed = 0;

}  // namespace

void registerUndo(std::function<void()> undo) { undoSteps().push_back(std::move(undo)); }

void runUndoSteps() {
  auto& steps = undoSteps();
  while (!steps.empty()) {
    auto step = std::move(steps.back());
    steps.pop_back();
    step();
  }
  emergencyArmed = 0;
}

void setEmergencyRestore(int fd, const termios& settings, std::string bytes) {
  emergencyArmed = 0;
  emergency.fd = fd;
  emergency.settings = settings;
  emergency.length = std::min(bytes.size(), sizeof emergency.bytes);
  bytes.copy(emergency.bytes, emergency.length);
  emergencyArmed = 1;
}

void runEmergencyRestore() noexcept {
  if (!emergencyArmed) return;
  emergencyArmed = 0;
  if (emergency.length > 0) {
    [[maybe_unused]] ssize_t written = ::write(emergency.fd, emergency.bytes, emergency.length);
  }
  tcsetattr(emergency.fd, TCSAFLUSH, &emergency.settings);
}

}  // namespace lbc
