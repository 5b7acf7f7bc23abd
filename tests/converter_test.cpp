// The converter in this process, on the screen model with scripted keys and a
// clock that moves only when slept on: the form as the user sees it.
#include "converter/converter.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>

#include "support/fake_clock.h"
#include "support/logbook_records.h"
#include "support/screen_text.h"
#include "support/scripted_keys.h"
#include "support/temp_folder_test.h"

namespace lbc {
namespace {

using testing::errorOf;
using testing::TempFolderTest;

using namespace std::chrono_literals;

using testing::screenText;

std::uint8_t attributeAt(const Screen& screen, int row, int column) {
  return screen.cell(row, column).attribute;
}

// A record whose item 6 (field 7, the five bytes at offset 42) holds `total`.
std::string record(char code, std::string_view date, std::string_view total) {
  std::string bytes(190, ' ');
  bytes[0] = code;
  bytes.replace(1, date.size(), date);
  bytes.replace(42 + 5 - total.size(), total.size(), total);
  return bytes;
}

class Converter : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    writeBytes("PILOT.BLD", testing::emptyFormImage());
    writeBytes("CUSTOM.LOG", "");
  }
  // Runs the whole converter; the screen model is then as the user left it.
  void run() { runConverter(console); }

  testing::FakeClock clock;
  testing::ScriptedKeys keys;
  TextConsole console{ConsolePorts{nullptr, nullptr, &keys.keyboard(), &clock, &silentSpeaker()}};
};

// Runs that stop at the capacity prompt, when the redirected keys run out.
TEST_F(Converter, LongLabelStartsOnTheRowBelow) {
  const std::string longLabel(70, 'L');
  writeBytes("CUSTOM.LOG", longLabel + ",x,second,x,third,x,fourth,x,fifth,x,sixth,x,end");
  writeBytes("LOGBOOK.DAT", record(' ', "01/01/01", "1"));
  testing::ScriptedKeys prompt(true);
  prompt.type("y\r");
  TextConsole formConsole{
      ConsolePorts{nullptr, nullptr, &prompt.keyboard(), &clock, &silentSpeaker()}};
  EXPECT_EQ(errorOf([&] { runConverter(formConsole); }), kInputPastEndOfFile);
  const Screen& screen = formConsole.screen();
  EXPECT_EQ(screenText(screen, 12, 1, 70), longLabel);
  EXPECT_EQ(attributeAt(screen, 12, 1), attributeOf(0, 2));
  EXPECT_EQ(screenText(screen, 11, 13, 5), "     ");
  EXPECT_EQ(screenText(screen, 13, 13, 6), "second");
  EXPECT_EQ(screenText(screen, 21, 13, 5), "sixth");
}

TEST_F(Converter, RefusedCapacityIsExplainedAndAskedAgain) {
  writeBytes("LOGBOOK.DAT", record(' ', "a", "") + record(' ', "b", "") + record(' ', "c", ""));
  testing::ScriptedKeys answers(true);
  answers.type("y\r").type("-5\r");
  TextConsole form{ConsolePorts{nullptr, nullptr, &answers.keyboard(), &clock, &silentSpeaker()}};
  EXPECT_EQ(errorOf([&] { runConverter(form); }), kInputPastEndOfFile);
  const Screen& screen = form.screen();
  EXPECT_EQ(screenText(screen, 24, 27, 33), "Enter a number from 3 to 11302546");
  EXPECT_EQ(attributeAt(screen, 24, 27), attributeOf(12, 0));
  EXPECT_EQ(screenText(screen, 23, 27, 43), "How many flight records do you want-->10000");
  EXPECT_EQ(attributeAt(screen, 23, 27), attributeOf(7, 0));
  EXPECT_EQ(screen.cursorRow(), 23);  // read again over the default
  EXPECT_EQ(screen.cursorColumn(), 65);
  EXPECT_EQ(readBytes("LOGBOOK.DAT").size(), 3u * 190);
  EXPECT_FALSE(exists("temp.DAT"));
}

TEST_F(Converter, RefusalIsBlankedOnceAnAnswerIsTaken) {
  writeBytes("LOGBOOK.DAT", record(' ', "a", "") + record(' ', "b", "") + record(' ', "c", ""));
  testing::ScriptedKeys answers(true);
  answers.type("y\r").type("1\r").type("0\r").type("5\r");  // ends at the key wait
  TextConsole form{ConsolePorts{nullptr, nullptr, &answers.keyboard(), &clock, &silentSpeaker()}};
  errorOf([&] { runConverter(form); });
  ASSERT_TRUE(exists("temp.DAT")) << "the answer 5 was taken";
  EXPECT_EQ(screenText(form.screen(), 24, 1, 80), std::string(80, ' '));  // the form's row again
}

// The display of the records, seen at the key wait after the completion line.
class RecordDisplay : public Converter {
 protected:
  class AtKeyWait final : public Display {
   public:
    void present(const Screen& screen) override { last = screen; }
    void bell() override {}
    std::optional<Screen> last;
  };
  void runTo(std::string capacity) {
    keys.type("y\r").type(capacity + "\r");
    keys.type({Key::ofScanCode(scan::kF1)});
    run();
  }
  AtKeyWait display;
  TextConsole shown{ConsolePorts{&display, nullptr, &keys.keyboard(), &clock, &silentSpeaker()}};
  void run() { runConverter(shown); }
};

