// Fuzz target of the screen image loader: any bytes as PILOT.BLD, loaded onto
// a screen of known bytes. Invariants: exactly the video bytes that the
// header names and the file holds change, and only for the colour text
// segment and within the 4000 bytes of the 80x25 screen; the cursor and the
// colours stay; "Bad file mode" comes exactly when the file is shorter than
// its header or its length word; no file or descriptor is left open.
#include <algorithm>
#include <array>
#include <cstdint>

#include "console/screen/screen.h"
#include "converter/converter.h"
#include "core/open_files.h"
#include "datafiles/screen_image.h"
#include "fuzz_support.h"

namespace {

using lbc::fuzzing::require;

using VideoBytes = std::array<std::uint8_t, lbc::kVideoBytes>;

// Bytes that no image is likely to repeat by chance, so every change shows.
VideoBytes startingBytes() {
  VideoBytes bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return bytes;
}

VideoBytes videoBytesOf(const lbc::Screen& screen) {
  VideoBytes bytes{};
  for (std::size_t i = 0; i < screen.cells().size(); ++i) {
    bytes[2 * i] = screen.cells()[i].character;
    bytes[2 * i + 1] = screen.cells()[i].attribute;
  }
  return bytes;
}

std::size_t wordAt(std::string_view file, std::size_t at) {
  return static_cast<std::uint8_t>(file[at]) | (static_cast<std::uint8_t>(file[at + 1]) << 8);
}

// What the load leaves: the screen's bytes and the error it raises.
struct Expected {
  VideoBytes video;
  int error = 0;
};

Expected expectedLoad(std::string_view file, const VideoBytes& before) {
  Expected expected{before, 0};
  if (file.size() < lbc::kScreenImageHeaderSize) {
    expected.error = lbc::kBadFileMode;
    return expected;
  }
  const std::size_t segment = wordAt(file, 1);
  const std::size_t offset = wordAt(file, 3);
  const std::size_t length = wordAt(file, 5);
  const std::string_view data = file.substr(lbc::kScreenImageHeaderSize);
  const std::size_t present = std::min(length, data.size());
  if (segment == lbc::kColourTextSegment) {
    for (std::size_t i = 0; i < present && offset + i < expected.video.size(); ++i) {
      expected.video[offset + i] = static_cast<std::uint8_t>(data[i]);
    }
  }
  if (present < length) expected.error = lbc::kBadFileMode;
  return expected;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  static const lbc::fuzzing::ScratchFolder folder;
  const std::string_view file = lbc::fuzzing::bytesOf(bytes, size);
  folder.writeFile(lbc::kFormImageFileName, file);
  const std::size_t descriptors = lbc::fuzzing::openDescriptorCount();

  lbc::Screen screen;
  const VideoBytes before = startingBytes();
  for (std::size_t i = 0; i < before.size(); ++i) {
    screen.setVideoByte(static_cast<int>(i), before[i]);
  }
  screen.placeCursor(13, 41);
  screen.setColours(30, 5);

  int error = 0;
  try {
    lbc::loadScreenImage(screen, (folder.path() / lbc::kFormImageFileName).string());
  } catch (const lbc::ProgramStop& stop) {
    error = stop.errorNumber();
  }

  const Expected expected = expectedLoad(file, before);
  require(error == expected.error, "the load fails exactly for a short file");
  require(videoBytesOf(screen) == expected.video,
          "only the named bytes of the visible screen change");
  require(screen.cursorRow() == 13 && screen.cursorColumn() == 41, "the cursor stays");
  require(screen.foreground() == 30 && screen.background() == 5, "the colours stay");
  require(!lbc::anyOpenFile(), "no file is left open");
  require(lbc::fuzzing::openDescriptorCount() == descriptors, "no descriptor is left open");
  return 0;
}
