// The main sequence: the labels, the title screen and its answer, then the
// conversion pass or the declining path.
#include "converter/converter.h"

namespace lbc {

Text showTitleScreen(TextConsole& console) {
  console.setColours(7, 0);
  console.clearScreen();

  console.moveCursor(8, 20);
  console.setColours(7);
  console.playTone(600, 0.5);  // sounds while the title is written
  console.writeLine("O S P R E Y W I N G   F L I G H T   L O G");

  console.moveCursor(10, 25);
  console.setColours(2);
  console.writeLine("Flight log data file Converter");
  console.moveCursor(12, 19);
  console.setColours(14);
  console.writeLine("This utility converts an Ospreywing Flight log");
  console.moveCursor(13, 21);
  console.writeLine("data file to Version 2.6 unlimited format.");
  console.moveCursor(15, 25);
  console.writeLine("Do You Want to Continue! Y/N <N>");

  console.moveCursor(15, 55);  // the N inside "<N>"
  return console.readLine();
}

void showClosingScreen(TextConsole& console) {
  console.setColours(7, 0);
  console.clearScreen();
}

void runConverter(TextConsole& console) {
  const RowLabels labels = readRowLabels();
  const Text answer = showTitleScreen(console);
  if (toUpperAscii(answer) == "Y") {
    runConversionPass(console, labels);
  } else {
    showClosingScreen(console);
  }
}

}  // namespace lbc
