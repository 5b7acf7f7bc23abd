// The console's control events, as the POSIX build has its signals. The
// handler runs on a thread of the system's; it only sets flags and the wake
// event, and the program acts on them at its waits:
//  - Ctrl+Break: a key for the line input (Ctrl+C is a key already, the
//    console's processed input being off);
//  - Ctrl+C outside raw input, close, logoff and shutdown: the undo steps
//    run and the process ends, while the handler holds the system off;
//  - a change of the buffer's size (seen by the input reader): a repaint.
#include "platform/signals.h"

#include <windows.h>

#include <atomic>
#include <functional>

#include "platform/restore.h"
#include "platform/windows/console_events.h"

namespace lbc {
namespace {

// STATUS_CONTROL_C_EXIT, the status of a console program ended by its console.
constexpr UINT kEndedByConsoleStatus = 0xC000013Au;
// The system ends a process this long after a close event at the latest.
constexpr DWORD kCloseGraceMilliseconds = 4000;

std::atomic<bool> terminationPending{false};
std::atomic<bool> ctrlBreakPending{false};
std::atomic<bool> resizedPending{false};
std::atomic<int> heldCount{0};
bool endingByConsoleEvent = false;  // the undo steps run for a close or logoff

BOOL WINAPI onControlEvent(DWORD type) {
  switch (type) {
    case CTRL_BREAK_EVENT:
      ctrlBreakPending = true;
      SetEvent(wakeEvent());
      return TRUE;
    case CTRL_C_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      terminationPending = true;
      SetEvent(wakeEvent());
      // The program ends itself at its next wait; the system waits for this
      // handler to return before it ends the process after a close.
      if (type != CTRL_C_EVENT) Sleep(kCloseGraceMilliseconds);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

HANDLE wakeEvent() {
  static const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  return event;
}

bool waitForObjectOrWake(HANDLE object, DWORD milliseconds) {
  actOnTerminationSignal();
  const HANDLE objects[2] = {wakeEvent(), object};
  const DWORD count = object ? 2 : 1;
  const DWORD result = WaitForMultipleObjects(count, objects, FALSE, milliseconds);
  if (result == WAIT_OBJECT_0) {
    if (!ctrlBreakPending) ResetEvent(wakeEvent());
    actOnTerminationSignal();
    return false;
  }
  return object && result == WAIT_OBJECT_0 + 1;
}

bool takeCtrlBreak() {
  const bool pending = ctrlBreakPending.exchange(false);
  if (pending && !terminationPending) ResetEvent(wakeEvent());
  return pending;
}

void noteResized() { resizedPending = true; }

void installSignalHandlers() {
  wakeEvent();
  SetConsoleCtrlHandler(onControlEvent, TRUE);
  registerUndo([] { SetConsoleCtrlHandler(onControlEvent, FALSE); });
}

int signalWakeFd() { return -1; }

DisplaySignals handlePendingSignals() {
  actOnTerminationSignal();
  DisplaySignals events;
  events.resized = resizedPending.exchange(false);
  return events;
}

bool wakeForDisplay() {
  actOnTerminationSignal();
  return resizedPending;
}

void actOnTerminationSignal() {
  if (!terminationPending || heldCount > 0) return;
  endingByConsoleEvent = true;
  runUndoSteps();
  ExitProcess(kEndedByConsoleStatus);
}

// The Windows console has no suspend: nothing stops the process.
void setStopHook(std::function<void()>) {}

bool endingBySignal() { return endingByConsoleEvent; }

TerminationSignalsHeld::TerminationSignalsHeld() { ++heldCount; }

TerminationSignalsHeld::~TerminationSignalsHeld() { --heldCount; }

}  // namespace lbc
