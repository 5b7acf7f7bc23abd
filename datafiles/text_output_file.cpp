// Buffered text output. An existing file is cut to length 0 when the buffer
// is first passed to it, which is at the latest when it is closed.
#include "datafiles/text_output_file.h"

#include <algorithm>
#include <array>
#include <new>

#include "console/numbers/number_text.h"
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
    if (!emptied) {
      file.truncate(0, site);
      emptied = true;
    }
    const std::span<const std::uint8_t> pending(buffer.data(), length);
    const std::size_t taken = file.writeNext(pending, site);
    length = 0;
    if (taken < pending.size()) releaseThenRaise(kDiskFull, site);
  }

  std::array<std::uint8_t, kTextOutputBufferSize> buffer{};
  std::size_t length = 0;
  bool emptied = false;
};

TextOutputFile::TextOutputFile(std::shared_ptr<State> state) : FileHandle(std::move(state)) {}

void TextOutputFile::writeNumberLine(float value, CallSite site) {
  State& out = openAs<State>(site);
  out.append(formatFreeNumber(value), site);
  out.append("\r\n", site);
}

TextOutputFile openTextOutput(std::string_view name, CallSite site) {
  if (isOpenInProgram(name, site)) raiseFatalError(kFileAlreadyOpen, site);
  return TextOutputFile(openDataFile<TextOutputFile::State>(name, OpenMode::kWriteReplace, site));
}

}  // namespace lbc
