// The keyboard of the text console: the line editor behind
// TextConsole::readLine and the key poll behind TextConsole::pollKey, over
// a source of keys.
#pragma once

#include "console/keyboard/keys.h"
#include "console/screen/text_console.h"
#include "core/failure.h"
#include "core/text.h"

namespace lbc {

class LineEditingKeyboard final : public Keyboard {
 public:
  // `keys` null: there is no keyboard, so a read finds the input ended.
  explicit LineEditingKeyboard(KeySource* keys) : keys_(keys) {}

  // Reads one edited line at the cursor and returns its one item.
  Text readLine(TextConsole& console, CallSite site) override;
  // Takes one waiting key without waiting: "", one byte, or 0 and a scan code.
  Text pollKey(TextConsole& console, CallSite site) override;
  void waitForInput() override;

 private:
  KeySource* keys_;
};

}  // namespace lbc
