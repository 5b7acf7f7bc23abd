#include "platform/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <csignal>

#include "platform/restore.h"
#include "platform/terminal.h"

namespace lbc {
namespace {

constexpr std::array kTerminationSignals{SIGTERM, SIGHUP, SIGINT, SIGQUIT};
constexpr std::array kDisplaySignals{SIGWINCH, SIGCONT};
constexpr std::array kStopSignals{SIGTSTP, SIGTTIN, SIGTTOU};
constexpr std::array kCrashSignals{SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// Under AddressSanitizer its own crash report is worth more than the restore.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kRestoreOnCrash = false;
#else
constexpr bool kRestoreOnCrash = true;
#endif

int wakePipe[2] = {-1, -1};
volatile sig_atomic_t pendingTermination = 0;
volatile sig_atomic_t pendingResize = 0;
volatile sig_atomic_t pendingResume = 0;
volatile sig_atomic_t pendingStop = 0;

std::function<void()>& stopHook() {
  static std::function<void()> hook;
  return hook;
}

void wake() {
  if (wakePipe[1] >= 0) {
    const char byte = 1;
    [[maybe_unused]] ssize_t written = ::write(wakePipe[1], &byte, 1);
  }
}

extern "C" void onTerminationSignal(int signal) {
  pendingTermination = signal;
  wake();
}

extern "C" void onStopSignal(int signal) {
  pendingStop = signal;
  wake();
}

extern "C" void onDisplaySignal(int signal) {
  (signal == SIGWINCH ? pendingResize : pendingResume) = 1;
  wake();
}

extern "C" void onCrashSignal(int signal) {
  runEmergencyRestore();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// A termination signal cuts short any system call it meets, so that no
// call the program is blocked in can hold it back; the others let the
// system make the call again.
void install(int signal, void (*handler)(int), bool cutsCalls = false) {
  struct sigaction action {};
  action.sa_handler = handler;  // SIG_IGN too
  sigemptyset(&action.sa_mask);
  action.sa_flags = cutsCalls ? 0 : SA_RESTART;
  struct sigaction previous {};
  sigaction(signal, &action, &previous);
  registerUndo([signal, previous] { sigaction(signal, &previous, nullptr); });
}

void drainWakePipe() {
  char buffer[64];
  while (::read(wakePipe[0], buffer, sizeof buffer) > 0) {
  }
}

void unblock(int signal) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

// The terminal as at the end, then a stop; from SIGCONT on, raw mode and a
// full repaint.
void actOnStopSignal() {
  const int signal = pendingStop;
  if (signal == 0) return;
  pendingStop = 0;
  if (stopHook()) stopHook()();
  leaveRawMode();
  // SIGSTOP, because the system drops the default stop of SIGTSTP, SIGTTIN
  // and SIGTTOU for a process group that no shell of the session controls.
  std::raise(SIGSTOP);  // stopped here until SIGCONT
  reapplyRawMode();
  pendingResume = 1;
}

sigset_t terminationSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kTerminationSignals) sigaddset(&set, signal);
  return set;
}

}  // namespace

void installSignalHandlers() {
  if (wakePipe[0] < 0 && pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    wakePipe[0] = wakePipe[1] = -1;
  }
  for (int signal : kTerminationSignals) install(signal, onTerminationSignal, true);
  for (int signal : kDisplaySignals) install(signal, onDisplaySignal);
  for (int signal : kStopSignals) install(signal, onStopSignal);
  install(SIGPIPE, SIG_IGN);
  if (kRestoreOnCrash) {
    for (int signal : kCrashSignals) install(signal, onCrashSignal);
  }
}

int signalWakeFd() { return wakePipe[0]; }

void setStopHook(std::function<void()> beforeStop) { stopHook() = std::move(beforeStop); }

bool endingBySignal() { return pendingTermination != 0; }

void actOnTerminationSignal() {
  actOnStopSignal();
  if (const int signal = pendingTermination) {
    runUndoSteps();  // also puts back the default disposition
    std::signal(signal, SIG_DFL);
    unblock(signal);
    std::raise(signal);
    _exit(128 + signal);
  }
}

bool wakeForDisplay() {
  if (wakePipe[0] >= 0) drainWakePipe();
  actOnTerminationSignal();
  return pendingResize != 0 || pendingResume != 0;
}

DisplaySignals handlePendingSignals() {
  if (wakePipe[0] >= 0) drainWakePipe();
  actOnTerminationSignal();
  DisplaySignals events{pendingResize != 0, pendingResume != 0};
  pendingResize = 0;
  pendingResume = 0;
  return events;
}

TerminationSignalsHeld::TerminationSignalsHeld() {
  const sigset_t set = terminationSet();
  sigprocmask(SIG_BLOCK, &set, nullptr);
}

TerminationSignalsHeld::~TerminationSignalsHeld() {
  const sigset_t set = terminationSet();
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

}  // namespace lbc
