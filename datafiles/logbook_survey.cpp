// The survey of an old logbook: the scan's own rules, "E" ends the data, "D"
// is passed over, every other code is live, applied to every slot of the
// file, with what lies past the end of the data counted apart.
#include "datafiles/logbook_survey.h"

#include <algorithm>

#include "platform/files.h"
#include "platform/folder_checks.h"

namespace lbc {
namespace {

constexpr int kTypeCodeField = 1;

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
  for (std::int32_t slot = 1; slot <= kLastRecordNumber; ++slot) {
    const std::size_t count = logbook.readRecord(slot, site);
    if (count == 0) break;
    survey.slots = slot;
    survey.length += count;
    if (count < static_cast<std::size_t>(kRecordLength)) survey.partialBytes = count;

    const Text code = logbook.getField(kTypeCodeField, site);
    if (survey.firstEmptySlot) {
      if (code != "E" && !allZeroBytes(logbook, site)) survey.recordsAfterEnd.add(slot);
      continue;
    }
    if (code == "E") {
      survey.firstEmptySlot = slot;
    } else if (code == "D") {
      ++survey.deletedRecords;
    } else {
      ++survey.liveRecords;
      if (allZeroBytes(logbook, site)) survey.zeroSlots.add(slot);
      const LiveRecordVerdict verdict = judge(logbook);
      if (verdict.stopError != 0) {
        if (survey.fieldStops.size() < kMostFieldStopsKept) {
          survey.fieldStops.push_back({slot, verdict.stopField, verdict.stopError});
        }
        ++survey.fieldStopCount;
      } else if (verdict.shown) {
        ++survey.shownRecords;
      }
    }
  }
  return survey;
}

FolderEntry lookAtFile(std::string_view name, CallSite site) {
  FolderEntry entry;
  entry.path = resolveFileName(name, site);
  entry.exists = fileExists(entry.path, site);
  if (entry.exists) {
    entry.readOnly = isReadOnlyEntry(entry.path);
    entry.length = fileLength(entry.path).value_or(0);
  }
  return entry;
}

FolderSpace lookAtCurrentFolder() {
  return {failureToChangeCurrentFolder(), freeBytesInCurrentFolder()};
}

}  // namespace lbc
