/*
 * Takes keys from the console's key source, which may be null: one function waits and echoes until
 * a line is complete, the other looks once without waiting.
 */
#include "console/line_editor.h"

#include "console/text_console.h"

namespace lbc {

// Placeholder until the full editor lands: Enter ends the line.
Text readEditedLine(TextConsole& console, CallSite site) {
  Text line;
  KeySource* keys = console.keys();
  for (;;) {
    console.present();
    // A null source looks like ended input, so both reach the same error.
    auto key = keys ? keys->nextKey(std::nullopt) : std::nullopt;
    if (!key) raiseFatalError(kInputPastEndOfFile, site);
    if (key->character == 13) break;
    if (key->character == 3) stopOnBreak(site);
    if (key->hasCharacter() && key->character >= 32) {
      line.push_back(static_cast<char>(key->character));
      console.screen().putCharacter(static_cast<std::uint8_t>(key->character));
    }
  }
  console.screen().lineEnd();
  return line;
}

Text pollWaitingKey(TextConsole& console, CallSite site) {
  KeySource* keys = console.keys();
  if (!keys) endProgram(site);
  auto key = keys->nextKey(std::chrono::milliseconds(0));
  if (!key) {
    // Stopping here keeps a caller that polls in a loop from spinning once input has ended.
    if (keys->inputEnded()) endProgram(site);
    return {};
  }
  if (key->hasCharacter()) return Text(1, static_cast<char>(key->character));
  return Text{'\0', static_cast<char>(key->scanCode)};
}

}  // namespace lbc
