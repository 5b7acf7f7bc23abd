// The key decoder's table of terminal sequences and its byte-by-byte state
// machine.
#include "console/keyboard/key_decoder.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>

#include "console/screen/pc_charset.h"

namespace lbc {
namespace {

constexpr unsigned char kEscapeByte = 0x1B;
constexpr int kEscCharacter = 27;
constexpr int kBackspaceCharacter = 8;
// Longer than every sequence of the table; a longer one is unknown.
constexpr std::size_t kLongestSequence = 16;

// A key as it comes with no modifier, with Shift, with Ctrl and with Alt.
struct KeyForms {
  Key plain;
  Key shift;
  Key ctrl;
  Key alt;
};

constexpr KeyForms scanForms(int plain, int shift, int ctrl, int alt) {
  return {Key::ofScanCode(plain), Key::ofScanCode(shift), Key::ofScanCode(ctrl),
          Key::ofScanCode(alt)};
}
// Shift leaves the grey cursor keys as they are.
constexpr KeyForms cursorKey(int plain, int ctrl, int alt) {
  return scanForms(plain, plain, ctrl, alt);
}
constexpr KeyForms functionKey(int number) {
  if (number <= 10) {
    const int index = number - 1;
    return scanForms(scan::kF1 + index, scan::kShiftF1 + index, scan::kCtrlF1 + index,
                     scan::kAltF1 + index);
  }
  const int index = number - 11;
  return scanForms(scan::kF11 + index, scan::kShiftF11 + index, scan::kCtrlF11 + index,
                   scan::kAltF11 + index);
}
// rxvt's F13 to F20 are Shift+F3 to Shift+F10: they take Shift as given.
constexpr KeyForms shiftedFunctionKey(int number) {
  const KeyForms key = functionKey(number);
  return {key.shift, key.shift, key.ctrl, key.alt};
}
// rxvt's Ctrl+cursor keys, sent as keys of their own.
constexpr KeyForms ctrlCursorKey(const KeyForms& key) {
  return {key.ctrl, key.ctrl, key.ctrl, key.alt};
}
// The application keypad's keys give their characters whatever is held.
constexpr KeyForms keypadCharacter(char character) {
  const Key key = Key::ofCharacter(static_cast<std::uint8_t>(character));
  return {key, key, key, key};
}

namespace forms {
constexpr KeyForms kUp = cursorKey(scan::kUp, scan::kCtrlUp, scan::kAltUp);
constexpr KeyForms kDown = cursorKey(scan::kDown, scan::kCtrlDown, scan::kAltDown);
constexpr KeyForms kLeft = cursorKey(scan::kLeft, scan::kCtrlLeft, scan::kAltLeft);
constexpr KeyForms kRight = cursorKey(scan::kRight, scan::kCtrlRight, scan::kAltRight);
constexpr KeyForms kHome = cursorKey(scan::kHome, scan::kCtrlHome, scan::kAltHome);
constexpr KeyForms kEnd = cursorKey(scan::kEnd, scan::kCtrlEnd, scan::kAltEnd);
constexpr KeyForms kPageUp = cursorKey(scan::kPageUp, scan::kCtrlPageUp, scan::kAltPageUp);
constexpr KeyForms kPageDown = cursorKey(scan::kPageDown, scan::kCtrlPageDown, scan::kAltPageDown);
constexpr KeyForms kInsert = cursorKey(scan::kInsert, scan::kCtrlInsert, scan::kAltInsert);
constexpr KeyForms kDelete = cursorKey(scan::kDelete, scan::kCtrlDelete, scan::kAltDelete);
constexpr KeyForms kCenter = cursorKey(scan::kCenter, scan::kCtrlCenter, scan::kCenter);
constexpr KeyForms kShiftTab = cursorKey(scan::kShiftTab, scan::kShiftTab, scan::kShiftTab);
}  // namespace forms

// A sequence in its canonical form, the bytes after ESC: "[" and the final
// byte for CSI letter sequences (CSI 1;N x has its modifier taken off),
// "[" number "~" for CSI number sequences (CSI n;N ~ likewise), "O" and the
// final byte for SS3 sequences (SS3 N x likewise), "[[" and the final byte
// for the Linux console's F1 to F5. rxvt's CSI n ^, CSI n $ and CSI n @
// are CSI n ~ with Ctrl, Shift and Ctrl+Shift. No key: known, and swallowed.
struct SequenceEntry {
  std::string_view sequence;
  std::optional<KeyForms> key;
};

constexpr std::array kSequences = std::to_array<SequenceEntry>({
    // Cursor keys: CSI (normal mode) and SS3 (application mode).
    {"[A", forms::kUp},
    {"[B", forms::kDown},
    {"[C", forms::kRight},
    {"[D", forms::kLeft},
    {"[H", forms::kHome},
    {"[F", forms::kEnd},
    {"[E", forms::kCenter},
    {"[G", forms::kCenter},  // Linux console
    {"OA", forms::kUp},
    {"OB", forms::kDown},
    {"OC", forms::kRight},
    {"OD", forms::kLeft},
    {"OH", forms::kHome},
    {"OF", forms::kEnd},
    {"OE", forms::kCenter},
    // rxvt: Shift+cursor keys as CSI with a lower-case final, Ctrl+cursor
    // keys as SS3 with one.
    {"[a", forms::kUp},
    {"[b", forms::kDown},
    {"[c", forms::kRight},
    {"[d", forms::kLeft},
    {"Oa", ctrlCursorKey(forms::kUp)},
    {"Ob", ctrlCursorKey(forms::kDown)},
    {"Oc", ctrlCursorKey(forms::kRight)},
    {"Od", ctrlCursorKey(forms::kLeft)},
    // The editing keypad: VT220 style, with rxvt's and the Linux console's
    // Home and End.
    {"[1~", forms::kHome},
    {"[2~", forms::kInsert},
    {"[3~", forms::kDelete},
    {"[4~", forms::kEnd},
    {"[5~", forms::kPageUp},
    {"[6~", forms::kPageDown},
    {"[7~", forms::kHome},
    {"[8~", forms::kEnd},
    {"[Z", forms::kShiftTab},
    // Function keys.
    {"OP", functionKey(1)},
    {"OQ", functionKey(2)},
    {"OR", functionKey(3)},
    {"OS", functionKey(4)},
    {"[P", functionKey(1)},  // CSI 1;N P and so on, the modified forms
    {"[Q", functionKey(2)},
    {"[R", functionKey(3)},
    {"[S", functionKey(4)},
    {"[11~", functionKey(1)},
    {"[12~", functionKey(2)},
    {"[13~", functionKey(3)},
    {"[14~", functionKey(4)},
    {"[15~", functionKey(5)},
    {"[17~", functionKey(6)},
    {"[18~", functionKey(7)},
    {"[19~", functionKey(8)},
    {"[20~", functionKey(9)},
    {"[21~", functionKey(10)},
    {"[23~", functionKey(11)},
    {"[24~", functionKey(12)},
    {"[25~", shiftedFunctionKey(3)},  // rxvt and the Linux console: F13 to F20
    {"[26~", shiftedFunctionKey(4)},
    {"[28~", shiftedFunctionKey(5)},
    {"[29~", shiftedFunctionKey(6)},
    {"[31~", shiftedFunctionKey(7)},
    {"[32~", shiftedFunctionKey(8)},
    {"[33~", shiftedFunctionKey(9)},
    {"[34~", shiftedFunctionKey(10)},
    {"[[A", functionKey(1)},  // Linux console
    {"[[B", functionKey(2)},
    {"[[C", functionKey(3)},
    {"[[D", functionKey(4)},
    {"[[E", functionKey(5)},
    // The numeric keypad in application mode.
    {"OM", keypadCharacter('\r')},
    {"Oj", keypadCharacter('*')},
    {"Ok", keypadCharacter('+')},
    {"Ol", keypadCharacter(',')},
    {"Om", keypadCharacter('-')},
    {"On", keypadCharacter('.')},
    {"Oo", keypadCharacter('/')},
    {"Op", keypadCharacter('0')},
    {"Oq", keypadCharacter('1')},
    {"Or", keypadCharacter('2')},
    {"Os", keypadCharacter('3')},
    {"Ot", keypadCharacter('4')},
    {"Ou", keypadCharacter('5')},
    {"Ov", keypadCharacter('6')},
    {"Ow", keypadCharacter('7')},
    {"Ox", keypadCharacter('8')},
    {"Oy", keypadCharacter('9')},
    {"OX", keypadCharacter('=')},
    // Bracketed paste markers: the pasted text between them is typed keys.
    {"[200~", std::nullopt},
    {"[201~", std::nullopt},
});

// The table in the order of its sequences, for a binary search.
constexpr auto kSequencesInOrder = [] {
  auto inOrder = kSequences;
  std::ranges::sort(inOrder, {}, &SequenceEntry::sequence);
  return inOrder;
}();
static_assert(std::ranges::adjacent_find(kSequencesInOrder, {}, &SequenceEntry::sequence) ==
                  kSequencesInOrder.end(),
              "a sequence is in the table once");

const SequenceEntry* findSequence(std::string_view canonical) {
  const auto* entry =
      std::ranges::lower_bound(kSequencesInOrder, canonical, {}, &SequenceEntry::sequence);
  return entry != kSequencesInOrder.end() && entry->sequence == canonical ? entry : nullptr;
}

// The xterm modifier parameter: 1 plus Shift 1, Alt 2, Ctrl 4, Meta 8.
// Alt (or Meta) wins over Ctrl, and Ctrl over Shift, as on the PC.
Key withModifier(const KeyForms& forms, int modifier) {
  const int held = modifier - 1;
  if (held & (2 | 8)) return forms.alt;
  if (held & 4) return forms.ctrl;
  if (held & 1) return forms.shift;
  return forms.plain;
}

// Alt with a letter or a digit, sent as ESC and the key's character.
std::optional<Key> altKey(unsigned char byte) {
  static constexpr std::array<std::pair<std::string_view, int>, 4> kRows{{
      {"qwertyuiop", scan::kAltQ},
      {"asdfghjkl", scan::kAltA},
      {"zxcvbnm", scan::kAltZ},
      {"1234567890-=", scan::kAlt1},
  }};
  const char lower =
      (byte >= 'A' && byte <= 'Z') ? static_cast<char>(byte + 32) : static_cast<char>(byte);
  for (const auto& [row, firstScan] : kRows) {
    const auto place = row.find(lower);
    if (place != std::string_view::npos) {
      return Key::ofScanCode(firstScan + static_cast<int>(place));
    }
  }
  return std::nullopt;
}

// A decimal parameter; empty gives `absent`. nullopt when not digits.
std::optional<int> parameter(std::string_view text, int absent) {
  if (text.empty()) return absent;
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// rxvt's finals of the editing and function keys, as xterm modifiers.
std::optional<int> rxvtModifierOf(char final) {
  switch (final) {
    case '^':
      return 5;  // Ctrl
    case '$':
      return 2;  // Shift
    case '@':
      return 6;  // Ctrl+Shift
    default:
      return std::nullopt;
  }
}

// rxvt ends CSI n $ with a byte that is otherwise an intermediate byte: after
// nothing but digits it is the final byte.
bool isRxvtDollarFinal(std::string_view sequence, unsigned char byte) {
  return byte == '$' && sequence.size() > 1 &&
         sequence.find_first_not_of("0123456789", 1) == std::string_view::npos;
}

struct Canonical {
  std::string sequence;
  int modifier = 1;
};

// The canonical form and modifier of a complete sequence; nullopt for a
// sequence of a shape no key has.
std::optional<Canonical> canonicalOf(std::string_view sequence) {
  const char introducer = sequence.front();
  const char final = sequence.back();
  const std::string_view body = sequence.substr(1, sequence.size() - 2);
  if (introducer == 'O') {
    const auto modifier = parameter(body, 1);
    if (!modifier) return std::nullopt;
    return Canonical{std::string{'O', final}, *modifier};
  }
  if (sequence.starts_with("[[")) return Canonical{std::string(sequence), 1};
  const auto separator = body.find(';');
  const std::string_view first = body.substr(0, separator);
  const std::string_view rest =
      separator == std::string_view::npos ? std::string_view{} : body.substr(separator + 1);
  const auto number = parameter(first, 0);
  const auto modifier = parameter(rest, 1);
  if (!number || !modifier) return std::nullopt;
  if (const auto rxvt = rxvtModifierOf(final); final == '~' || rxvt) {
    if (first.empty() || (rxvt && !rest.empty())) return std::nullopt;
    return Canonical{"[" + std::to_string(*number) + "~", rxvt ? *rxvt : *modifier};
  }
  if (*number > 1) return std::nullopt;
  return Canonical{std::string{'[', final}, *modifier};
}

}  // namespace

std::vector<Key> KeyDecoder::feed(std::string_view bytes) {
  std::vector<Key> keys;
  keys.reserve(bytes.size());  // never more keys than bytes
  feed(bytes, keys);
  return keys;
}

void KeyDecoder::feed(std::string_view bytes, std::vector<Key>& keys) {
  for (char byte : bytes) {
    const auto code = static_cast<unsigned char>(byte);
    if (!step(code, keys)) ground(code, keys);
  }
}

std::vector<Key> KeyDecoder::timeout() {
  std::vector<Key> keys;
  if (state_ == State::kEscape) keys.push_back(Key::ofCharacter(kEscCharacter));
  // ESC O is SS3 when more follows, and Alt+O when nothing does.
  if (state_ == State::kSs3 && sequence_ == "O") keys.push_back(*altKey('o'));
  reset();
  return keys;
}

void KeyDecoder::reset() {
  state_ = State::kGround;
  sequence_.clear();
  tooLong_ = false;
}

// Keeps a byte of a sequence; a sequence longer than any known one is
// remembered as unknown, to be swallowed whole when it ends.
void KeyDecoder::collect(unsigned char byte) {
  if (sequence_.size() < kLongestSequence) {
    sequence_.push_back(static_cast<char>(byte));
  } else {
    tooLong_ = true;
  }
}

bool KeyDecoder::step(unsigned char byte, std::vector<Key>& keys) {
  switch (state_) {
    case State::kGround:
      ground(byte, keys);
      return true;

    case State::kEscape: {
      if (byte == kEscapeByte) {
        keys.push_back(Key::ofCharacter(kEscCharacter));  // and a new ESC begins
        return true;
      }
      if (byte == '[' || byte == 'O') {
        state_ = byte == '[' ? State::kCsi : State::kSs3;
        sequence_.assign(1, static_cast<char>(byte));
        return true;
      }
      // The Linux console's Shift+Tab is ESC TAB. Alt with a letter or
      // digit; ESC with anything else is swallowed.
      const char character = static_cast<char>(byte);
      if (const ExtraKeySequence* extra = findExtra(std::string_view(&character, 1))) {
        keys.push_back(extra->key);
      } else if (byte == '\t') {
        keys.push_back(Key::ofScanCode(scan::kShiftTab));
      } else if (auto alt = altKey(byte)) {
        keys.push_back(*alt);
      }
      reset();
      return true;
    }

    case State::kCsi:
      if (sequence_ == "[" && byte == '[') {
        state_ = State::kLinuxFunction;
        sequence_.push_back('[');
        return true;
      }
      if (isRxvtDollarFinal(sequence_, byte)) {
        sequence_.push_back(static_cast<char>(byte));
        finishSequence(keys);
        return true;
      }
      if (byte >= 0x20 && byte <= 0x3F) {  // parameter and intermediate bytes
        collect(byte);
        return true;
      }
      if (byte >= 0x40 && byte <= 0x7E) {
        sequence_.push_back(static_cast<char>(byte));
        finishSequence(keys);
        return true;
      }
      reset();
      return false;

    case State::kLinuxFunction:
    case State::kSs3:
      if (state_ == State::kSs3 && byte >= '0' && byte <= '9') {
        collect(byte);
        return true;
      }
      if (byte >= 0x20 && byte <= 0x7E) {
        sequence_.push_back(static_cast<char>(byte));
        finishSequence(keys);
        return true;
      }
      reset();
      return false;

    case State::kUtf8:
      if ((byte & 0xC0) != 0x80) {
        reset();
        return false;
      }
      codePoint_ = (codePoint_ << 6) | (byte & 0x3F);
      if (--continuationBytes_ > 0) return true;
      reset();
      if (codePoint_ >= smallestCodePoint_ && codePoint_ <= 0x10FFFF &&
          !(codePoint_ >= 0xD800 && codePoint_ <= 0xDFFF)) {
        // Only the upper half of the PC set: the glyphs of the control codes
        // (such as U+266A for 13) would be taken for editing keys.
        const auto pcByte = pcByteForCodePoint(codePoint_);
        if (pcByte && *pcByte >= 128) keys.push_back(Key::ofCharacter(*pcByte));
      }
      return true;
  }
  return true;
}

void KeyDecoder::ground(unsigned char byte, std::vector<Key>& keys) {
  if (byte == kEscapeByte) {
    state_ = State::kEscape;
    return;
  }
  if (byte == 0) {
    keys.push_back(Key::ofScanCode(scan::kCtrl2));
    return;
  }
  if (byte == 0x7F || byte == 0x08) {
    keys.push_back(Key::ofCharacter(kBackspaceCharacter));
    return;
  }
  if (byte < 0x80) {
    keys.push_back(Key::ofCharacter(byte));
    return;
  }
  // A UTF-8 lead byte; a stray continuation byte or an invalid byte is swallowed.
  if (byte >= 0xC2 && byte <= 0xDF) {
    continuationBytes_ = 1;
    codePoint_ = byte & 0x1F;
    smallestCodePoint_ = 0x80;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    continuationBytes_ = 2;
    codePoint_ = byte & 0x0F;
    smallestCodePoint_ = 0x800;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    continuationBytes_ = 3;
    codePoint_ = byte & 0x07;
    smallestCodePoint_ = 0x10000;
  } else {
    return;
  }
  state_ = State::kUtf8;
}

const ExtraKeySequence* KeyDecoder::findExtra(std::string_view sequence) const {
  for (const ExtraKeySequence& extra : extraSequences_) {
    if (extra.sequence == sequence) return &extra;
  }
  return nullptr;
}

void KeyDecoder::finishSequence(std::vector<Key>& keys) {
  if (!tooLong_) {
    if (const ExtraKeySequence* extra = findExtra(sequence_)) {
      keys.push_back(extra->key);
    } else if (const auto canonical = canonicalOf(sequence_);
               canonical && canonical->modifier >= 1 && canonical->modifier <= 16) {
      const SequenceEntry* entry = findSequence(canonical->sequence);
      if (entry && entry->key) keys.push_back(withModifier(*entry->key, canonical->modifier));
    }
  }
  reset();
}

}  // namespace lbc
