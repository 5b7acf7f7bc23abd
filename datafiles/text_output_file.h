// Text output files, such as the capacity file: text is gathered in a
// 512-byte buffer and reaches the file when the buffer is full and when the
// file is closed. Lines end in CR LF; no 0x1A is ever written.
//
// A text output never writes the file of its name in place: it is written
// under a scratch name beside it, made new, and takes the name only when it
// is put in place, in one step. Until then the old file stays as it was,
// and a link or a second name under the name is never written through.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "core/failure.h"
#include "core/text.h"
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

// The scratch name a text output of `name` is written under: its extension
// replaced by NEW ("VELM.CFG" is written as "VELM.NEW").
std::string textOutputScratchName(std::string_view name);

// Opens a text output for `name`: the refusals of a file of that name that
// may not be written come first ("File already open", "Path/File access
// error"); then its scratch file is made new. Once closed and put in place,
// `name` holds exactly what was written, whatever it held before.
TextOutputFile openTextOutput(std::string_view name, CallSite site = CallSite::current());

// Gives the closed text output of `name` that name, in one step, and puts
// the folder's entries on stable storage.
void putTextOutputInPlace(std::string_view name, CallSite site = CallSite::current());

}  // namespace lbc
