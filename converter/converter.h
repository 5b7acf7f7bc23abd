// The converter: the main sequence, the conversion pass and the record display.
#pragma once

#include "console/text_console.h"

namespace lbc {

// The program's one run: labels, title screen, answer, and the conversion
// pass or the declining path's closing screen.
void runConverter(TextConsole& console);

}  // namespace lbc
