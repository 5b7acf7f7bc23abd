// The key decoder: terminal bytes to PC keys, one table per key family. Every
// sequence is also fed one byte at a time, as a slow terminal or a split read
// hands it over.
#include "console/keyboard/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lbc {
namespace {

using Keys = std::vector<Key>;

// Checks the key decoder against tables of byte strings and the keys they must give. Most tables
// go through expectDecodes, which feeds each string whole to one decoder and byte by byte to
// another, and asks that neither holds anything back at the end. Inputs that do stay held, such as
// a lone Esc, are tested apart with timeout(). Key lists are compared as text made by describe, so
// a failure shows the character and scan codes.
Key chr(int code) { return Key::ofCharacter(static_cast<std::uint8_t>(code)); }
Key sc(int code) { return Key::ofScanCode(code); }

// Every key becomes one entry, so order and count take part in the comparison: scan code 60
// followed by a typed y reads "scan 60; char 121; ". An empty list gives an empty text, which is
// how a swallowed sequence is matched.
std::string describe(const Keys& keys) {
  std::string text;
  for (const Key& key : keys) {
    text += key.hasCharacter() ? "char " + std::to_string(key.character)
                               : "scan " + std::to_string(key.scanCode);
    text += "; ";
  }
  return text;
}

// A zero byte in bytes has to be built with an explicit length, as in PlainKeys, because a plain
// literal would end at it.
struct Case {
  std::string bytes;
  Keys keys;
};

// The bytes of a case must leave the decoder idle, since pending() has to be false after both
// runs. A sequence that needs the timeout to finish belongs in EscapeSequencesEndedByTheTimeout
// instead.
void expectDecodes(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    KeyDecoder whole;
    EXPECT_EQ(describe(whole.feed(c.bytes)), describe(c.keys));
    EXPECT_FALSE(whole.pending());

    KeyDecoder split;
    Keys keys;
    for (char byte : c.bytes) {
      const Keys some = split.feed(std::string_view(&byte, 1));
      // Keys are gathered over all the feeds, since a byte in the middle of a sequence gives an
      // empty list and the key comes with a later one.
      keys.insert(keys.end(), some.begin(), some.end());
    }
    EXPECT_EQ(describe(keys), describe(c.keys)) << "fed byte by byte";
    EXPECT_FALSE(split.pending());
  }
}

// Control bytes come out as the characters they are, 0x1D as 29 for example. Two bytes here do
// not: 0x7F is turned into 8, so it cannot be told from a real backspace byte, and the zero byte
// becomes a scan code.
TEST(KeyDecoder, PlainKeys) {
  expectDecodes({
      {"a", {chr('a')}},
      {"Z~ ", {chr('Z'), chr('~'), chr(' ')}},
      {"\r", {chr(13)}},
      {"\n", {chr(10)}},
      {"\t", {chr(9)}},
      {"\x7f", {chr(8)}},  // Backspace as most terminals send it
      {"\b", {chr(8)}},
      {"\x03", {chr(3)}},  // Ctrl+C is a key, not a signal
      {"\x1d\x1c", {chr(29), chr(28)}},
      {std::string(1, '\0'), {sc(scan::kCtrl2)}},
  });
}

