// Screen image files: a seven-byte header (id, segment, offset, length, as
// little-endian words after the id byte) and the bytes of video memory that
// it names. Only the colour text screen, segment 0xB800, offsets 0 to 3999,
// is ever written; other data is read and left aside.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/screen/screen.h"
#include "core/failure.h"

namespace lbc {

inline constexpr std::uint16_t kColourTextSegment = 0xB800;
inline constexpr std::size_t kScreenImageHeaderSize = 7;
inline constexpr std::string_view kFormImageFileName = "PILOT.BLD";

// Places the image's data on the screen from the header's offset on; "Bad
// file mode" when the file is shorter than its header or its header says,
// with the bytes that were read left on the screen.
void loadScreenImage(Screen& screen, std::string_view name, CallSite site = CallSite::current());

}  // namespace lbc