TEST_F(RecordDisplay, SkippedFirstRecordThenShownOnesWithTheirColours) {
  writeBytes("LOGBOOK.DAT", record(' ', "zero", "0.0") + record(' ', "second", "1.25") +
                                record('D', "gone", "9") + record(' ', "third", "2.5") +
                                std::string(1, 'E'));
  runTo("10");
  // The last record drawn is the third: its headers are grey, its count 3.
  ASSERT_TRUE(display.last);
  const Screen& screen = *display.last;
  EXPECT_EQ(screenText(screen, 4, 20, 8), "third   ");
  EXPECT_EQ(attributeAt(screen, 4, 20), attributeOf(7, 0));
  EXPECT_EQ(screenText(screen, 6, 45, 8), "  3 Flts");
  EXPECT_EQ(attributeAt(screen, 6, 45), attributeOf(0, 2));
  EXPECT_EQ(screenText(screen, 6, 68, 7), "    2.5");
  EXPECT_EQ(screenText(screen, 21, 68, 7), "    2.5");
  EXPECT_EQ(screenText(screen, 23, 25, 48), " 3 Flight records converted! ..... press any key");
  // Two records shown, two pauses of at least 0.2 seconds each.
  EXPECT_GE(clock.now() - Clock::TimePoint{}, 400ms);
  EXPECT_LT(clock.now() - Clock::TimePoint{}, 600ms);
}

TEST_F(RecordDisplay, FirstRecordDrawnHasLightRedHeaders) {
  writeBytes("LOGBOOK.DAT", record(' ', "zero", "") + record(' ', "second", "1.25") + "E");
  runTo("10");
  const Screen& screen = *display.last;
  EXPECT_EQ(screenText(screen, 4, 20, 8), "second  ");
  EXPECT_EQ(attributeAt(screen, 4, 20), attributeOf(12, 0));
  EXPECT_EQ(screenText(screen, 6, 45, 8), "  2 Flts");  // the count of the skipped one goes on
  EXPECT_EQ(screenText(screen, 6, 68, 7), "    1.3");   // 1.25 rounds half up
}

// A disk that fails after record k has been shown: the report comes over
// that record, as the user last saw it, and no later record or completion
// line is drawn first; the records before k are in the new logbook. The
// count cell gives k (record 3 is counted but not shown).
TEST_F(Converter, AFailureInTheScanIsReportedOverTheLastRecordShown) {
  const std::string records[] = {record(' ', "first", "1.0"), record(' ', "second", "2.0"),
                                 record(' ', "third", ""), record(' ', "fourth", "4.0"),
                                 record(' ', "fifth", "0")};
  std::string old;
  for (const std::string& r : records) old += r;
  old += "E";
  const auto converted = [](std::string r) { return r.replace(0, 1, "F"); };
  const auto emptySlots = [](std::size_t n) {
    std::string slots;
    for (std::size_t i = 0; i < n; ++i) slots += "E" + std::string(189, '\0');
    return slots;
  };
  struct Case {
    const char* countCell;  // the record after which the disk fails
    const char* date;
    std::size_t convertedBefore;
  };
  for (const Case& c : {Case{"  1 Flts", "first   ", 0}, Case{"  2 Flts", "second  ", 1},
                        Case{"  4 Flts", "fourth  ", 3}}) {
    SCOPED_TRACE(c.countCell);
    writeBytes("LOGBOOK.DAT", old);
    testing::ScriptedKeys answers;
    answers.type("y\r").type("10\r").type({Key::ofScanCode(scan::kF1)});
    // The disk fails from the moment the record is shown (presented for its pause).
    struct FailAfterRecord final : Display {
      const char* countCell = nullptr;
      std::optional<Screen> atFault;
      void present(const Screen& screen) override {
        if (atFault || screenText(screen, 6, 45, 8) != countCell) return;
        atFault = screen;
        failNextSystemCall(SystemCall::kWrite, EIO, 1000);
      }
      void bell() override {}
    } display;
    display.countCell = c.countCell;
    TextConsole form{
        ConsolePorts{&display, nullptr, &answers.keyboard(), &clock, &silentSpeaker()}};
    EXPECT_EQ(errorOf([&] { runConverter(form); }), kDeviceIoError);
    const std::optional<Screen>& atFault = display.atFault;
    clearSystemFaults();
    closeAllFiles();

    ASSERT_TRUE(atFault);
    EXPECT_TRUE(form.screen().cells() == atFault->cells());
    EXPECT_EQ(screenText(form.screen(), 4, 20, 8), c.date);
    EXPECT_EQ(screenText(form.screen(), 23, 25, 10), std::string(10, ' '));
    std::string made;
    for (std::size_t i = 0; i < c.convertedBefore; ++i) made += converted(records[i]);
    // The slots the scan had still to write (the five live records) are as
    // yet unwritten, zero bytes; the empty slots after them are all there.
    const std::string unwritten((5 - c.convertedBefore) * 190, '\0');
    EXPECT_EQ(readBytes("temp.DAT"), made + unwritten + emptySlots(5));
    EXPECT_EQ(readBytes("LOGBOOK.DAT"), old);
  }
}

TEST(RecordPause, LastsAFifthOfASecondAcrossMidnight) {
  using std::chrono::milliseconds;
  for (const milliseconds startOfDay :
       {milliseconds(12h), milliseconds(24h) - 100ms, milliseconds(24h) - 10ms,
        milliseconds(18h + 12min + 16s)}) {
    testing::FakeClock clock;
    clock.startOfDay = startOfDay;
    TextConsole console{ConsolePorts{nullptr, nullptr, nullptr, &clock, &silentSpeaker()}};
    pauseAfterRecord(console);
    const auto waited = clock.now() - Clock::TimePoint{};
    EXPECT_GE(waited, 200ms) << startOfDay.count();
    EXPECT_LT(waited, 230ms) << startOfDay.count();
  }
}

}  // namespace
}  // namespace lbc
