// The running terminal's profile: one table of the key capabilities and the
// PC key each names, st's keys before its keypad is switched to application
// mode, and the Linux console's ways.
#include "console/terminal/terminal_profile.h"

#include <algorithm>
#include <array>
#include <utility>

namespace lbc {
namespace {

struct KeyCapability {
  std::string_view name;
  Key key;
};

constexpr std::array kKeyCapabilities = std::to_array<KeyCapability>({
    {"kcuu1", Key::ofScanCode(scan::kUp)},      {"kcud1", Key::ofScanCode(scan::kDown)},
    {"kcub1", Key::ofScanCode(scan::kLeft)},    {"kcuf1", Key::ofScanCode(scan::kRight)},
    {"khome", Key::ofScanCode(scan::kHome)},    {"kend", Key::ofScanCode(scan::kEnd)},
    {"kich1", Key::ofScanCode(scan::kInsert)},  {"kdch1", Key::ofScanCode(scan::kDelete)},
    {"kpp", Key::ofScanCode(scan::kPageUp)},    {"knp", Key::ofScanCode(scan::kPageDown)},
    {"kcbt", Key::ofScanCode(scan::kShiftTab)}, {"kf1", Key::ofScanCode(scan::kF1)},
    {"kf2", Key::ofScanCode(scan::kF1 + 1)},    {"kf3", Key::ofScanCode(scan::kF1 + 2)},
    {"kf4", Key::ofScanCode(scan::kF1 + 3)},    {"kf5", Key::ofScanCode(scan::kF1 + 4)},
    {"kf6", Key::ofScanCode(scan::kF1 + 5)},    {"kf7", Key::ofScanCode(scan::kF1 + 6)},
    {"kf8", Key::ofScanCode(scan::kF1 + 7)},    {"kf9", Key::ofScanCode(scan::kF1 + 8)},
    {"kf10", Key::ofScanCode(scan::kF1 + 9)},   {"kf11", Key::ofScanCode(scan::kF11)},
    {"kf12", Key::ofScanCode(scan::kF12)},
});

constexpr std::string_view kKeypadOn = "smkx";
constexpr std::string_view kKeypadOff = "rmkx";
constexpr std::string_view kCursorColourSet = "Cs";
constexpr std::string_view kCursorColourReset = "Cr";

const std::vector<std::string_view>& stringCapabilities() {
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> all = {kKeypadOn, kKeypadOff, kCursorColourSet,
                                         kCursorColourReset};
    for (const KeyCapability& capability : kKeyCapabilities) all.push_back(capability.name);
    return all;
  }();
  return names;
}

// Direct colour: ncurses' RGB, and tmux's older Tc.
constexpr std::array<std::string_view, 2> kDirectColourCapabilities = {"RGB", "Tc"};

// The Linux console: its own cursor shapes, no control strings.
constexpr std::string_view kLinuxConsoleFamily = "linux";
// rxvt-unicode draws an underline cursor in its default foreground (black,
// by default), unseen on the form's dark cells, and neither tells its cursor
// colour nor takes OSC 112, so none can be set and given back: its cursor is
// the block, drawn in reverse video, in both modes.
constexpr std::string_view kBlockCursorFamily = "rxvt-unicode";

// st's keys while its keypad is in normal mode; in application mode it sends
// what its entry and the decoder's table say.
constexpr std::array kStNormalKeypadKeys = std::to_array<std::pair<std::string_view, Key>>({
    {"[P", Key::ofScanCode(scan::kDelete)},
    {"[4h", Key::ofScanCode(scan::kInsert)},
    {"[J", Key::ofScanCode(scan::kCtrlEnd)},
    {"[M", Key::ofScanCode(scan::kCtrlDelete)},
    {"[L", Key::ofScanCode(scan::kCtrlInsert)},
    {"[2K", Key::ofScanCode(scan::kDelete)},  // Shift+Delete
    {"[K", Key::ofScanCode(scan::kEnd)},      // Shift+End
    {"[2J", Key::ofScanCode(scan::kHome)},    // Shift+Home
    {"[4l", Key::ofScanCode(scan::kInsert)},  // Shift+Insert
});

std::string stringOf(const TerminfoEntry& entry, std::string_view name) {
  const auto found = entry.strings.find(name);
  return found == entry.strings.end() ? std::string{} : withoutPadding(found->second);
}

// The key capabilities that the decoder's own table reads otherwise, or not at all.
std::vector<ExtraKeySequence> keysOf(const TerminfoEntry& entry) {
  std::vector<ExtraKeySequence> keys;
  for (const KeyCapability& capability : kKeyCapabilities) {
    const std::string bytes = stringOf(entry, capability.name);
    if (bytes.size() < 2 || bytes.front() != '\x1b') continue;
    KeyDecoder table;
    std::vector<Key> read = table.feed(bytes);
    const std::vector<Key> rest = table.timeout();
    read.insert(read.end(), rest.begin(), rest.end());
    if (read.size() == 1 && read.front() == capability.key) continue;
    keys.push_back({bytes.substr(1), capability.key});
  }
  return keys;
}

// An OSC string of the entry ended by ST instead of BEL, as every string
// sent is: a terminal that takes BEL there takes ST too, while one of them
// (mlterm) drops what follows an OSC ended by BEL.
std::string endedByStringTerminator(std::string bytes) {
  if (bytes.starts_with("\x1b]") && bytes.ends_with('\a')) {
    bytes.pop_back();
    bytes += "\x1b\\";
  }
  return bytes;
}

}  // namespace

