// The survey of an old logbook for the read-only check: every slot of the
// file is read through the same record file as the conversion's scan, and
// what the scan would do with it is counted, also past the first "E" slot,
// where the scan stops. Nothing is written; the file is opened for reading.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/entry_look.h"
#include "core/failure.h"
#include "datafiles/logbook_file.h"

namespace lbc {

// What the conversion would make of one live record in the record buffer:
// whether it is shown (and paused after), and the first field whose number
// text would stop the program, with the error number (0: none).
struct LiveRecordVerdict {
  bool shown = false;
  int stopField = 0;
  int stopError = 0;
};
using LiveRecordJudge = std::function<LiveRecordVerdict(const LogbookFile& logbook)>;

// A live record whose field would stop the conversion.
struct FieldStop {
  std::int32_t slot = 0;
  int field = 0;
  int errorNumber = 0;
  std::int64_t flight = 0;  // the flight's number in the new logbook
  Text date;                // field 2, as the form shows it
  Text aircraft;            // field 3
  Text text;                // the field's own bytes, the text that stops it
  friend bool operator==(const FieldStop&, const FieldStop&) = default;
};

// A run of slot numbers, first to last, with how many it holds.
struct SlotSpan {
  std::int64_t count = 0;
  std::int32_t first = 0;
  std::int32_t last = 0;
  void add(std::int32_t slot) {
    if (count++ == 0) first = slot;
    last = slot;
  }
  friend bool operator==(const SlotSpan&, const SlotSpan&) = default;
};

// The live records of one type code other than "F": they become flights.
struct TypeCodeCount {
  char code = 0;
  SlotSpan slots;
  std::vector<std::int32_t> firstSlots;  // the first few, to be named
};

struct LogbookSurvey {
  std::uint64_t length = 0;                    // the file's length in bytes
  std::int64_t slots = 0;                      // slots in the file, a partial last one included
  std::size_t partialBytes = 0;                // bytes of a partial last slot; 0 when none
  std::int64_t liveRecords = 0;                // converted: before the first "E", not "D"
  std::int64_t shownRecords = 0;               // of those, shown on the form, each with its pause
  std::int64_t deletedRecords = 0;             // "D" slots passed over before the first "E"
  SlotSpan zeroSlots;                          // live slots of zero bytes only: they become flights
  std::optional<std::int32_t> firstEmptySlot;  // where the scan ends
  SlotSpan recordsAfterEnd;               // after it: live-looking slots, not "D", "E" or zeros
  SlotSpan deletedAfterEnd;               // after it: "D" slots
  bool partialSlotRead = false;           // the partial last slot is reached by the scan
  std::vector<TypeCodeCount> otherCodes;  // live records' codes other than "F", in first-seen order
  std::vector<FieldStop> fieldStops;      // in slot order; the first stops the conversion
  std::int64_t fieldStopCount = 0;        // all of them, also past the ones kept
  // The flights shown before the first field stop: before each is drawn, the
  // conversion sends the flights gathered for the new logbook to the disk,
  // as it does whenever `flightsPerSend` of them are gathered.
  std::vector<std::int64_t> shownFlightsBeforeStop;
  std::int64_t flightsPerSend = 1;
};

// At most this many field stops are kept in the survey; all are counted.
inline constexpr std::size_t kMostFieldStopsKept = 50;

// Reads every slot of the open logbook and judges each live record before
// the first "E" slot with `judge`.
LogbookSurvey surveyLogbook(LogbookFile& logbook, const LiveRecordJudge& judge,
                            CallSite site = CallSite::current());

// At most this many slots of each other type code are named.
inline constexpr std::size_t kMostCodeSlotsNamed = 8;

// -- the folder, looked at without changing it ------------------------------

// A name of the folder as a conversion meets it: looked up whatever its case
// ("File already exists" when it matches more than one entry), then looked
// at without following it (core/entry_look.h), for the folder's rules.
struct NamedLook {
  std::string path;  // the name as the folder lists it, or as given when missing
  EntryLook look;
};
NamedLook lookAtName(std::string_view name, CallSite site = CallSite::current());

// The folder `folder` ("" the current one) as the rules see it.
struct FolderLook {
  int changeFailure = 0;    // what creating a file would stop with; 0: entries may change
  bool heldByARun = false;  // a conversion runs there now
  SpaceLook space;
};
FolderLook lookAtFolder(std::string_view folder = "");

}  // namespace lbc
