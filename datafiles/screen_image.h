// Screen image files: a seven-byte header (id, segment, offset, length, as
// little-endian words after the id byte) and the bytes of video memory that
// it names. Only the colour text screen, segment 0xB800, offsets 0 to 3999,
// is ever written; other data is read and left aside.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/failure.h"

namespace lbc {

inline constexpr std::uint16_t kColourTextSegment = 0xB800;
inline constexpr std::size_t kScreenImageHeaderSize = 7;
inline constexpr std::string_view kFormImageFileName = "PILOT.BLD";

// The bytes of video memory a colour text screen has.
inline constexpr std::size_t kColourTextScreenBytes = 4000;

// What a screen image gives the colour text screen: its bytes from `offset`
// on (none for another segment, and none beyond the screen), and the
// failure its reader met once they were read ("Bad file mode" for a file
// shorter than its header says; 0 for a whole one), which the caller raises
// once it has shown them.
struct ScreenImage {
  std::size_t offset = 0;
  std::vector<std::uint8_t> bytes;
  int failure = 0;
};

// Reads the image; "Bad file mode" at once for a file shorter than its
// header, "Out of memory" when its data has no room.
ScreenImage readScreenImage(std::string_view name, CallSite site = CallSite::current());

}  // namespace lbc
