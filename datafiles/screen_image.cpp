// Reading a screen image: the data are given as video memory holds them, so
// an odd offset puts the first byte into an attribute.
#include "datafiles/screen_image.h"

#include <algorithm>
#include <array>
#include <new>
#include <vector>

#include "platform/files.h"

namespace lbc {
namespace {

std::uint16_t wordAt(const std::array<std::uint8_t, kScreenImageHeaderSize>& header,
                     std::size_t at) {
  return static_cast<std::uint16_t>(header[at] | (header[at + 1] << 8));
}

// The file is released, then the failure raised.
[[noreturn]] void giveUp(SystemFile& file, int errorNumber, CallSite site) {
  file.releaseQuietly();
  raiseFatalError(errorNumber, site);
}

}  // namespace

ScreenImage readScreenImage(std::string_view name, CallSite site) {
  // Open only for the length of this call, so it needs no place on the list
  // of open files: every way out of here releases it.
  SystemFile file = openFile(name, OpenMode::kReadThroughLinks, site);

  std::array<std::uint8_t, kScreenImageHeaderSize> header{};
  const TransferOutcome headerRead = file.tryReadNext(header);
  if (headerRead.refused || headerRead.count < header.size()) giveUp(file, kBadFileMode, site);
  const std::uint16_t segment = wordAt(header, 1);
  const std::uint16_t offset = wordAt(header, 3);
  const std::uint16_t length = wordAt(header, 5);

  ScreenImage image;
  image.offset = offset;
  try {
    image.bytes.resize(length);
  } catch (const std::bad_alloc&) {
    giveUp(file, kOutOfMemory, site);
  }
  const TransferOutcome dataRead = file.tryReadNext(image.bytes);
  const bool whole = !dataRead.refused && dataRead.count == image.bytes.size();
  const std::size_t onScreen = segment != kColourTextSegment || offset >= kColourTextScreenBytes
                                   ? 0
                                   : std::min(dataRead.count, kColourTextScreenBytes - offset);
  image.bytes.resize(onScreen);
  if (!whole) {
    file.releaseQuietly();
    image.failure = kBadFileMode;
    return image;
  }
  file.close(site);
  return image;
}

}  // namespace lbc
