// The shared pieces of the fuzz targets: findings, and inputs served as files
// through the file layer's memory seam.
#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>

#include "platform/files.h"

// An input that stops the parser throws, and after every throw ASan sweeps
// the whole of its fake stack, where it keeps returned frames to catch a use
// after return: at its default size the sweep costs more than the parsers.
// One a sixteenth of that size still catches such a use within an input.
extern "C" const char* __asan_default_options() { return "max_uar_stack_size_log=16"; }

namespace lbc::fuzzing {

void require(bool holds, std::string_view what) {
  if (holds) return;
  // The precision bounds the print, since a string_view need not end in a zero byte.
  std::fprintf(stderr, "broken invariant: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

ServedInput::ServedInput(std::string_view name, std::string_view bytes) {
  serveFile(name, ServedFile{static_cast<std::int64_t>(bytes.size()),
                             [bytes](std::int64_t offset, std::span<std::uint8_t> into) {
                               std::memcpy(into.data(), bytes.data() + offset, into.size());
                             }});
}

ServedInput::~ServedInput() {
  stopServingFiles();
  require(servedFilesOpen() == 0, "no file is left open");
}

}  // namespace lbc::fuzzing