// Three spellings meet in one scan code: Esc [ letter, Esc O letter and Esc [ number ~. In the
// modified forms the second parameter is 1 plus Shift 1, Alt 2 and Ctrl 4, so 5 is Ctrl (1 + 4)
// and 6 is Ctrl+Shift (1 + 1 + 4), which gives the plain Ctrl code. The leading 1 before a letter
// is only a filler.
TEST(KeyDecoder, CursorKeysInTheirVariants) {
  expectDecodes({
      {"\x1b[A", {sc(scan::kUp)}},
      {"\x1b[B", {sc(scan::kDown)}},
      {"\x1b[C", {sc(scan::kRight)}},
      {"\x1b[D", {sc(scan::kLeft)}},
      {"\x1bOA", {sc(scan::kUp)}},
      {"\x1bOD", {sc(scan::kLeft)}},
      {"\x1b[H", {sc(scan::kHome)}},
      {"\x1b[1~", {sc(scan::kHome)}},
      {"\x1b[7~", {sc(scan::kHome)}},
      {"\x1bOH", {sc(scan::kHome)}},
      {"\x1b[F", {sc(scan::kEnd)}},
      {"\x1b[4~", {sc(scan::kEnd)}},
      {"\x1b[8~", {sc(scan::kEnd)}},
      {"\x1bOF", {sc(scan::kEnd)}},
      {"\x1b[2~", {sc(scan::kInsert)}},
      {"\x1b[3~", {sc(scan::kDelete)}},
      {"\x1b[5~", {sc(scan::kPageUp)}},
      {"\x1b[6~", {sc(scan::kPageDown)}},
      {"\x1b[Z", {sc(scan::kShiftTab)}},
      {"\x1b[1;5D", {sc(scan::kCtrlLeft)}},
      {"\x1b[1;5C", {sc(scan::kCtrlRight)}},
      {"\x1b[1;5H", {sc(scan::kCtrlHome)}},
      {"\x1b[1;5F", {sc(scan::kCtrlEnd)}},
      {"\x1b[5;5~", {sc(scan::kCtrlPageUp)}},
      {"\x1b[6;5~", {sc(scan::kCtrlPageDown)}},
      {"\x1b[1;6D", {sc(scan::kCtrlLeft)}},  // Ctrl+Shift is Ctrl
      {"\x1b[1;2A", {sc(scan::kUp)}},        // Shift leaves a cursor key as it is
      {"\x1b[1;3A", {sc(152)}},              // Alt+Up
      {"\x1b[1;5A", {sc(141)}},              // Ctrl+Up
      {"\x1b[3;5~", {sc(147)}},              // Ctrl+Del
      {"\x1b[3;3~", {sc(163)}},              // Alt+Del
      {"\x1b[1;2H", {sc(scan::kHome)}},
  });
}

// The numbers before ~ have gaps: 15 is F5 but 17 is F6, and 21 is F10 but 23 is F11, so no single
// subtraction gives the key. The scan codes of F1 to F10 do run on without a gap within each
// modifier, hence kShiftF1 + 4 for Shift+F5, while F11 and F12 have constants of their own.
// Modifier 7 is 1 + 2 + 4, Alt and Ctrl together.
TEST(KeyDecoder, FunctionKeysWithModifiers) {
  expectDecodes({
      {"\x1bOP", {sc(scan::kF1)}},
      {"\x1bOQ", {sc(60)}},
      {"\x1bOR", {sc(61)}},
      {"\x1bOS", {sc(62)}},
      {"\x1b[11~", {sc(scan::kF1)}},
      {"\x1b[13~", {sc(61)}},
      {"\x1b[15~", {sc(63)}},
      {"\x1b[17~", {sc(64)}},
      {"\x1b[21~", {sc(68)}},
      {"\x1b[23~", {sc(scan::kF11)}},
      {"\x1b[24~", {sc(scan::kF12)}},
      {"\x1b[[A", {sc(scan::kF1)}},  // Linux console
      {"\x1b[[E", {sc(63)}},
      {"\x1b[1;2P", {sc(scan::kShiftF1)}},
      {"\x1bO2P", {sc(scan::kShiftF1)}},  // the older SS3 form
      {"\x1b[1;5Q", {sc(scan::kCtrlF1 + 1)}},
      {"\x1b[1;3R", {sc(scan::kAltF1 + 2)}},
      {"\x1b[1;7S", {sc(scan::kAltF1 + 3)}},  // Ctrl+Alt is Alt
      {"\x1b[15;2~", {sc(scan::kShiftF1 + 4)}},
      {"\x1b[21;5~", {sc(scan::kCtrlF1 + 9)}},
      {"\x1b[23;2~", {sc(scan::kShiftF11)}},
      {"\x1b[24;5~", {sc(scan::kCtrlF12)}},
      {"\x1b[24;3~", {sc(scan::kAltF12)}},
  });
}

