// The running terminal's profile from the terminfo entries Debian ships: each
// key capability decoded to the PC key it names, st's keys in both keypad
// modes, the keypad, cursor colour and colour tier of each terminal, and the
// locale's character set from its name.
#include "console/terminal/terminal_profile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "console/keyboard/key_decoder.h"
#include "platform/locale_name.h"
#include "platform/terminal.h"
#include "platform/terminfo.h"

namespace lbc {
namespace {

// TERM's entry as the program reads it at the start.
std::optional<TerminfoEntry> entryOf(const std::string& term) {
  const char* before = std::getenv("TERM");
  const std::optional<std::string> saved =
      before ? std::optional<std::string>(before) : std::nullopt;
  setenv("TERM", term.c_str(), 1);
  auto entry =
      readTerminfoEntry(kStandardOutput, profileStringCapabilities(), profilePresentCapabilities());
  if (saved) {
    setenv("TERM", saved->c_str(), 1);
  } else {
    unsetenv("TERM");
  }
  return entry;
}

std::vector<Key> decodeAll(KeyDecoder& decoder, std::string_view bytes) {
  std::vector<Key> keys = decoder.feed(bytes);
  const std::vector<Key> rest = decoder.timeout();
  keys.insert(keys.end(), rest.begin(), rest.end());
  return keys;
}

constexpr Key scanKey(int code) { return Key::ofScanCode(code); }

// The terminals whose entries Debian ships in ncurses-base and ncurses-term.
constexpr const char* kTerminals[] = {
    "xterm",
    "xterm-256color",
    "rxvt-unicode",
    "rxvt-unicode-256color",
    "st",
    "st-256color",
    "screen",
    "screen-256color",
    "tmux-256color",
    "linux",
    "vte-256color",
    "kitty",
    "alacritty",
    "mlterm",
    "konsole",
    "konsole-256color",
};

// Every key capability of each entry, in the keypad's application mode (as
// the entry gives it) and, for a cursor key, Home or End sent as SS3, in
// normal mode, where the terminal sends CSI with the same final byte; each
// gives the PC key the capability names.
TEST(TerminalProfile, EveryKeyOfTheEntriesDebianShipsDecodesToItsPcKey) {
  const struct {
    const char* capability;
    Key key;
  } kKeys[] = {
      {"kcuu1", scanKey(72)}, {"kcud1", scanKey(80)}, {"kcub1", scanKey(75)},
      {"kcuf1", scanKey(77)}, {"khome", scanKey(71)}, {"kend", scanKey(79)},
      {"kich1", scanKey(82)}, {"kdch1", scanKey(83)}, {"kpp", scanKey(73)},
      {"knp", scanKey(81)},   {"kcbt", scanKey(15)},  {"kf1", scanKey(59)},
      {"kf2", scanKey(60)},   {"kf3", scanKey(61)},   {"kf4", scanKey(62)},
      {"kf5", scanKey(63)},   {"kf6", scanKey(64)},   {"kf7", scanKey(65)},
      {"kf8", scanKey(66)},   {"kf9", scanKey(67)},   {"kf10", scanKey(68)},
      {"kf11", scanKey(133)}, {"kf12", scanKey(134)},
  };
  for (const char* term : kTerminals) {
    SCOPED_TRACE(term);
    const auto entry = entryOf(term);
    ASSERT_TRUE(entry) << "no terminfo entry: scripts/test installs ncurses-term";
    const TerminalProfile profile = profileOf(entry, term, "");
    int keysFound = 0;
    for (const auto& [capability, key] : kKeys) {
      const auto found = entry->strings.find(capability);
      if (found == entry->strings.end()) continue;
      ++keysFound;
      SCOPED_TRACE(capability);
      const std::string applicationMode = withoutPadding(found->second);
      KeyDecoder decoder(profile.keys);
      EXPECT_EQ(decodeAll(decoder, applicationMode), std::vector<Key>{key});
      const bool cursorMode = std::string_view(capability).starts_with("kc") ||
                              std::string_view(capability) == "khome" ||
                              std::string_view(capability) == "kend";
      if (cursorMode && applicationMode.starts_with("\x1bO")) {
        const std::string normalMode = "\x1b[" + applicationMode.substr(2);
        EXPECT_EQ(decodeAll(decoder, normalMode), std::vector<Key>{key});
      }
    }
    EXPECT_GE(keysFound, 15);
  }
}

// st sends other sequences for Delete, Insert and Ctrl+End until its keypad
// is in application mode; CSI P is F1 for every other terminal.
TEST(TerminalProfile, StKeysInBothKeypadModes) {
  const TerminalProfile st = profileOf(entryOf("st-256color"), "st-256color", "");
  const struct {
    const char* name;
    const char* bytes;
    Key key;
  } cases[] = {
      {"normal Delete", "\x1b[P", scanKey(83)},
      {"normal Insert", "\x1b[4h", scanKey(82)},
      {"normal Ctrl+End", "\x1b[J", scanKey(117)},
      {"normal Home", "\x1b[H", scanKey(71)},
      {"normal End", "\x1b[4~", scanKey(79)},
      {"normal Shift+Delete", "\x1b[2K", scanKey(83)},
      {"application Delete", "\x1b[3~", scanKey(83)},
      {"application Insert", "\x1b[2~", scanKey(82)},
      {"application Ctrl+End", "\x1b[1;5F", scanKey(117)},
      {"application Home", "\x1b[1~", scanKey(71)},
      {"application End", "\x1b[4~", scanKey(79)},
      {"Shift+F1", "\x1b[1;2P", scanKey(84)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KeyDecoder decoder(st.keys);
    EXPECT_EQ(decodeAll(decoder, c.bytes), std::vector<Key>{c.key});
  }
  const TerminalProfile xterm = profileOf(entryOf("xterm-256color"), "xterm-256color", "");
  KeyDecoder decoder(xterm.keys);
  EXPECT_EQ(decodeAll(decoder, "\x1b[P"), std::vector<Key>{scanKey(59)});
}

// What each terminal is sent: the keypad switch of its entry, the reset of
// a cursor colour where the entry has Cs and Cr (ended by ST), the Linux
// console's own cursor shapes and no control strings, and the colour tier.
TEST(TerminalProfile, KeypadCursorAndColoursOfEachTerminal) {
  constexpr const char* kReset = "\x1b]112\x1b\\";
  const struct {
    const char* term;
    const char* colourTerm;
    const char* keypadOn;
    const char* cursorColourReset;
    ColourTier colours;
  } cases[] = {
      {"xterm-256color", "", "\x1b[?1h\x1b=", kReset, ColourTier::k256},
      {"xterm-256color", "truecolor", "\x1b[?1h\x1b=", kReset, ColourTier::kDirect},
      {"xterm", "24bit", "\x1b[?1h\x1b=", kReset, ColourTier::kDirect},
      {"xterm", "", "\x1b[?1h\x1b=", kReset, ColourTier::kSixteen},
      {"st-256color", "", "\x1b[?1h\x1b=", "", ColourTier::k256},
      {"st-direct", "", "\x1b[?1h\x1b=", "", ColourTier::kDirect},  // RGB
      {"rxvt-unicode-256color", "", "\x1b=", "", ColourTier::k256},
      {"mlterm", "", "\x1b[?1h\x1b=", "", ColourTier::kSixteen},
      {"alacritty", "", "\x1b[?1h\x1b=", kReset, ColourTier::k256},
      {"tmux-256color", "", "\x1b[?1h\x1b=", kReset, ColourTier::k256},
      {"screen-256color", "", "\x1b[?1h\x1b=", "", ColourTier::k256},
      {"linux", "", "", "", ColourTier::kSixteen},
      {"vt100", "", "\x1b[?1h\x1b=", "", ColourTier::kSixteen},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.term) + " COLORTERM=" + c.colourTerm);
    const TerminalProfile profile = profileOf(entryOf(c.term), c.term, c.colourTerm);
    EXPECT_EQ(profile.keypadOn, c.keypadOn);
    EXPECT_EQ(profile.keypadOff.empty(), profile.keypadOn.empty());
    EXPECT_EQ(profile.cursorColourReset, c.cursorColourReset);
    EXPECT_EQ(profile.colours, c.colours);
    const bool linux = std::string_view(c.term) == "linux";
    const bool rxvt = std::string_view(c.term).starts_with("rxvt-unicode");
    EXPECT_EQ(profile.cursorShapes, linux  ? CursorShapes::kLinuxConsole
                                    : rxvt ? CursorShapes::kBlockOnly
                                           : CursorShapes::kDecscusr);
    EXPECT_EQ(profile.takesStrings, !linux);
  }
  // Without an entry (the Windows console): direct colour, so that the PC
  // colours are exact whatever the console's palette.
  for (const char* colourTerm : {"", "truecolor"}) {
    const TerminalProfile none = profileOf(std::nullopt, "xterm-256color", colourTerm);
    EXPECT_TRUE(none.keypadOn.empty());
    EXPECT_TRUE(none.cursorColourReset.empty());
    EXPECT_TRUE(none.keys.empty());
    EXPECT_EQ(none.colours, ColourTier::kDirect);
  }
  EXPECT_EQ(withoutPadding("\x1b[?5h$<100/>\x1b[?5l"), "\x1b[?5h\x1b[?5l");
}

// The cursor colour is given back by the entry's reset where it has one,
// else in the terminal's own words where it told them, else never touched;
// never on the Linux console.
TEST(TerminalProfile, TheCursorColourGivenBack) {
  TerminalAnswers told;
  told.cursorColour = "rgb:cccc/cccc/cccc";
  const TerminalAnswers silent;
  TerminalProfile withReset;
  withReset.cursorColourReset = "\x1b]112\x1b\\";
  TerminalProfile linux;
  linux.takesStrings = false;
  const struct {
    const char* name;
    const TerminalProfile& profile;
    const TerminalAnswers& answers;
    std::optional<std::string> giveBack;
  } cases[] = {
      {"told, with a reset", withReset, told, "\x1b]112\x1b\\"},
      {"told, no reset", TerminalProfile{}, told, "\x1b]12;rgb:cccc/cccc/cccc\x1b\\"},
      {"silent, with a reset", withReset, silent, "\x1b]112\x1b\\"},
      {"silent, no reset", TerminalProfile{}, silent, std::nullopt},
      {"the Linux console", linux, told, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(cursorColourGiveBack(c.profile, c.answers), c.giveBack);
  }
}

TEST(LocaleName, TheFirstOfLcAllLcCtypeAndLangThatIsSet) {
  const struct {
    const char* lcAll;
    const char* lcCtype;
    const char* lang;
    bool utf8;
  } cases[] = {
      {nullptr, nullptr, "en_US.UTF-8", true},
      {nullptr, nullptr, "de_DE.utf8", true},
      {nullptr, nullptr, "en_GB.Utf-8@euro", true},
      {nullptr, nullptr, "en_US.ISO-8859-1", false},
      {nullptr, nullptr, "C", false},
      {nullptr, nullptr, nullptr, false},
      {"C", nullptr, "en_US.UTF-8", false},
      {"", "en_US.UTF-8", "C", true},
      {nullptr, "POSIX", "en_US.UTF-8", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.lcAll ? c.lcAll : "-") + " " + (c.lcCtype ? c.lcCtype : "-") + " " +
                 (c.lang ? c.lang : "-"));
    EXPECT_EQ(localeNameSaysUtf8(c.lcAll, c.lcCtype, c.lang), c.utf8);
  }
}

}  // namespace
}  // namespace lbc
