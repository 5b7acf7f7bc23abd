// The key decoder keeps its state across reads: however a terminal's bytes
// are cut into reads, the same keys come out.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "console/keyboard/key_decoder.h"

namespace lbc {
namespace {

// Feeds the same random byte stream to two fresh decoders, once whole and once cut into short
// reads, and requires equal key lists. Both helpers finish with timeout(), so that bytes still
// held when the stream runs out are settled alike; without it a trailing lone Esc would be missing
// from both results. One generator with a fixed seed both builds the streams and cuts them, so a
// run can be repeated.
std::vector<Key> decodeInOneRead(const std::string& bytes) {
  KeyDecoder decoder;
  std::vector<Key> keys = decoder.feed(bytes);
  for (const Key& key : decoder.timeout()) keys.push_back(key);
  return keys;
}

std::vector<Key> decodeInPieces(const std::string& bytes, std::mt19937& random) {
  KeyDecoder decoder;
  std::vector<Key> keys;
  std::size_t at = 0;
  while (at < bytes.size()) {
    // Cuts of 1 to 7 bytes can fall inside an escape sequence or a UTF-8 character. The last one
    // may reach past the end: substr clamps it, and the loop then stops because at is no longer
    // below the size.
    const std::size_t length = std::uniform_int_distribution<std::size_t>(1, 7)(random);
    for (const Key& key : decoder.feed(std::string_view(bytes).substr(at, length))) {
      keys.push_back(key);
    }
    at += length;
  }
  // Called only after the last piece. A timeout between pieces would end a held sequence early,
  // which is a different input from a mere split.
  for (const Key& key : decoder.timeout()) keys.push_back(key);
  return keys;
}

TEST(KeyDecoderProperty, ReadBoundariesDoNotChangeTheKeys) {
  // Streams built from pieces terminals really send, and stray bytes.
  const std::vector<std::string> pieces = {"a",
                                           "Z",
                                           "7",
                                           " ",
                                           "\r",
                                           "\x7f",
                                           "\x08",
                                           "\t",
                                           std::string(1, '\0'),
                                           "\x1b",
                                           "\x1b[A",
                                           "\x1b[1;5C",
                                           "\x1bOH",
                                           "\x1b[3~",
                                           "\x1b[15;2~",
                                           "\x1b[[A",
                                           "\x1bx",
                                           "\x1b[Z",
                                           "\x1b[200~",
                                           "\xc3\xa9",
                                           "\xe2\x96\x91",
                                           "\xff",
                                           "\x1b[99;99;99q",
                                           "\x1b[",
                                           "\x1bO",
                                           "\x9b"};
  std::mt19937 random(20261220);
  for (int round = 0; round < 2000; ++round) {
    std::string bytes;
    const int count = std::uniform_int_distribution<int>(1, 12)(random);
    for (int i = 0; i < count; ++i) {
      // Pieces join without a separator, so a cut-off one can be completed by the next: Esc [
      // followed by Z makes the same bytes as the whole Shift+Tab piece.
      bytes += pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(random)];
    }
    ASSERT_EQ(decodeInPieces(bytes, random), decodeInOneRead(bytes))
        << ::testing::PrintToString(bytes);
  }
}

}  // namespace
}  // namespace lbc
