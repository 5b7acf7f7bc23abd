// The line editor of readLine: one line of up to 255 bytes edited at the
// cursor with the PC's editing keys, then read as one item, and the key poll
// of pollKey.
#include "console/keyboard/line_editor.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace lbc {
namespace {

constexpr std::size_t kLongestLine = 255;
constexpr std::size_t kLargestGroup = 16;  // characters waiting, entered as one
constexpr std::uint8_t kBlank = 0x20;

// What a key does in the editor.
enum class Action {
  kEndLine,
  kBackspace,
  kDelete,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kWordLeft,
  kWordRight,
  kDeleteToEnd,
  kErase,
  kSwitchMode,
  kTab,
  kBreak,
  kIgnoreToOverwrite,  // Ctrl+J
  kIgnore,
  kRefuse,
  kEnterCharacter,
};

bool inRange(int value, int first, int last) { return value >= first && value <= last; }

Action actionOf(Key key) {
  if (key.hasCharacter()) {
    switch (key.character) {
      case 13:
        return Action::kEndLine;
      case 8:
        return Action::kBackspace;
      case 29:
        return Action::kLeft;
      case 28:
        return Action::kRight;
      case 11:
        return Action::kHome;
      case 14:
        return Action::kEnd;
      case 2:
        return Action::kWordLeft;
      case 6:
        return Action::kWordRight;
      case 5:
        return Action::kDeleteToEnd;
      case 27:
      case 21:
        return Action::kErase;
      case 18:
        return Action::kSwitchMode;
      case 9:
        return Action::kTab;
      case 3:
        return Action::kBreak;
      case 10:
        return Action::kIgnoreToOverwrite;
      case 20:
        return Action::kIgnore;  // Ctrl+T: there is no key label row
      case 0:                    // Ctrl+2 from a redirected input
      case 7:
      case 12:
      case 30:
      case 31:
        return Action::kRefuse;
      default:
        return Action::kEnterCharacter;
    }
  }
  switch (key.scanCode) {
    case scan::kCtrlBreak:
      return Action::kBreak;
    case scan::kLeft:
      return Action::kLeft;
    case scan::kRight:
      return Action::kRight;
    case scan::kHome:
      return Action::kHome;
    case scan::kEnd:
      return Action::kEnd;
    case scan::kCtrlLeft:
      return Action::kWordLeft;
    case scan::kCtrlRight:
      return Action::kWordRight;
    case scan::kCtrlEnd:
      return Action::kDeleteToEnd;
    case scan::kInsert:
      return Action::kSwitchMode;
    case scan::kDelete:
      return Action::kDelete;
    case scan::kUp:
    case scan::kDown:
    case scan::kPageUp:
    case scan::kPageDown:
    case scan::kCtrlHome:
    case scan::kCtrlPageUp:
    case scan::kCtrlPageDown:
    case scan::kCtrlPrintScreen:
    case scan::kShiftTab:
    case scan::kCtrl2:
      return Action::kRefuse;
    default:
      break;
  }
  const int code = key.scanCode;
  const bool modifiedFunctionKey = inRange(code, scan::kShiftF1, scan::kAltF1 + 9) ||
                                   inRange(code, scan::kShiftF11, scan::kAltF12);
  const bool altLetter = inRange(code, scan::kAltQ, scan::kAltQ + 9) ||
                         inRange(code, scan::kAltA, scan::kAltA + 8) ||
                         inRange(code, scan::kAltZ, scan::kAltZ + 6);
  const bool altDigit = inRange(code, scan::kAlt1, scan::kAlt1 + 9);
  if (modifiedFunctionKey || altLetter || altDigit) return Action::kRefuse;
  return Action::kIgnore;  // F1 to F12 alone and every other key without a character
}

bool isWordCharacter(char byte) {
  return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
         (byte >= 'a' && byte <= 'z');
}

// The line's one item; nullopt when more than blanks follows it.
std::optional<Text> itemOf(std::string_view line) {
  const auto first = line.find_first_not_of(' ');
  if (first == std::string_view::npos) return Text{};
  if (line[first] == '"') {
    const auto close = line.find('"', first + 1);
    if (close == std::string_view::npos) return Text(line.substr(first + 1));
    if (line.find_first_not_of(' ', close + 1) != std::string_view::npos) return std::nullopt;
    return Text(line.substr(first + 1, close - first - 1));
  }
  if (line.find(',', first) != std::string_view::npos) return std::nullopt;
  Text item(line.substr(first));
  item.erase(item.find_last_not_of(' ') + 1);
  return item;
}

// The cursor is hidden again however readLine ends.
class HideCursorOnExit {
 public:
  explicit HideCursorOnExit(Screen& screen) : screen_(screen) {}
  HideCursorOnExit(const HideCursorOnExit&) = delete;
  HideCursorOnExit& operator=(const HideCursorOnExit&) = delete;
  ~HideCursorOnExit() { screen_.setCursorShape(CursorShape::kHidden); }

