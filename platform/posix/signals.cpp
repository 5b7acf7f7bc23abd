#include "platform/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <csignal>

#include "platform/restore.h"

namespace lbc {
namespace {

constexpr std::array kTerminationSignals{SIGTERM, SIGHUP, SIGINT, SIGQUIT};
constexpr std::array kDisplaySignals{SIGWINCH, SIGCONT};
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

extern "C" void onDisplaySignal(int signal) {
  (signal == SIGWINCH ? pendingResize : pendingResume) = 1;
  wake();
}

extern "C" void onCrashSignal(int signal) {
  runEmergencyRestore();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void install(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  struct sigaction previous {};
  sigaction(signal, &action, &previous);
  registerUndo([signal, previous] { sigaction(signal, &previous, nullptr); });
}

void drainWakePipe() {
  char buffer[64];
  while (::read(wakePipe[0], buffer, sizeof buffer) > 0) {
  }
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
  for (int signal : kTerminationSignals) install(signal, onTerminationSignal);
  for (int signal : kDisplaySignals) install(signal, onDisplaySignal);
  if (kRestoreOnCrash) {
    for (int signal : kCrashSignals) install(signal, onCrashSignal);
  }
}

int signalWakeFd() { return wakePipe[0]; }

void actOnTerminationSignal() {
  if (const int signal = pendingTermination) {
    runUndoSteps();  // also puts back the default disposition
    std::signal(signal, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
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
