// Text output files, such as the capacity file: text is gathered in a
// 512-byte buffer and reaches the file when the buffer is full and when the
// file is closed. Lines end in CR LF; no 0x1A is ever written.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "console/screen/text.h"
#include "core/failure.h"
#include "datafiles/file_handle.h"

namespace lbc {

inline constexpr std::size_t kTextOutputBufferSize = 512;
inline constexpr std::string_view kCapacityFileName = "VELM.CFG";

// A text file open for writing, or a handle of none.
class TextOutputFile : public FileHandle {
 public:
  class State;

  TextOutputFile() = default;
  explicit TextOutputFile(std::shared_ptr<State> state);

  // The free-format text of `value` (sign place, digits, one blank), CR, LF.
  void writeNumberLine(float value, CallSite site = CallSite::current());
  // close() writes out the buffer, puts the file on stable storage and
  // closes it.
};

// Opens the file for writing; once it is closed it holds exactly what was
// written through it, whatever it held before.
TextOutputFile openTextOutput(std::string_view name, CallSite site = CallSite::current());

}  // namespace lbc
