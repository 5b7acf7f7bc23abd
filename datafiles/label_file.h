// The label file: a text file of items separated by commas or line ends,
// optionally in double quotes, read through a 512-byte buffer up to its end
// of data (the physical end or the first 0x1A byte). Six of its first
// thirteen items are the row labels of the logbook form.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string_view>

#include "core/failure.h"
#include "core/text.h"
#include "datafiles/file_handle.h"

namespace lbc {

inline constexpr std::size_t kTextBufferSize = 512;
inline constexpr std::uint8_t kEndOfDataByte = 0x1A;
// The longest item read; a longer one is "Out of string space".
inline constexpr std::size_t kMaxTextItemLength = std::size_t{1} << 20;
inline constexpr std::string_view kLabelFileName = "CUSTOM.LOG";

// A text file open for reading, or a handle of none.
class TextInputFile : public FileHandle {
 public:
  class State;

  TextInputFile() = default;
  explicit TextInputFile(std::shared_ptr<State> state);

  // True when the end of data comes next; consumes nothing.
  bool atEndOfData(CallSite site = CallSite::current());
  // The next item; "Input past end of file" when only blanks are left.
  Text readTextItem(CallSite site = CallSite::current());
};

// Opens an existing text file at its first byte.
TextInputFile openTextInput(std::string_view name, CallSite site = CallSite::current());

// Row labels 1 to 6 at indexes 0 to 5.
using RowLabels = std::array<Text, 6>;

// Items 1, 3, 5, 7, 9 and 11 of the label file; thirteen items are read
// unless the file's data is empty, which gives six empty labels.
RowLabels readRowLabels(CallSite site = CallSite::current());

}  // namespace lbc
