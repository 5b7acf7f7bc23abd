// The key decoder: turns the bytes a terminal sends for its keys into PC
// keys. Escape sequences of xterm-compatible terminals and of the Linux
// console become keys without a character, known by their PC scan code;
// UTF-8 characters of the PC character set become their PC byte.
//
// The decoder is pure: bytes in, keys out. It keeps an unfinished sequence
// from one feed to the next, and the caller tells it when the input has been
// quiet long enough for a lone Esc to be the Esc key. The running terminal's
// own keys, where they differ from the table, come as extra rows, which
// take precedence over it.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "console/keyboard/keys.h"

namespace lbc {

// A sequence of the running terminal: the bytes after ESC, exactly as it
// sends them, and the PC key they are.
struct ExtraKeySequence {
  std::string sequence;
  Key key;
  friend bool operator==(const ExtraKeySequence&, const ExtraKeySequence&) = default;
};

class KeyDecoder {
 public:
  static constexpr std::chrono::milliseconds kEscapeTimeout{50};

  explicit KeyDecoder(std::vector<ExtraKeySequence> extraSequences = {})
      : extraSequences_(std::move(extraSequences)) {}

  // The keys completed by `bytes`, in order.
  std::vector<Key> feed(std::string_view bytes);
  // The same keys, added to the end of `keys`.
  void feed(std::string_view bytes, std::vector<Key>& keys);
  // The input stayed quiet kEscapeTimeout: a lone Esc is the Esc key, Esc O
  // is Alt+O, and any other unfinished sequence is dropped.
  std::vector<Key> timeout();
  // Bytes are held back waiting for the rest of a sequence.
  bool pending() const { return state_ != State::kGround; }
  // Drops an unfinished sequence (with the keys typed ahead).
  void discardPending() { reset(); }

 private:
  enum class State {
    kGround,
    kEscape,         // ESC
    kCsi,            // ESC [ and its parameters
    kLinuxFunction,  // ESC [ [ (the Linux console's F1 to F5)
    kSs3,            // ESC O and its modifier digits
    kUtf8,           // a UTF-8 lead byte and some of its continuation bytes
  };

  // Takes one byte. False when the byte broke the sequence in hand: the
  // sequence is dropped and the byte must be read again from the ground.
  bool step(unsigned char byte, std::vector<Key>& keys);
  void ground(unsigned char byte, std::vector<Key>& keys);
  void finishSequence(std::vector<Key>& keys);
  void collect(unsigned char byte);
  void reset();
  const ExtraKeySequence* findExtra(std::string_view sequence) const;

  std::vector<ExtraKeySequence> extraSequences_;
  State state_ = State::kGround;
  std::string sequence_;  // the bytes after ESC, final byte included
  bool tooLong_ = false;  // longer than any known sequence: swallowed at its end
  char32_t codePoint_ = 0;
  char32_t smallestCodePoint_ = 0;  // below it the UTF-8 form is overlong
  int continuationBytes_ = 0;       // still to come
};

}  // namespace lbc
