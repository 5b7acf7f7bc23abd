// Where the screen model is shown. The terminal display watches the model
// and sends what changed since the last present(); tests use a display of
// their own.
#pragma once

#include <string_view>

#include "console/screen/screen.h"

namespace lbc {

class Display {
 public:
  virtual ~Display() = default;
  // Watches `screen`, the model it is to show, from its start; nothing for
  // a display that takes the whole model at each present().
  virtual void watch(Screen& /*screen*/) {}
  // Shows the model as it stands, cursor included, in one write.
  virtual void present(const Screen& screen) = 0;
  // The terminal's bell.
  virtual void bell() = 0;
  // Shows `text` in the title of the terminal's window, never on the screen;
  // nothing where the terminal's title cannot be given back at the end.
  virtual void showTitle(std::string_view /*text*/) {}
};

// Standard output when it is not the terminal: texts go there as bytes.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void write(std::string_view bytes) = 0;
};

}  // namespace lbc
