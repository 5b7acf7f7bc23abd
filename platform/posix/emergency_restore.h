// The crash-time restore of a terminal on POSIX: what a fatal-signal handler
// may still do safely, namely write bytes to the terminal and put its
// settings back. For the POSIX half only.
#pragma once

#include <termios.h>

#include <string>

namespace lbc {

// Arms the restore of the terminal `fd` to `settings`, after `bytes`. Each
// terminal (at most two: the screen's and the keyboard's) is armed once.
void setEmergencyRestore(int fd, const termios& settings, std::string bytes);

}  // namespace lbc
