// Fuzz target of the key decoder: any bytes as what the terminal sends. The
// first byte picks the lengths of the reads that the rest is cut into (its
// low seven bits), and whether a timeout follows every piece (its top bit).
// Invariants: every key is a character byte or a scan code that fits a byte,
// never more keys than bytes, nothing is held back after a timeout, and the
// same keys come out whether the bytes come in one read or in pieces; with a
// timeout after every piece the keys are just as well formed. Each input is
// decoded twice: in one read, and in pieces.
#include <cstdint>
#include <vector>

#include "console/keyboard/key_decoder.h"
#include "fuzz_support.h"

namespace {

using lbc::fuzzing::require;

void append(std::vector<lbc::Key>& keys, const std::vector<lbc::Key>& more) {
  keys.insert(keys.end(), more.begin(), more.end());
}

// Read lengths of 1 to 8 bytes, cycling through bits 0 to 6 of `pattern`.
std::size_t pieceLength(std::uint8_t pattern, std::size_t piece) {
  return 1 + ((pattern >> (piece % 5)) & 0x7);
}

std::vector<lbc::Key> decode(std::string_view bytes, std::uint8_t pattern, bool timeoutEachPiece) {
  lbc::KeyDecoder decoder;
  std::vector<lbc::Key> keys;
  keys.reserve(bytes.size());
  for (std::size_t at = 0, piece = 0; at < bytes.size(); ++piece) {
    const std::size_t length = pieceLength(pattern, piece);
    decoder.feed(bytes.substr(at, length), keys);
    at += length;
    if (timeoutEachPiece) {
      append(keys, decoder.timeout());
      require(!decoder.pending(), "nothing is held back after a timeout");
    }
  }
  append(keys, decoder.timeout());
  require(!decoder.pending(), "nothing is held back after a timeout");
  return keys;
}

void checkKeys(const std::vector<lbc::Key>& keys, std::size_t byteCount) {
  require(keys.size() <= byteCount, "every key takes at least one byte");
  for (const lbc::Key& key : keys) {
    if (key.hasCharacter()) {
      require(key.character <= 255 && key.scanCode == 0, "a character key is one byte");
    } else {
      require(key.character == -1 && key.scanCode >= 1 && key.scanCode <= 255,
              "a key without a character has a scan code of one byte");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t pattern = data[0];
  const std::string_view bytes = lbc::fuzzing::bytesOf(data + 1, size - 1);

  lbc::KeyDecoder whole;
  std::vector<lbc::Key> inOneRead = whole.feed(bytes);
  append(inOneRead, whole.timeout());
  checkKeys(inOneRead, bytes.size());

  const bool timeoutEachPiece = (pattern & 0x80) != 0;
  const std::vector<lbc::Key> inPieces = decode(bytes, pattern, timeoutEachPiece);
  checkKeys(inPieces, bytes.size());
  if (!timeoutEachPiece) require(inPieces == inOneRead, "read boundaries change no key");
  return 0;
}