// The key capabilities of the terminfo entries Debian ships for xterm,
// rxvt-unicode (and rxvt), linux, screen and tmux that the tables above do
// not already hold. Each is followed by a typed x, which must arrive.
TEST(KeyDecoder, KeysOfTheTerminfoEntries) {
  struct Entry {
    const char* terminal;
    const char* capability;
    std::string bytes;
    Key key;
  };
  // In the rxvt forms the final byte carries the modifier: ~ for none, $ for Shift, ^ for Ctrl and
  // @ for both, where Ctrl wins. Numbers 25 to 34 already mean Shift+F3 to Shift+F10, so 25^ is
  // Ctrl+Shift+F3 and gives kCtrlF1 + 2. Lower-case a to d mean Ctrl after Esc O but Shift after
  // Esc [, and a shifted cursor key gives its plain code.
  const std::vector<Entry> entries = {
      {"rxvt", "Ctrl+Left", "\x1bOd", sc(scan::kCtrlLeft)},
      {"rxvt", "Ctrl+Right", "\x1bOc", sc(scan::kCtrlRight)},
      {"rxvt", "Ctrl+Up", "\x1bOa", sc(141)},
      {"rxvt", "Ctrl+Down", "\x1bOb", sc(145)},
      {"rxvt", "kLFT", "\x1b[d", sc(scan::kLeft)},
      {"rxvt", "kRIT", "\x1b[c", sc(scan::kRight)},
      {"rxvt", "Shift+Up", "\x1b[a", sc(scan::kUp)},
      {"rxvt", "Shift+Down", "\x1b[b", sc(scan::kDown)},
      {"rxvt", "kel (Ctrl+End)", "\x1b[8^", sc(scan::kCtrlEnd)},
      {"rxvt", "Ctrl+Home", "\x1b[7^", sc(scan::kCtrlHome)},
      {"rxvt", "Ctrl+PgUp", "\x1b[5^", sc(scan::kCtrlPageUp)},
      {"rxvt", "Ctrl+PgDn", "\x1b[6^", sc(scan::kCtrlPageDown)},
      {"rxvt", "Ctrl+Del", "\x1b[3^", sc(147)},
      {"rxvt", "kHOM", "\x1b[7$", sc(scan::kHome)},
      {"rxvt", "kEND", "\x1b[8$", sc(scan::kEnd)},
      {"rxvt", "kDC", "\x1b[3$", sc(scan::kDelete)},
      {"rxvt", "kIC", "\x1b[2$", sc(scan::kInsert)},
      {"rxvt", "kPRV", "\x1b[5$", sc(scan::kPageUp)},
      {"rxvt", "kNXT", "\x1b[6$", sc(scan::kPageDown)},
      {"rxvt", "kFND", "\x1b[1$", sc(scan::kHome)},
      {"rxvt", "kf13 (Shift+F3)", "\x1b[25~", sc(scan::kShiftF1 + 2)},
      {"rxvt", "kf14", "\x1b[26~", sc(scan::kShiftF1 + 3)},
      {"rxvt", "kf15", "\x1b[28~", sc(scan::kShiftF1 + 4)},
      {"rxvt", "kf16", "\x1b[29~", sc(scan::kShiftF1 + 5)},
      {"rxvt", "kf17", "\x1b[31~", sc(scan::kShiftF1 + 6)},
      {"rxvt", "kf18", "\x1b[32~", sc(scan::kShiftF1 + 7)},
      {"rxvt", "kf19", "\x1b[33~", sc(scan::kShiftF1 + 8)},
      {"rxvt", "kf20 (Shift+F10)", "\x1b[34~", sc(scan::kShiftF1 + 9)},
      {"rxvt", "kf21 (Shift+F11)", "\x1b[23$", sc(scan::kShiftF11)},
      {"rxvt", "kf22 (Shift+F12)", "\x1b[24$", sc(scan::kShiftF12)},
      {"rxvt", "kf23 (Ctrl+F1)", "\x1b[11^", sc(scan::kCtrlF1)},
      {"rxvt", "kf32 (Ctrl+F10)", "\x1b[21^", sc(scan::kCtrlF1 + 9)},
      {"rxvt", "kf34 (Ctrl+F12)", "\x1b[24^", sc(scan::kCtrlF12)},
      {"rxvt", "kf35 (Ctrl+Shift+F3)", "\x1b[25^", sc(scan::kCtrlF1 + 2)},
      {"rxvt", "kf42 (Ctrl+Shift+F10)", "\x1b[34^", sc(scan::kCtrlF1 + 9)},
      {"rxvt", "kf43 (Ctrl+Shift+F11)", "\x1b[23@", sc(scan::kCtrlF11)},
      {"rxvt", "kf44 (Ctrl+Shift+F12)", "\x1b[24@", sc(scan::kCtrlF12)},
      {"rxvt-unicode", "kf1", "\x1b[11~", sc(scan::kF1)},
      {"rxvt-unicode", "khome", "\x1b[7~", sc(scan::kHome)},
      {"rxvt-unicode", "kend", "\x1b[8~", sc(scan::kEnd)},
      {"linux", "kcbt (Shift+Tab)", "\x1b\t", sc(scan::kShiftTab)},
      {"linux", "kf5", "\x1b[[E", sc(scan::kF1 + 4)},
      {"linux", "kb2 (keypad 5)", "\x1b[G", sc(76)},
      {"linux", "kf13", "\x1b[25~", sc(scan::kShiftF1 + 2)},
      {"linux", "kspd (Ctrl+Z)", "\x1a", chr(26)},
      {"screen", "kend", "\x1b[4~", sc(scan::kEnd)},
      {"screen", "khome", "\x1b[1~", sc(scan::kHome)},
      {"tmux", "kcbt", "\x1b[Z", sc(scan::kShiftTab)},
      {"tmux", "kf13", "\x1b[1;2P", sc(scan::kShiftF1)},
      {"tmux", "kEND", "\x1b[1;2F", sc(scan::kEnd)},
      {"xterm", "kbeg", "\x1bOE", sc(76)},
      {"xterm", "kf25 (Ctrl+F1)", "\x1b[1;5P", sc(scan::kCtrlF1)},
      {"xterm", "kf49 (Alt+F1)", "\x1b[1;3P", sc(scan::kAltF1)},
  };
  std::vector<Case> cases;
  for (const Entry& entry : entries) {
    SCOPED_TRACE(std::string(entry.terminal) + " " + entry.capability);
    // The x catches a sequence ended at the wrong byte. With Esc [ 8 ^ x, a decoder that stopped
    // at the 8 would give a stray ^ before the x, and one that still waited after the ^ would
    // swallow the x.
    cases.push_back({entry.bytes + "x", {entry.key, chr('x')}});
  }
  expectDecodes(cases);
}

