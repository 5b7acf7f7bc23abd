// One restore path for everything the program changes outside itself
// (terminal settings, cursor, signal dispositions). Every setup step
// registers its undo here; the steps run once, last first, on every way out.
#pragma once

#include <functional>
#include <string>

struct termios;

namespace lbc {

void registerUndo(std::function<void()> undo);
// Runs the registered undo steps, last first; later calls do nothing more.
void runUndoSteps();

// For crashes only: what a fatal-signal handler may still do safely, namely
// write these bytes to `fd` and put `settings` back on it. Each terminal
// (at most two: the screen's and the keyboard's) is armed once.
void setEmergencyRestore(int fd, const termios& settings, std::string bytes);
// Replaces the bytes written to the first terminal armed (once the
// terminal's own cursor shape is known).
void setEmergencyBytes(std::string bytes);
void runEmergencyRestore() noexcept;  // async-signal-safe

}  // namespace lbc
