// The converter: the main sequence, the conversion pass and the record
// display. It works only through the console and the data files.
#pragma once

#include <array>

#include "console/text_console.h"

namespace lbc {

using RowLabels = std::array<Text, 6>;

// The program's one run: labels, title screen, answer, and the conversion
// pass or the declining path's closing screen.
void runConverter(TextConsole& console);

// Draws the title screen and returns the confirmation answer.
Text showTitleScreen(TextConsole& console);
// The declining path's closing screen: cleared, grey on black.
void showClosingScreen(TextConsole& console);

// The conversion pass, from the form to the closing summary line.
void runConversionPass(TextConsole& console, const RowLabels& labels);

}  // namespace lbc
