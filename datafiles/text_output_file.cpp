// Buffered text output under a scratch name, made new and synced at its
// close; the rename that puts it in place comes later, when its caller says.
#include "datafiles/text_output_file.h"

#include <algorithm>
#include <array>
#include <new>

#include "core/number_text.h"
#include "core/open_files.h"
#include "datafiles/open_data_file.h"
#include "platform/files.h"

namespace lbc {

class TextOutputFile::State final : public OpenDataFile {
 public:
  void closeOut(CallSite site) override {
    const ReleaseOnExit release(file);  // given up however the closing ends
    writeOut(site);
    file.sync(site);
    file.close(site);
  }

  void append(std::string_view text, CallSite site) {
    while (!text.empty()) {
      const std::size_t room = buffer.size() - length;
      const std::size_t part = std::min(room, text.size());
      std::copy_n(text.begin(), part, buffer.begin() + static_cast<std::ptrdiff_t>(length));
      length += part;
      text.remove_prefix(part);
      if (length == buffer.size()) writeOut(site);
    }
  }

  // Passes the buffer to the file; "Disk full", with the file closed, when
  // the file takes fewer bytes.
  void writeOut(CallSite site) {
    const std::span<const std::uint8_t> pending(buffer.data(), length);
    const std::size_t taken = file.writeNext(pending, site);
    length = 0;
    if (taken < pending.size()) releaseThenRaise(kDiskFull, site);
  }

  std::array<std::uint8_t, kTextOutputBufferSize> buffer{};
  std::size_t length = 0;
};

TextOutputFile::TextOutputFile(std::shared_ptr<State> state) : FileHandle(std::move(state)) {}

void TextOutputFile::writeNumberLine(float value, CallSite site) {
  State& out = openAs<State>(site);
  out.append(formatFreeNumber(value), site);
  out.append("\r\n", site);
}

std::string textOutputScratchName(std::string_view name) {
  const std::size_t dot = name.find_last_of('.');
  const std::size_t folderEnd = name.find_last_of("/\\");
  const bool hasExtension =
      dot != std::string_view::npos && (folderEnd == std::string_view::npos || dot > folderEnd);
  return std::string(hasExtension ? name.substr(0, dot) : name) + ".NEW";
}

TextOutputFile openTextOutput(std::string_view name, CallSite site) {
  const std::string scratch = textOutputScratchName(name);
  if (isOpenInProgram(name, site) || isOpenInProgram(scratch, site)) {
    raiseFatalError(kFileAlreadyOpen, site);
  }
  requireWritableFile(name, site);
  return TextOutputFile(openDataFile<TextOutputFile::State>(scratch, OpenMode::kCreateEmpty, site));
}

void putTextOutputInPlace(std::string_view name, CallSite site) {
  replaceFile(textOutputScratchName(name), resolveFileName(name, site), site);
  syncFolderOf(name, site);
}

}  // namespace lbc