bool inTermFamily(std::string_view term, std::string_view family) {
  return term == family ||
         (term.starts_with(family) && term.size() > family.size() && term[family.size()] == '-');
}

std::optional<std::string> cursorColourGiveBack(const TerminalProfile& profile,
                                                const TerminalAnswers& answers) {
  if (!profile.takesStrings) return std::nullopt;
  // The entry's reset first: a terminal whose cursor follows the text's
  // colours tells some colour all the same (alacritty tells black), which
  // would then stay; the reset gives it back its own way.
  if (!profile.cursorColourReset.empty()) return profile.cursorColourReset;
  if (answers.cursorColour) return "\x1b]12;" + *answers.cursorColour + "\x1b\\";
  return std::nullopt;
}

std::span<const std::string_view> profileStringCapabilities() { return stringCapabilities(); }

std::span<const std::string_view> profilePresentCapabilities() { return kDirectColourCapabilities; }

std::string withoutPadding(std::string_view capability) {
  std::string out;
  for (std::size_t i = 0; i < capability.size(); ++i) {
    if (capability.substr(i).starts_with("$<")) {
      const auto end = capability.find('>', i);
      if (end != std::string_view::npos) {
        i = end;
        continue;
      }
    }
    out += capability[i];
  }
  return out;
}

TerminalProfile profileOf(const std::optional<TerminfoEntry>& entry, std::string_view term,
                          std::string_view colourTerm) {
  TerminalProfile profile;
  if (colourTerm == "truecolor" || colourTerm == "24bit") profile.colours = ColourTier::kDirect;
  // Without an entry (the Windows console) TERM names no terminal at hand.
  // Every Windows console that acts on VT sequences takes 24-bit colour,
  // while its 16 colours are its own palette's, not the PC's.
  if (!entry) {
    profile.colours = ColourTier::kDirect;
    return profile;
  }
  profile.keypadOn = stringOf(*entry, kKeypadOn);
  profile.keypadOff = stringOf(*entry, kKeypadOff);
  profile.keys = keysOf(*entry);
  if (inTermFamily(term, kLinuxConsoleFamily)) {
    profile.cursorShapes = CursorShapes::kLinuxConsole;
    profile.takesStrings = false;
  } else if (entry->strings.contains(kCursorColourSet)) {
    profile.cursorColourReset = endedByStringTerminator(stringOf(*entry, kCursorColourReset));
  }
  if (inTermFamily(term, kBlockCursorFamily)) profile.cursorShapes = CursorShapes::kBlockOnly;
  if (profile.colours != ColourTier::kDirect && entry->colours >= 256) {
    profile.colours = ColourTier::k256;
  }
  if (std::any_of(kDirectColourCapabilities.begin(), kDirectColourCapabilities.end(),
                  [&](std::string_view name) { return entry->present.contains(name); })) {
    profile.colours = ColourTier::kDirect;
  }
  if (inTermFamily(term, "st")) {
    for (const auto& [sequence, key] : kStNormalKeypadKeys) {
      profile.keys.push_back({std::string(sequence), key});
    }
  }
  return profile;
}

}  // namespace lbc