// The scan codes follow the rows of the keyboard, not the alphabet, so the offsets count along a
// row: p is the tenth key of the top row, kAltQ + 9, and m the seventh of the bottom row, kAltZ +
// 6. The digit 0 stands after 9, hence kAlt1 + 9.
TEST(KeyDecoder, AltWithLettersAndDigits) {
  // Some literals are split because a hex escape takes in all the hex digits after it: \x1b
  // followed directly by a, 1, 9 or 0 would be read as one escape too large for a char.
  expectDecodes({
      {"\x1bq", {sc(scan::kAltQ)}},
      {"\x1bp", {sc(scan::kAltQ + 9)}},
      {"\x1b"
       "a",
       {sc(scan::kAltA)}},
      {"\x1bl", {sc(scan::kAltA + 8)}},
      {"\x1bz", {sc(scan::kAltZ)}},
      {"\x1bm", {sc(scan::kAltZ + 6)}},
      {"\x1bY", {sc(scan::kAltQ + 5)}},  // Alt+Shift+Y is Alt+Y
      {"\x1b"
       "1",
       {sc(scan::kAlt1)}},
      {"\x1b"
       "9",
       {sc(scan::kAlt1 + 8)}},
      {"\x1b"
       "0",
       {sc(scan::kAlt1 + 9)}},
      {"\x1bxy", {sc(scan::kAltZ + 1), chr('y')}},
  });
}

// An Esc byte may be the Esc key or the start of a sequence, and the byte alone cannot tell. So
// feed gives nothing and holds it, and only the timeout makes it character 27, once.
TEST(KeyDecoder, LoneEscWaitsForTheTimeout) {
  KeyDecoder decoder;
  EXPECT_TRUE(decoder.feed("\x1b").empty());
  EXPECT_TRUE(decoder.pending());
  EXPECT_EQ(describe(decoder.timeout()), describe({chr(27)}));
  EXPECT_FALSE(decoder.pending());
  EXPECT_TRUE(decoder.timeout().empty()) << "a quiet input with nothing held gives nothing";
}

// These cases must leave the decoder pending, the opposite of what expectDecodes asks. The timeout
// gives a key where the held bytes amount to one, as with Esc O, and drops them where they do not,
// as with Esc [ or half a character.
TEST(KeyDecoder, EscapeSequencesEndedByTheTimeout) {
  const std::vector<Case> cases = {
      {"\x1b\x1b", {chr(27), chr(27)}},  // the first Esc at once, the second on the timeout
      {"\x1bO", {sc(scan::kAltQ + 8)}},  // Alt+O, not a cut-off SS3
      {"\x1b[", {}},
      {"\x1b[1;5", {}},
      {"\xc3", {}},  // half a UTF-8 character
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    KeyDecoder decoder;
    Keys keys = decoder.feed(c.bytes);
    EXPECT_TRUE(decoder.pending());
    const Keys late = decoder.timeout();
    keys.insert(keys.end(), late.begin(), late.end());
    EXPECT_EQ(describe(keys), describe(c.keys));
    // Shows that the timeout cleared the state. Had Esc [ still been held, this A would complete
    // it and come out as the Up key.
    EXPECT_EQ(describe(decoder.feed("A")), describe({chr('A')})) << "after the timeout";
  }
}

