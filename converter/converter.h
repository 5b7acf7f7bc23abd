// The converter: the main sequence, the conversion pass and the record
// display. It works only through the console and the data files.
#pragma once

#include <array>
#include <functional>

#include "console/frame/program_frame.h"
#include "console/screen/text_console.h"
#include "converter/command_line.h"
#include "datafiles/label_file.h"
#include "datafiles/logbook_file.h"
#include "datafiles/logbook_survey.h"

namespace lbc {

// The program's one run: labels, title screen, answer, and the conversion
// pass or the declining path's closing screen.
void runConverter(TextConsole& console);

// Draws the title screen and returns the confirmation answer.
Text showTitleScreen(TextConsole& console);
// The declining path's closing screen: cleared, grey on black.
void showClosingScreen(TextConsole& console);

// The conversion pass, from the form to the closing summary line.
void runConversionPass(TextConsole& console, const RowLabels& labels);

// Puts the screen image `name` on the screen from its offset on; a file
// shorter than its header says stops the program once the bytes read are
// shown ("Bad file mode").
void loadScreenImage(Screen& screen, std::string_view name, CallSite site = CallSite::current());

// -- the record display -----------------------------------------------------

// Where an item goes: it is written at its stored row and one column to the
// right of its stored column. Stored as the converter keeps its numbers.
struct ScreenPosition {
  float row;
  float column;
};
inline constexpr int kDisplayItemCount = 25;
using DisplayItems = std::array<Text, kDisplayItemCount>;

extern const std::array<ScreenPosition, kDisplayItemCount> kScreenPositionTable;

// Items 1-25 from the old logbook's record buffer: fields 2-24, field 7
// again, and field 26.
DisplayItems loadDisplayItems(const LogbookFile& oldLogbook);
// Whether showRecord draws a record of this item 6: unless it reads as zero.
bool isShownRecord(std::string_view item6);
// The same of a whole record's 190 bytes, as they lie in the old logbook.
bool isShownRecordOf(std::string_view record);
// Draws the record with its count and pauses, unless its item 6 reads as zero.
void showRecord(TextConsole& console, const DisplayItems& items, float convertedCount);
// Waits 0.2 seconds of clock time, across midnight too.
void pauseAfterRecord(TextConsole& console);
// What showRecord would do with the record in the old logbook's buffer, read
// with the same numbers in the same order: whether it is shown, and the
// field (and error) of the first number text that would stop the program.
LiveRecordVerdict judgeLiveRecord(const LogbookFile& oldLogbook);

// -- the read-only check ----------------------------------------------------

// The read-only check: reads the three files, changes nothing, and writes a
// plain report to `report`; the exit status, 0 when a conversion would
// succeed and 1 when it would stop.
// `request` names the capacity to judge, as typed at the prompt.
int runCheck(ByteSink& report, const CheckRequest& request);

}  // namespace lbc
