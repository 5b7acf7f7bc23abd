// The line editor behind TextConsole::readLine and the key poll behind
// TextConsole::pollKey.
#pragma once

#include "console/text.h"
#include "platform/failure.h"

namespace lbc {

class TextConsole;

// Reads one edited line at the cursor and returns its one item.
Text readEditedLine(TextConsole& console, CallSite site);
// Takes one waiting key without waiting: "", one byte, or 0 and a scan code.
Text pollWaitingKey(TextConsole& console, CallSite site);

}  // namespace lbc
