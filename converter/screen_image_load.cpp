// The form image on the screen: the data files read it, the converter puts
// its bytes into the screen model, one video byte at a time, so that an odd
// offset starts in an attribute, and only then raises what its reading met.
#include "converter/converter.h"
#include "datafiles/screen_image.h"

namespace lbc {

static_assert(kColourTextScreenBytes == static_cast<std::size_t>(kVideoBytes));

void loadScreenImage(Screen& screen, std::string_view name, CallSite site) {
  const ScreenImage image = readScreenImage(name, site);
  for (std::size_t i = 0; i < image.bytes.size(); ++i) {
    screen.setVideoByte(static_cast<int>(image.offset + i), image.bytes[i]);
  }
  if (image.failure != 0) raiseFatalError(image.failure, site);
}

}  // namespace lbc
