// The key sources over a socket pair, in this process: the terminal's keys
// timed by a fake clock (the escape timeout), sequences cut across reads,
// the end of input, a display wake-up; the redirected keys byte by byte.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <string_view>
#include <vector>

#include "console/terminal/terminal_io.h"
#include "platform/restore.h"
#include "platform/signals.h"
#include "support/fake_clock.h"

namespace lbc {
namespace {

using std::chrono::milliseconds;
using testing::FakeClock;

constexpr Key kEsc = Key::ofCharacter(0x1B);
// With this wait nextKey() only polls: no key ready gives nullopt. The tests pass nullopt as the
// wait where a key or the end of input is sure to come.
constexpr milliseconds kNoWait{0};

// The typing end and the program's end of one connection.
struct KeyLine {
  KeyLine() {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) ADD_FAILURE() << "socketpair";
    typing = ends[0];
    program = ends[1];
  }
  ~KeyLine() {
    closeTyping();
    close(program);
  }
  void type(std::string_view bytes) const {
    // A failed ASSERT leaves only this function; the test that called it goes on.
    ASSERT_EQ(write(typing, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void closeTyping() {
    if (typing >= 0) close(typing);
    // Marks the end as closed, so the destructor does not close the same number again after a test
    // has called this itself.
    typing = -1;
  }
  int typing = -1;
  int program = -1;
};

void advance(FakeClock& clock, milliseconds by) { clock.sleepUntil(clock.now() + by); }

TEST(TerminalKeys, EscAloneIsAKeyAtTheEscapeTimeoutAndNotBefore) {
  struct Case {
    milliseconds after;
    std::optional<Key> key;
  };
  // The two cases stand on either side of the 50 ms limit, each with its own connection and clock.
  for (const Case& c : {Case{milliseconds(49), std::nullopt}, Case{milliseconds(50), kEsc}}) {
    SCOPED_TRACE(c.after.count());
    KeyLine line;
    FakeClock clock;
    TerminalKeySource keys(line.program, nullptr, clock);
    line.type("\x1b");
    // This poll takes the Esc in before the clock moves, so the time that follows counts as
    // waiting for the rest of a sequence.
    EXPECT_EQ(keys.nextKey(kNoWait), std::nullopt) << "a sequence may follow";
    advance(clock, c.after);
    EXPECT_EQ(keys.nextKey(kNoWait), c.key);
  }
}

TEST(TerminalKeys, ASequenceSplitAcrossReadsGivesOneKey) {
  KeyLine line;
  FakeClock clock;
  TerminalKeySource keys(line.program, nullptr, clock);
  line.type("\x1b[");
  EXPECT_EQ(keys.nextKey(kNoWait), std::nullopt);
  advance(clock, milliseconds(30));  // within the escape timeout
  line.type("A");
  EXPECT_EQ(keys.nextKey(kNoWait), Key::ofScanCode(scan::kUp));
  // Well past the escape timeout, so an Esc or "[" still held back would come out as a key now.
  advance(clock, milliseconds(100));
  EXPECT_EQ(keys.nextKey(kNoWait), std::nullopt) << "nothing is left over";
}

TEST(TerminalKeys, TheEndOfInputEndsTheKeysAfterThoseTyped) {
  KeyLine line;
  FakeClock clock;
  TerminalKeySource keys(line.program, nullptr, clock);
  line.type("x\x1b");
  line.closeTyping();
  EXPECT_EQ(keys.nextKey(std::nullopt), Key::ofCharacter('x'));
  // The test has not advanced the clock, so it is the end of input and not the timeout that
  // releases the Esc.
  EXPECT_EQ(keys.nextKey(std::nullopt), kEsc) << "a sequence cut by the end is its bytes";
  EXPECT_EQ(keys.nextKey(std::nullopt), std::nullopt);
  EXPECT_TRUE(keys.inputEnded());
}

TEST(TerminalKeys, AResizeDuringAKeyWaitRepaintsAndTheWaitGoesOn) {
  // Has to come before the raise: by default SIGWINCH is ignored, and no wake-up would be seen.
  installSignalHandlers();
  KeyLine line;
  FakeClock clock;
  int repaints = 0;
  TerminalKeySource keys(
      line.program,
      [&repaints] {
        ++repaints;
        handlePendingSignals();
      },
      clock);
  std::raise(SIGWINCH);  // caught: a byte on the wake-up pipe
  EXPECT_EQ(keys.nextKey(kNoWait), std::nullopt);
  EXPECT_EQ(repaints, 1);
  line.type("k");
  EXPECT_EQ(keys.nextKey(std::nullopt), Key::ofCharacter('k'));
  EXPECT_EQ(repaints, 1) << "one resize, one repaint";
  runUndoSteps();
}

TEST(RedirectedKeys, EveryByteIsTheKeyOfItsCharacterUntilTheEnd) {
  KeyLine line;
  RedirectedKeySource keys(line.program, nullptr);
  // The length is given because the last byte is a NUL, where a view made from the plain literal
  // would stop.
  line.type(std::string_view("\x1b[A\0", 4));
  // The loop below waits without a limit and ends only at the end of input, so the typing end must
  // be closed first.
  line.closeTyping();
  std::vector<Key> read;
  while (const std::optional<Key> key = keys.nextKey(std::nullopt)) read.push_back(*key);
  // The terminal's key source makes one Up key of ESC [ A; here the same bytes stay three keys,
  // and the NUL is a key too.
  EXPECT_EQ(read, (std::vector<Key>{kEsc, Key::ofCharacter('['), Key::ofCharacter('A'),
                                    Key::ofCharacter(0)}));
  EXPECT_TRUE(keys.inputEnded());
}

}  // namespace
}  // namespace lbc
