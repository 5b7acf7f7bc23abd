// Fuzz target of readLine driven by a key stream. The first byte chooses
// keyboard or redirected input, the next two where the cursor starts; the
// rest are keys: 0xFE and a byte is the key without a character of that scan
// code, 0xFD and a byte is that character, 0xFF ends a burst of keys typed
// together, and any other byte is its character. The keyboard then gets two
// Enters, which end any line.
// Invariants: the cursor stays on the 80x25 screen (column 81 only as "past
// the end") at every wait and afterwards, the line's item is at most 255
// bytes and the cursor is hidden and in column 1 after it; a redirected input
// that runs out fails with "Input past end of file", Ctrl+C stops with a
// break, and nothing else stops the editor.
#include <cstdint>
#include <string>
#include <vector>

#include "console/screen/text_console.h"
#include "fuzz_support.h"
#include "support/fake_clock.h"
#include "support/scripted_keys.h"

namespace {

using lbc::fuzzing::require;

constexpr std::size_t kLongestLine = 255;
constexpr std::uint8_t kScanCodeNext = 0xFE;
constexpr std::uint8_t kCharacterNext = 0xFD;
constexpr std::uint8_t kBurstEnd = 0xFF;

void requireCursorOnScreen(const lbc::Screen& screen) {
  require(screen.cursorRow() >= 1 && screen.cursorRow() <= lbc::kScreenRows,
          "the cursor row is on the screen");
  require(screen.cursorColumn() >= 1 && screen.cursorColumn() <= lbc::kPastEndColumn,
          "the cursor column is on the screen");
}

class CheckingDisplay final : public lbc::Display {
 public:
  void present(const lbc::Screen& screen) override { requireCursorOnScreen(screen); }
  void bell() override {}
};

void scriptKeys(std::string_view bytes, lbc::testing::ScriptedKeys& keys) {
  std::vector<lbc::Key> burst;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<std::uint8_t>(bytes[i]);
    if (byte == kBurstEnd) {
      if (!burst.empty()) keys.typeTogether(burst);  // a burst of no key is no wait
      burst.clear();
    } else if ((byte == kScanCodeNext || byte == kCharacterNext) && i + 1 < bytes.size()) {
      const auto next = static_cast<std::uint8_t>(bytes[++i]);
      burst.push_back(byte == kScanCodeNext ? lbc::Key::ofScanCode(next)
                                            : lbc::Key::ofCharacter(next));
    } else {
      burst.push_back(lbc::Key::ofCharacter(byte));
    }
  }
  if (!burst.empty()) keys.typeTogether(burst);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const bool redirected = (data[0] & 1) != 0;
  lbc::testing::ScriptedKeys keys(redirected);
  scriptKeys(lbc::fuzzing::bytesOf(data + 3, size - 3), keys);
  if (!redirected) keys.type("\r\r");

  CheckingDisplay display;
  lbc::testing::FakeClock clock;
  lbc::TextConsole console{
      lbc::ConsolePorts{.display = &display, .keyboard = &keys.keyboard(), .clock = &clock}};
  console.screen().placeCursor(1 + data[1] % lbc::kScreenRows, 1 + data[2] % lbc::kPastEndColumn);

  try {
    const lbc::Text item = console.readLine();
    require(item.size() <= kLongestLine, "the item is at most 255 bytes");
    require(console.screen().cursorColumn() == 1, "the line ends in column 1");
  } catch (const lbc::ProgramStop& stop) {
    const bool ranOut = stop.kind() == lbc::ProgramStop::Kind::kFailure &&
                        stop.errorNumber() == lbc::kInputPastEndOfFile && redirected;
    require(ranOut || stop.kind() == lbc::ProgramStop::Kind::kBreak,
            "the editor stops only for a break or at the end of a redirected input");
  }
  requireCursorOnScreen(console.screen());
  require(console.screen().cursorShape() == lbc::CursorShape::kHidden, "the cursor is hidden");
  return 0;
}
