// What the console's control handler and input reader tell the waits of the
// program: one event that wakes every wait, a Ctrl+Break to hand on as a key,
// and a change of the console's size to repaint for.
#pragma once

#include <windows.h>

namespace lbc {

// Manual-reset; set by the control handler, cleared by the waits.
HANDLE wakeEvent();
// Waits for `object` (or, for null, for nothing but the wake), at most
// `milliseconds` (INFINITE: no limit); acts on a termination first. True
// when `object` is signalled.
bool waitForObjectOrWake(HANDLE object, DWORD milliseconds);

// A Ctrl+Break was pressed; taken once.
bool takeCtrlBreak();
// The console's buffer changed its size.
void noteResized();

}  // namespace lbc
