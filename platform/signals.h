// Signals. Handlers only set a flag and write a byte to a self-pipe (whose
// read end wakes poll()); the program acts on them at its waits:
//  - SIGTERM, SIGHUP, SIGINT, SIGQUIT: the undo steps run, then the process
//    ends by the same signal; they cut short the system call they meet
//    (no restart), and every call made again after EINTR acts on them first;
//  - SIGWINCH and SIGCONT: the display repaints in full (and SIGCONT puts
//    the terminal's keyboard mode back).
//  - SIGTSTP, SIGTTIN, SIGTTOU: the stop hook gives the terminal back as at
//    the end, raw mode is left, and the process stops by the same signal;
//    once continued, raw mode is put back and the display repaints in full.
// Crash signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) make only the
// emergency restore of platform/restore.h and die by the same signal.
// SIGPIPE is ignored: a write to a pipe whose reader has gone fails instead.
#pragma once

#include <functional>

namespace lbc {

void installSignalHandlers();  // registers its own undo

// The read end of the self-pipe, or -1 before installSignalHandlers.
int signalWakeFd();

struct DisplaySignals {
  bool resized = false;
  bool resumed = false;
};

// Acts on pending signals: a termination signal does not return. Returns
// (and clears) the display events seen since the last call.
DisplaySignals handlePendingSignals();

// Empties the self-pipe and acts on a termination signal, leaving the display
// events for handlePendingSignals; true when one of those is waiting.
bool wakeForDisplay();

// Acts on a pending termination signal (does not return then) and on a
// pending stop; cheap, for long runs of work between waits, such as the
// file transfers.
void actOnTerminationSignal();

// What runs before the process stops: the terminal shown as at the end.
void setStopHook(std::function<void()> beforeStop);

// True while the undo steps run for a termination signal.
bool endingBySignal();

// Holds back the termination signals while alive, so that a pair of steps
// (the delete and the rename of the logbook) is never cut in two by them.
class TerminationSignalsHeld {
 public:
  TerminationSignalsHeld();
  ~TerminationSignalsHeld();
  TerminationSignalsHeld(const TerminationSignalsHeld&) = delete;
  TerminationSignalsHeld& operator=(const TerminationSignalsHeld&) = delete;
};

}  // namespace lbc
