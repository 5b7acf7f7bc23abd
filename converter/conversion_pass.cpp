// The conversion pass: the form, the capacity, the new logbook built under
// the scratch name with its empty slots, the capacity file, the copy of every
// live record as a flight record, and the replacement of the old logbook
// once the user has pressed a key.
//
// The old logbook is neither written nor removed before that key; until then
// only the scratch file and the capacity file change on disk.
#include <algorithm>
#include <array>
#include <cmath>
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "converter/converter.h"
#include "converter/progress_title.h"
#include "core/number_text.h"
#include "datafiles/logbook_folder.h"
#include "datafiles/screen_image.h"
#include "datafiles/text_output_file.h"

namespace lbc {
namespace {

constexpr float kDefaultCapacity = 10000.0f;

bool lessThan(double a, double b) { return compareReals(a, b) == std::partial_ordering::less; }

void writePromptLine(TextConsole& console) {
  console.setColours(7, 0);
  console.moveCursor(23, 27);
  console.writeLine("How many flight records do you want-->10000");
}

void setUpForm(TextConsole& console, const RowLabels& labels) {
  loadScreenImage(console.screen(), kFormImageFileName);

  console.setColours(2, 0);
  console.moveCursor(19, 8);
  console.writeLine("Y");
  console.moveCursor(2, 49);
  console.writeText("Conversion to Version 2.6");

  console.setColours(12, 0);
  console.moveCursor(25, 1);
  console.writeText(repeatChar(80, 32));  // blanks the bottom row; nothing scrolls

  console.moveCursor(11, 13);
  console.setColours(0, 2);
  for (std::size_t label = 0; label < labels.size(); ++label) {
    console.moveCursor(11 + 2 * static_cast<int>(label), 13);
    console.writeLine(labels[label]);
  }

  writePromptLine(console);
}

// What long runs of file work call between records, so that the screen
// stays shown (and a resize is answered) while they last.
std::function<void()> keepScreenShown(TextConsole& console) {
  return [&console] { console.presentIfStale(); };
}

// The live records of the old logbook, up to its first "E" slot or the end
// of the file: the least capacity that keeps all of them, and the slots of
// the new logbook that the scan will write.
std::int32_t countLiveRecords(TextConsole& console, const std::string& logbookName) {
  if (!logbookExists(logbookName)) return 0;
  LogbookFile oldLogbook = openLogbookFileReadOnly(logbookName);
  const std::int32_t live = oldLogbook.countLiveRecords(keepScreenShown(console));
  oldLogbook.close();
  return live;
}

// The form's cells where the refusal of a capacity is written, so that
// they can be shown again once an answer is taken.
constexpr int kRefusalRow = 24;
constexpr int kRefusalColumn = 27;
using RefusalCells = std::array<Cell, kScreenColumns - kRefusalColumn + 1>;

RefusalCells cellsUnderRefusal(const Screen& screen) {
  RefusalCells cells;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    cells[i] = screen.cell(kRefusalRow, kRefusalColumn + static_cast<int>(i));
  }
  return cells;
}

void restoreCellsUnderRefusal(Screen& screen, const RefusalCells& cells) {
  for (std::size_t i = 0; i < cells.size(); ++i) {
    screen.setCell(kRefusalRow, kRefusalColumn + static_cast<int>(i), cells[i]);
  }
}

// Asks until the answer is a capacity that keeps every live record and can
// be built: from the live count (at least 1) up to the last record number.
float askCapacity(TextConsole& console, float liveRecords) {
  const float lowest = std::max(liveRecords, 1.0f);
  std::optional<RefusalCells> form;
  for (;;) {
    console.setColours(12, 0);
    console.moveCursor(23, 65);  // the first digit of the default
    const Text answer = console.readLine();
    const float capacity = answer.empty() ? kDefaultCapacity : narrowToSingle(parseNumber(answer));
    if (!lessThan(capacity, lowest) && !lessThan(kLastRecordNumber, capacity)) {
      if (form) restoreCellsUnderRefusal(console.screen(), *form);
      return capacity;
    }

    if (!form) form = cellsUnderRefusal(console.screen());
    console.moveCursor(kRefusalRow, kRefusalColumn);
    console.writeText("Enter a number from");
    console.writeText(formatFreeNumber(lowest));
    console.writeText("to " + std::to_string(kLastRecordNumber));
    // Redirected, the refusal is a line of its own before the prompt again.
    if (console.redirectedOutput()) console.outputLineEnd();
    writePromptLine(console);
  }
}

}  // namespace

