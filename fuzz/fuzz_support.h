// What every fuzz target shares: a broken invariant stops the run at once,
// and an input is given to the parsers as a file served from memory, so no
// disk, folder or listing stands between an input and the code under test.
//
// A target keeps nothing from one input to the next.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace lbc::fuzzing {

// A finding: prints `what` and aborts, so the fuzzer keeps the input.
void require(bool holds, std::string_view what);

// The input as the byte string the program reads.
inline std::string_view bytesOf(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Every open of the file `name` reads `bytes` as its whole contents, from
// memory, until the scope ends; then no served file may be left open.
class ServedInput {
 public:
  ServedInput(std::string_view name, std::string_view bytes);
  ServedInput(const ServedInput&) = delete;
  ServedInput& operator=(const ServedInput&) = delete;
  ~ServedInput();
};

}  // namespace lbc::fuzzing
