#include "converter/converter.h"

namespace lbc {

void runConversionPass(TextConsole& console, const RowLabels&) {
  console.setColours(7, 0);
  console.clearScreen();
}

}  // namespace lbc
