// One restore path for everything the program changes outside itself
// (terminal settings, cursor, signal dispositions). Every setup step
// registers its undo here; the steps run once, last first, on every way out.
#pragma once

#include <functional>
#include <string>

namespace lbc {

void registerUndo(std::function<void()> undo);
// Runs the registered undo steps, last first; later calls do nothing more.
// The crash-time restore is disarmed after them.
void runUndoSteps();

// For crashes only: what a fatal-signal handler may still do safely. Each
// system arms it as it takes the terminal or the console.
// Replaces the bytes written to the first terminal armed (once the
// terminal's own cursor shape is known); a console that is put back whole
// needs none.
void setEmergencyBytes(std::string bytes);
void runEmergencyRestore() noexcept;  // async-signal-safe
// Each half: the crash-time restore has nothing more to do.
void disarmEmergencyRestore() noexcept;

}  // namespace lbc
