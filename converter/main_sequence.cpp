#include "converter/converter.h"

namespace lbc {

void runConverter(TextConsole& console) {
  console.setColours(7, 0);
  console.clearScreen();
}

}  // namespace lbc
