// The undo steps of platform/restore.h, the same on both systems; the
// crash-time restore is each system's own.
#include "platform/restore.h"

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
  disarmEmergencyRestore();
}

}  // namespace lbc
