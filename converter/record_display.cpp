// The record display: each converted record shown on the form, its count in
// the count cell, its numbers under their pictures, then a short pause so the
// user can follow the records going by.
#include <compare>

#include "converter/converter.h"
#include "core/number_text.h"

namespace lbc {
namespace {

// The field of the old record that each display item shows.
constexpr std::array<int, kDisplayItemCount> kSourceField{
    2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 7, 26};

constexpr int kHeaderItems = 6;      // items 1-6 are written as text
constexpr int kFirstNumberItem = 6;  // items 6-24 are written as numbers
constexpr int kLastNumberItem = 24;
constexpr int kRemarksItem = 25;
constexpr int kSkipRuleItem = 6;  // a record whose item 6 reads as zero is not shown

const Text& item(const DisplayItems& items, int number) {
  return items[static_cast<std::size_t>(number - 1)];
}

void moveToItem(TextConsole& console, int number) {
  const ScreenPosition& place = kScreenPositionTable[static_cast<std::size_t>(number - 1)];
  console.moveCursor(roundToInt16(place.row), roundToInt16(place.column + 1.0f));
}

// Items 21 and 22 are whole numbers; every other numeric cell has a decimal.
std::string_view pictureOf(int number) {
  return number == 21 || number == 22 ? "#####" : "#####.#";
}

}  // namespace

const std::array<ScreenPosition, kDisplayItemCount> kScreenPositionTable{{
    {4, 19},  {4, 39},  {4, 67},  {6, 19},  {6, 34},  {6, 67},  {11, 24}, {13, 24}, {15, 24},
    {17, 24}, {19, 24}, {21, 24}, {11, 45}, {13, 45}, {15, 45}, {17, 45}, {19, 45}, {21, 45},
    {11, 67}, {13, 67}, {15, 67}, {17, 67}, {19, 67}, {21, 67}, {23, 24},
}};

DisplayItems loadDisplayItems(const LogbookFile& oldLogbook) {
  DisplayItems items;
  for (std::size_t k = 0; k < items.size(); ++k) items[k] = oldLogbook.getField(kSourceField[k]);
  return items;
}

bool isShownRecord(std::string_view item6) {
  // A record whose item 6 reads as zero is converted unseen.
  return compareReals(parseNumber(item6), 0.0) != std::partial_ordering::equivalent;
}

namespace {

// The bytes an item of only zeros, blanks and points is made of: it reads
// as zero (and never fails) without a parse.
constexpr std::array<bool, 256> kZeroAtSight = [] {
  std::array<bool, 256> zero{};
  for (const char c : {'0', ' ', '.'}) zero[static_cast<unsigned char>(c)] = true;
  return zero;
}();

}  // namespace

bool isShownRecordOf(std::string_view record) {
  const std::string_view item6 = fieldOf(record, kSourceField[kSkipRuleItem - 1]);
  bool zero = true;  // item 6 of most records converted unseen, told at sight
  for (const char c : item6) zero &= kZeroAtSight[static_cast<unsigned char>(c)];
  return !zero && isShownRecord(item6);
}

void showRecord(TextConsole& console, const DisplayItems& items, float convertedCount) {
  if (!isShownRecord(item(items, kSkipRuleItem))) return;

  // The header items take the colours in effect.
  for (int number = 1; number <= kHeaderItems; ++number) {
    moveToItem(console, number);
    console.writeLine(item(items, number));
  }

  console.moveCursor(6, 45);
  console.setColours(0, 2);
  console.writeText(formatPicture("###", convertedCount), false);
  console.writeLine(" Flts");

  for (int number = kFirstNumberItem; number <= kLastNumberItem; ++number) {
    moveToItem(console, number);
    console.setColours(7, 0);
    console.writeLine(formatPicture(pictureOf(number), parseNumber(item(items, number))), false);
  }

  console.moveCursor(23, 25);
  console.writeText(item(items, kRemarksItem));

  pauseAfterRecord(console);
}

LiveRecordVerdict judgeLiveRecord(const LogbookFile& oldLogbook) {
  const DisplayItems items = loadDisplayItems(oldLogbook);
  const auto failureAt = [&items](int number) { return readNumber(item(items, number)).failure; };
  const auto stopAt = [](int number, int failure) {
    return LiveRecordVerdict{true, kSourceField[static_cast<std::size_t>(number - 1)], failure};
  };
  // The skip test reads item 6 first, then showRecord reads items 6 to 24.
  const NumberReading skipTest = readNumber(item(items, 6));
  if (skipTest.failure != 0) return stopAt(6, skipTest.failure);
  if (compareReals(skipTest.value, 0.0) == std::partial_ordering::equivalent) return {};
  for (int number = kFirstNumberItem; number <= kLastNumberItem; ++number) {
    if (const int failure = failureAt(number); failure != 0) return stopAt(number, failure);
  }
  return {true, 0, 0};
}

void pauseAfterRecord(TextConsole& console) {
  constexpr float kPauseSeconds = 0.2f;
  constexpr float kSecondsPerDay = 86400.0f;
  const float start = console.secondsSinceMidnight();
  for (;;) {
    const float latest = console.secondsSinceMidnight();
    float elapsed = latest - start;
    if (compareReals(latest, start) == std::partial_ordering::less) {
      elapsed = latest + kSecondsPerDay - start;  // the clock passed midnight
    }
    if (compareReals(elapsed, kPauseSeconds) != std::partial_ordering::less) return;
    console.sleepFor(std::chrono::milliseconds(10));
  }
}

}  // namespace lbc