 private:
  Screen& screen_;
};

class LineEditor {
 public:
  LineEditor(TextConsole& console, KeySource* keys, CallSite site)
      : console_(console), keys_(keys), screen_(console.screen()), site_(site) {}

  Text readLine() {
    const HideCursorOnExit hideCursor(screen_);
    for (;;) {
      const Text line = editLine();
      if (auto item = itemOf(line)) return *item;
      console_.outputLineEnd();
      console_.writeLine("Redo from start");
    }
  }

 private:
  // Edits one line until Enter and makes the line end after it.
  Text editLine() {
    start();
    for (;;) {
      const Key key = nextKey();
      const Action action = actionOf(key);
      if (action == Action::kEndLine) break;
      handle(action, key);
      showCursor();
    }
    insertMode_ = false;
    screen_.lineEnd();
    if (ByteSink* output = console_.redirectedOutput()) output->write("\r\n");
    return line_;
  }

  void start() {
    if (screen_.cursorColumn() == kPastEndColumn) {
      screen_.lineEnd();
      screen_.setCell(screen_.cursorRow(), 1, blankCell());
    }
    startColumn_ = screen_.cursorColumn();
    rows_.assign(1, screen_.cursorRow());
    line_.clear();
    place_ = 0;
    insertMode_ = false;
  }

  void handle(Action action, Key key) {
    switch (action) {
      case Action::kEnterCharacter:
        enterWaitingGroup(key);
        break;
      case Action::kBackspace:
        if (place_ > 0) {
          --place_;
          deleteAt(place_);
        } else if (!line_.empty()) {
          deleteAt(0);
        }
        break;
      case Action::kDelete:
        if (place_ < line_.size()) deleteAt(place_);
        break;
      case Action::kLeft:
        insertMode_ = false;
        if (place_ > 0) --place_;
        break;
      case Action::kRight:
        // Back to overwrite even when the blank at the end is refused.
        if (place_ < line_.size()) {
          ++place_;
        } else {
          enter(" ");
        }
        insertMode_ = false;
        break;
      case Action::kHome:
        insertMode_ = false;
        place_ = 0;
        break;
      case Action::kEnd:
        insertMode_ = false;
        place_ = line_.size();
        break;
      case Action::kWordLeft:
        insertMode_ = false;
        while (place_ > 0 && !isWordCharacter(line_[place_ - 1])) --place_;
        while (place_ > 0 && isWordCharacter(line_[place_ - 1])) --place_;
        break;
      case Action::kWordRight:
        insertMode_ = false;
        while (place_ < line_.size() && isWordCharacter(line_[place_])) ++place_;
        while (place_ < line_.size() && !isWordCharacter(line_[place_])) ++place_;
        break;
      case Action::kDeleteToEnd:
        insertMode_ = false;
        truncateAt(place_);
        break;
      case Action::kErase:
        insertMode_ = false;
        truncateAt(0);
        place_ = 0;
        break;
      case Action::kSwitchMode:
        insertMode_ = !insertMode_;
        break;
      case Action::kTab:
        enter(Text(8 - place_ % 8, ' '));
        break;
      case Action::kBreak:
        place_ = line_.size();
        insertMode_ = false;
        showCursor();
        stopOnBreak(site_);
      case Action::kIgnoreToOverwrite:
        insertMode_ = false;
        break;
      case Action::kRefuse:
        console_.bell();
        break;
      case Action::kIgnore:
      case Action::kEndLine:
        break;
    }
  }

  // The next key: one held back from a group, or one waited for with the
  // cursor showing.
  Key nextKey() {
    if (heldKey_) {
      const Key key = *heldKey_;
      heldKey_.reset();
      return key;
    }
    screen_.setCursorShape(insertMode_ ? CursorShape::kBlock : CursorShape::kUnderline);
    console_.present();
    const std::optional<Key> key = keys_ ? keys_->nextKey(std::nullopt) : std::nullopt;
    // Without a time limit only the end of the input comes back empty.
    if (!key) raiseFatalError(kInputPastEndOfFile, site_);
    return *key;
  }