void runConversionPass(TextConsole& console, const RowLabels& labels) {
  setUpForm(console, labels);
  // Before any file is changed: the files the names lead to, and the folder
  // held for this run alone.
  LogbookFolder folder;
  folder.adoptLoneScratchFile();
  folder.watchLogbook();
  const std::int32_t liveRecords = countLiveRecords(console, folder.logbookName());
  const float recordCapacity = askCapacity(console, static_cast<float>(liveRecords));
  ProgressTitle progress(console, static_cast<float>(liveRecords));
  // A capacity is whole slots: 2.5 is slots 1 and 2.
  const auto lastSlot = static_cast<std::int32_t>(std::floor(recordCapacity));

  // Setting up the new logbook: empty slots after the ones the scan writes.
  console.moveCursor(23, 27);
  console.writeLine("Setting up new logbook ..... please wait!  ");
  LogbookFile oldLogbook = folder.openOldLogbook();
  LogbookFile scratch = folder.createScratchFile(oldLogbook);
  scratch.writeEmptySlots(liveRecords + 1, lastSlot, [&](std::int32_t slot) {
    console.presentIfStale();
    progress.settingUp(static_cast<float>(slot), recordCapacity);
  });
  folder.closeScratchForReopening(scratch);  // synced once, when the scan has written it
  console.moveCursor(23, 27);
  console.writeText(repeatChar(45, 32));

  TextOutputFile capacityFile = folder.openCapacityFile();
  capacityFile.writeNumberLine(recordCapacity);
  capacityFile.close();

  // The scan: every live record up to the first "E" slot or the end of the
  // old file goes to the next free slot as a flight record.
  // Each is written whole with the type code "F".
  scratch = folder.reopenScratchFile();
  float convertedCount = 1;
  progress.scanned(0);
  LiveRecordCopy copy;
  copy.isShown = [](std::string_view record) { return isShownRecordOf(record); };
  copy.show = [&](std::int32_t slot) {
    // What is converted reaches the file before the screen changes, so a
    // failure is reported over the record it belongs after. The display
    // items are taken only for a record that is shown.
    scratch.flushWrites();
    showRecord(console, loadDisplayItems(oldLogbook), static_cast<float>(slot));
    progress.recordShown();
  };
  copy.copied = [&](std::int32_t copied) {
    convertedCount = static_cast<float>(copied) + 1;
    progress.scanned(convertedCount - 1);
  };
  copy.nowAndThen = keepScreenShown(console);
  oldLogbook.copyLiveRecords(scratch, 'F', copy);
  // A logbook changed since it was counted leaves no slot unwritten.
  scratch.writeEmptySlots(roundToInt32(convertedCount), liveRecords);

  scratch.flushWrites();
  console.setColours(12, 0);
  console.playTone(600, 2);
  console.moveCursor(23, 25);
  console.writeText(formatFreeNumber(convertedCount - 1));
  console.writeLine("Flight records converted! ..... press any key");
  closeAllFiles();  // the new logbook and the capacity file are on disk now

  while (console.pollKey().empty()) console.waitForInput();

  folder.replaceLogbook(oldLogbook, scratch);

  console.setColours(7, 0);
  console.clearScreen();
  console.writeText("VELM.CFG file created for ");
  console.writeText(formatFreeNumber(recordCapacity));
  console.writeLine(" flight records");
}

}  // namespace lbc