// The second Esc cannot continue the first, so the first goes out as key 27 and the second opens
// the sequence that gives Up. Both keys come from the one feed, with no timeout between them.
TEST(KeyDecoder, EscEscStartsANewSequence) {
  KeyDecoder decoder;
  EXPECT_EQ(describe(decoder.feed("\x1b\x1b[A")), describe({chr(27), sc(scan::kUp)}));
}

// The cut falls between the parameters. The x comes out at once, while the decoder keeps the 1; so
// that the next feed completes 1;5D as Ctrl+Left. If the held part were lost, 5 and D would arrive
// as typed characters.
TEST(KeyDecoder, SequenceSplitAcrossFeeds) {
  KeyDecoder decoder;
  EXPECT_TRUE(decoder.feed("x\x1b[1;").size() == 1);
  EXPECT_TRUE(decoder.pending());
  EXPECT_EQ(describe(decoder.feed("5Dy")), describe({sc(scan::kCtrlLeft), chr('y')}));
  EXPECT_FALSE(decoder.pending());
}

// An unknown sequence is read to its final byte and dropped whole, and the key after it proves
// that no more was taken. A control byte inside a sequence breaks it off instead: the CR after 1;
// is still Enter, and an Esc after 12 starts the sequence that gives Up. Forty digits are more
// than a 64-bit integer holds, so the number must be bounded while it is read. The paste markers
// give no key, but the text between them does.
TEST(KeyDecoder, UnknownAndMalformedSequencesAreSwallowed) {
  expectDecodes({
      {"\x1b[99~x", {chr('x')}},
      {"\x1b[?1;2cx", {chr('x')}},   // a terminal's answer to a query
      {"\x1b[2Ax", {chr('x')}},      // a letter sequence with a number
      {"\x1b[1;5;3Ax", {chr('x')}},  // too many parameters
      {"\x1b[1;99Ax", {chr('x')}},   // no such modifier
      {"\x1b[[Zx", {chr('x')}},
      {"\x1bOzx", {chr('x')}},
      {"\x1b[" + std::string(40, '1') + "~x", {chr('x')}},
      {"\x1b\x7f"
       "x",
       {chr('x')}},  // Alt+Backspace
      {"\x1b"
       ",x",
       {chr('x')}},              // Alt with a punctuation key
      {"\x1b[1;\r", {chr(13)}},  // broken off: the stray byte is a key
      {"\x1b[12\x1b[A", {sc(scan::kUp)}},
      {"\x1bO\x1bOP", {sc(scan::kF1)}},
      {"\x1b[200~ab\x1b[201~", {chr('a'), chr('b')}},  // bracketed paste
  });
}

// The bytes are decoded to a code point, which is then looked up as a PC byte: C3 A9 is U+00E9,
// byte 130. A character outside the set gives nothing, not a substitute. E0 83 A9 would work out
// to U+00E9 too, and C1 A9 to the letter i, but neither shortest-form breach may yield a key. A
// byte that fails to continue a character is kept: in C3 x only the C3 is lost.
TEST(KeyDecoder, Utf8CharactersOfThePcSet) {
  expectDecodes({
      {"\xc3\xa9", {chr(130)}},      // é
      {"\xc3\x87", {chr(128)}},      // Ç
      {"\xe2\x96\x91", {chr(176)}},  // ░
      {"\xc2\xa0", {chr(255)}},      // no-break space
      {"\xce\xb1", {chr(224)}},      // α
      {"\xe2\x82\xac", {}},          // € has no PC byte
      {"\xe2\x99\xaa", {}},          // ♪ is the glyph of 13, not the Enter key
      {"\xf0\x9f\x98\x80", {}},      // four bytes, not in the set
      {"\xa9x", {chr('x')}},         // stray continuation byte
      {"\xc3x", {chr('x')}},         // lead byte without its continuation
      {"\xc1\xa9", {}},              // invalid lead byte, then a stray one
      {"\xe0\x83\xa9", {}},          // é written overlong
      {"\xed\xa0\x80", {}},          // a surrogate
      {"\xff\xfe"
       "a",
       {chr('a')}},
  });
}

}  // namespace
}  // namespace lbc