  // A typed character and the characters already waiting behind it, up to
  // 16 in all, go in together or not at all.
  void enterWaitingGroup(Key first) {
    Text group(1, static_cast<char>(first.character));
    while (keys_ && group.size() < kLargestGroup) {
      const std::optional<Key> key = keys_->nextKey(std::chrono::milliseconds(0));
      if (!key) break;
      if (actionOf(*key) != Action::kEnterCharacter) {
        heldKey_ = key;
        break;
      }
      group.push_back(static_cast<char>(key->character));
    }
    enter(group);
  }

  // Enters `bytes` at the edit place in the current mode; refused with the
  // bell, all of it, when the line would grow past 255 bytes.
  bool enter(std::string_view bytes) {
    const std::size_t length =
        insertMode_ ? line_.size() + bytes.size() : std::max(line_.size(), place_ + bytes.size());
    if (length > kLongestLine) {
      console_.bell();
      return false;
    }
    // The cells are drawn in the order of the line, so the rows the line
    // reaches are made (and the window scrolled) in the order the bytes
    // would make them one at a time.
    if (insertMode_) {
      line_.insert(place_, bytes);
      drawFrom(place_, line_.size());
    } else {
      line_.replace(place_, std::min(bytes.size(), line_.size() - place_), bytes);
      for (std::size_t place = place_; place < place_ + bytes.size(); ++place) draw(place);
    }
    place_ += bytes.size();
    showCursor();  // a character into column 80 takes the cursor on at once
    return true;
  }

  void deleteAt(std::size_t place) {
    const std::size_t shown = line_.size();
    line_.erase(place, 1);
    drawFrom(place, shown);
  }

  void truncateAt(std::size_t place) {
    const std::size_t shown = line_.size();
    line_.resize(place);
    drawFrom(place, shown);
  }

  // Draws the line from `place` on, blanking the cells up to `shown` that
  // the line no longer reaches.
  void drawFrom(std::size_t place, std::size_t shown) {
    for (std::size_t i = place; i < std::max(shown, line_.size()); ++i) draw(i);
  }

  void draw(std::size_t place) {
    const auto [row, column] = cellOf(place);
    if (row < 1) return;  // scrolled off the top
    const auto code = place < line_.size() ? static_cast<std::uint8_t>(line_[place]) : kBlank;
    screen_.setCell(row, column, Cell{code, screen_.attribute()});
  }

  void showCursor() {
    const auto [row, column] = cellOf(place_);
    screen_.placeCursor(row, column);
  }

  Cell blankCell() const { return Cell{kBlank, screen_.attribute()}; }

  // The screen cell of a place in the line. The line runs on from its start
  // column over whole rows; a row it has not reached yet is made by a line
  // end from its last row, scrolling the window when that is row 24 or 25,
  // and gets a blank in column 1.
  std::pair<int, int> cellOf(std::size_t place) {
    const std::size_t offset = static_cast<std::size_t>(startColumn_ - 1) + place;
    const std::size_t rowIndex = offset / kScreenColumns;
    while (rows_.size() <= rowIndex) {
      const int last = rows_.back();
      if (last < kWindowRows) {
        rows_.push_back(last + 1);
      } else {
        screen_.scrollWindowUp();
        for (int& row : rows_) {
          if (row <= kWindowRows) --row;
        }
        rows_.push_back(kWindowRows);
      }
      screen_.setCell(rows_.back(), 1, blankCell());
    }
    return {rows_[rowIndex], static_cast<int>(offset % kScreenColumns) + 1};
  }

  TextConsole& console_;
  KeySource* keys_;
  Screen& screen_;
  CallSite site_;
  Text line_;
  std::size_t place_ = 0;  // the edit place, 0 to the line's length
  bool insertMode_ = false;
  int startColumn_ = 1;
  std::vector<int> rows_;  // the screen row of each row of the line
  std::optional<Key> heldKey_;
};

}  // namespace

Text LineEditingKeyboard::readLine(TextConsole& console, CallSite site) {
  return LineEditor(console, keys_, site).readLine();
}

Text LineEditingKeyboard::pollKey(TextConsole& console, CallSite site) {
  if (!keys_) endProgram(site);
  console.present();  // the screen shows while the caller waits for a key
  std::optional<Key> key = keys_->nextKey(std::chrono::milliseconds(0));
  // Ctrl+Break is taken and passed over.
  while (key == Key::ofScanCode(scan::kCtrlBreak))
    key = keys_->nextKey(std::chrono::milliseconds(0));
  if (!key) {
    if (keys_->inputEnded()) endProgram(site);
    return {};
  }
  if (key->hasCharacter()) return Text(1, static_cast<char>(key->character));
  return Text{'\0', static_cast<char>(key->scanCode)};
}

void LineEditingKeyboard::waitForInput() {
  if (keys_) keys_->waitForInput(std::nullopt);
}

}  // namespace lbc
