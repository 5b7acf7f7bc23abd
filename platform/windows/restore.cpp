// The undo steps of platform/restore.h; the crash-time restore of the
// console is in terminal.cpp, beside the settings it puts back.
#include "platform/restore.h"

#include <windows.h>

#include <vector>

namespace lbc {
namespace {

std::vector<std::function<void()>>& undoSteps() {
  static std::vector<std::function<void()>> steps;
  return steps;
}

}  // namespace

void registerUndo(std::function<void()> undo) { undoSteps().push_back(std::move(undo)); }

void runUndoSteps() {
  auto& steps = undoSteps();
  while (!steps.empty()) {
    const std::function<void()> step = std::move(steps.back());
    steps.pop_back();
    step();
  }
}

// The console's own state is saved and put back whole; no bytes are needed.
void setEmergencyBytes(std::string) {}

}  // namespace lbc
