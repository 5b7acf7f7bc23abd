// Fuzz target of the screen image loader: any bytes as PILOT.BLD, loaded onto
// a screen of known bytes. Invariants: exactly the video bytes that the
// header names and the file holds change, and only for the colour text
// segment and within the 4000 bytes of the 80x25 screen; the cursor and the
// colours stay; "Bad file mode" comes exactly when the file is shorter than
// its header or its length word; no file is left open. The file is served
// from memory.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "console/screen/screen.h"
#include "converter/converter.h"
#include "core/open_files.h"
#include "datafiles/screen_image.h"
#include "fuzz_support.h"

namespace {

using lbc::fuzzing::require;

constexpr auto kScreenBytes = static_cast<std::size_t>(lbc::kVideoBytes);
using VideoBytes = std::array<std::uint8_t, kScreenBytes>;

// The cells are the video bytes in their order, so the whole screen is
// compared in one call.
static_assert(sizeof(lbc::Cell) == 2 && offsetof(lbc::Cell, attribute) == 1);

// Bytes that no image is likely to repeat by chance, so every change shows.
const VideoBytes& startingBytes() {
  static const VideoBytes bytes = [] {
    VideoBytes made{};
    for (std::size_t i = 0; i < made.size(); ++i) made[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return made;
  }();
  return bytes;
}

std::size_t wordAt(std::string_view file, std::size_t at) {
  return static_cast<std::uint8_t>(file[at]) | (static_cast<std::uint8_t>(file[at + 1]) << 8);
}

// What a load of `file` does: the video bytes it names and the file holds
// (from `offset`, `count` of them, `data`), and the error it raises.
struct ExpectedLoad {
  std::size_t offset = 0;
  std::size_t count = 0;
  std::string_view data;
  int error = 0;
};

ExpectedLoad expectedLoad(std::string_view file) {
  ExpectedLoad expected;
  if (file.size() < lbc::kScreenImageHeaderSize) {
    expected.error = lbc::kBadFileMode;
    return expected;
  }
  const std::size_t segment = wordAt(file, 1);
  const std::size_t offset = wordAt(file, 3);
  const std::size_t length = wordAt(file, 5);
  const std::string_view data = file.substr(lbc::kScreenImageHeaderSize);
  const std::size_t present = std::min(length, data.size());
  if (segment == lbc::kColourTextSegment && offset < kScreenBytes) {
    expected.offset = offset;
    expected.count = std::min(present, kScreenBytes - offset);
    expected.data = data;
  }
  if (present < length) expected.error = lbc::kBadFileMode;
  return expected;
}

// One screen for every input, its starting bytes put back after each: a
// screen of 4,000 bytes made and compared anew would cost more than the load.
lbc::Screen& startingScreen() {
  static lbc::Screen screen;
  static const bool made = [] {
    for (std::size_t i = 0; i < startingBytes().size(); ++i) {
      screen.setVideoByte(static_cast<int>(i), startingBytes()[i]);
    }
    screen.placeCursor(13, 41);
    screen.setColours(30, 5);
    return true;
  }();
  (void)made;
  return screen;
}

// The screen's bytes against the starting ones with the expected load's.
bool showsExactly(const lbc::Screen& screen, const ExpectedLoad& load) {
  static VideoBytes expected = startingBytes();
  std::copy_n(load.data.begin(), load.count,
              expected.begin() + static_cast<std::ptrdiff_t>(load.offset));
  const bool same = std::memcmp(screen.cells().data(), expected.data(), expected.size()) == 0;
  std::copy_n(startingBytes().begin() + static_cast<std::ptrdiff_t>(load.offset), load.count,
              expected.begin() + static_cast<std::ptrdiff_t>(load.offset));
  return same;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const std::string_view file = lbc::fuzzing::bytesOf(bytes, size);
  const lbc::fuzzing::ServedInput served(lbc::kFormImageFileName, file);
  lbc::Screen& screen = startingScreen();

  int error = 0;
  try {
    lbc::loadScreenImage(screen, lbc::kFormImageFileName);
  } catch (const lbc::ProgramStop& stop) {
    error = stop.errorNumber();
  }

  const ExpectedLoad expected = expectedLoad(file);
  require(error == expected.error, "the load fails exactly for a short file");
  require(showsExactly(screen, expected), "only the named bytes of the visible screen change");
  require(screen.cursorRow() == 13 && screen.cursorColumn() == 41, "the cursor stays");
  require(screen.foreground() == 30 && screen.background() == 5, "the colours stay");
  require(!lbc::anyOpenFile(), "no file is left on the list of open files");
  for (std::size_t i = expected.offset; i < expected.offset + expected.count; ++i) {
    screen.setVideoByte(static_cast<int>(i), startingBytes()[i]);
  }
  return 0;
}
