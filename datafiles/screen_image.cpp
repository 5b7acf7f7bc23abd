// Loading a screen image: the data go to the screen model byte by byte, so an
// odd offset puts the first byte into an attribute.
#include "datafiles/screen_image.h"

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

void loadScreenImage(Screen& screen, std::string_view name, CallSite site) {
  // Open only for the length of this call, so it needs no place on the list
  // of open files: every way out of here releases it.
  SystemFile file = openFile(name, OpenMode::kReadThroughLinks, site);

  std::array<std::uint8_t, kScreenImageHeaderSize> header{};
  const TransferOutcome headerRead = file.tryReadNext(header);
  if (headerRead.refused || headerRead.count < header.size()) giveUp(file, kBadFileMode, site);
  const std::uint16_t segment = wordAt(header, 1);
  const std::uint16_t offset = wordAt(header, 3);
  const std::uint16_t length = wordAt(header, 5);

  std::vector<std::uint8_t> data;
  try {
    data.resize(length);
  } catch (const std::bad_alloc&) {
    giveUp(file, kOutOfMemory, site);
  }
  const TransferOutcome dataRead = file.tryReadNext(data);
  if (segment == kColourTextSegment) {
    for (std::size_t i = 0; i < dataRead.count && offset + i < kVideoBytes; ++i) {
      screen.setVideoByte(static_cast<int>(offset + i), data[i]);
    }
  }
  if (dataRead.refused || dataRead.count < data.size()) giveUp(file, kBadFileMode, site);
  file.close(site);
}

}  // namespace lbc
