// The survey of an old logbook: the scan's own rules, "E" ends the data, "D"
// is passed over, every other code is live, applied to every slot of the
// file, with what lies past the end of the data counted apart.
#include "datafiles/logbook_survey.h"

#include <algorithm>

#include "datafiles/record_blocks.h"
#include "platform/files.h"
#include "platform/folder_checks.h"

namespace lbc {
namespace {

constexpr int kTypeCodeField = 1;
constexpr int kDateField = 2;
constexpr int kAircraftField = 3;

// Codes are kept in first-seen order. The span takes every slot, but firstSlots stops growing at
// kMostCodeSlotsNamed, so with 20 slots of one code the count is 20 and 8 are named.
void countCode(std::vector<TypeCodeCount>& codes, char code, std::int32_t slot) {
  auto found = std::ranges::find(codes, code, &TypeCodeCount::code);
  if (found == codes.end()) found = codes.insert(codes.end(), TypeCodeCount{code, {}, {}});
  found->slots.add(slot);
  if (found->firstSlots.size() < kMostCodeSlotsNamed) found->firstSlots.push_back(slot);
}

// The 26 field widths add up to 190, so going through the fields covers the whole record buffer
// with no gap.
bool allZeroBytes(const LogbookFile& logbook, CallSite site) {
  for (int field = 1; field <= kRecordFieldCount; ++field) {
    const Text text = logbook.getField(field, site);
    if (std::ranges::any_of(text, [](char byte) { return byte != '\0'; })) return false;
  }
  return true;
}

}  // namespace

LogbookSurvey surveyLogbook(LogbookFile& logbook, const LiveRecordJudge& judge, CallSite site) {
  LogbookSurvey survey;
  survey.flightsPerSend = static_cast<std::int64_t>(RecordBlocks::kRecordsPerWriteBlock);
  for (std::int32_t slot = 1; slot <= kLastRecordNumber; ++slot) {
    const std::size_t count = logbook.readRecord(slot, site);
    if (count == 0) break;
    survey.slots = slot;
    survey.length += count;
    // The buffer past these bytes is zero-filled. A 400-byte file gives 190, 190 and 20 bytes, so
    // slots is 3, length 400 and partialBytes 20; slot 4 gives 0 and ends the loop.
    if (count < static_cast<std::size_t>(kRecordLength)) survey.partialBytes = count;

    const Text code = logbook.getField(kTypeCodeField, site);
    // Once an "E" slot is seen, the rest is only tallied: no later slot reaches the judge or moves
    // the flight count.
    if (survey.firstEmptySlot) {
      if (code == "D") {
        survey.deletedAfterEnd.add(slot);
      } else if (code != "E" && !allZeroBytes(logbook, site)) {
        survey.recordsAfterEnd.add(slot);
      }
      continue;
    }
    if (code == "E") {
      survey.firstEmptySlot = slot;
    } else if (code == "D") {
      ++survey.deletedRecords;
    } else {
      // Raised before the judge runs, because the new total is this record's flight number below:
      // with slots F, D, F, slot 3 is flight 2.
      ++survey.liveRecords;
      // A partial last slot read as a flight, its missing bytes as zeros.
      if (count < static_cast<std::size_t>(kRecordLength)) survey.partialSlotRead = true;
      const bool zeros = allZeroBytes(logbook, site);
      if (zeros) survey.zeroSlots.add(slot);
      // An all-zero slot has a zero byte as its code and is already in zeroSlots, so it is not
      // listed again here.
      if (code != "F" && !zeros) countCode(survey.otherCodes, code.front(), slot);
      // The judge reads the record still in the buffer, so it must run before the next readRecord.
      const LiveRecordVerdict verdict = judge(logbook);
      if (verdict.stopError != 0) {
        if (survey.fieldStops.size() < kMostFieldStopsKept) {
          survey.fieldStops.push_back({slot, verdict.stopField, verdict.stopError,
                                       survey.liveRecords, logbook.getField(kDateField, site),
                                       logbook.getField(kAircraftField, site),
                                       logbook.getField(verdict.stopField, site)});
        }
        ++survey.fieldStopCount;
      } else if (verdict.shown) {
        ++survey.shownRecords;
        // Flight numbers are listed only until the first field stop, while shownRecords goes on
        // counting after it.
        if (survey.fieldStopCount == 0) survey.shownFlightsBeforeStop.push_back(survey.liveRecords);
      }
    }
  }
  return survey;
}

NamedLook lookAtName(std::string_view name, CallSite site) {
  NamedLook named;
  named.path = resolveFileName(name, site);
  // Looks at the resolved spelling, not the one passed in.
  named.look = lookAtEntry(named.path, site);
  return named;
}

FolderLook lookAtFolder(std::string_view folder) {
  return {failureToChangeFolder(folder), isFolderHeldByARun(folder), lookAtSpace(folder)};
}

}  // namespace lbc
