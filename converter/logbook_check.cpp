// The read-only check: what a conversion of the current folder would do,
// told before anything is changed. It reads the three files with the
// conversion's own readers (the labels, the form image, the logbook's
// records and their number texts) and looks at the folder; it opens nothing
// for writing, creates, renames and removes nothing, and never touches the
// terminal. Each failure a conversion would stop with is found by running
// the same read through the frame's trial, so the report names the message
// the conversion would give.
#include <cmath>
#include <optional>
#include <string>

#include "console/numbers/number_text.h"
#include "console/screen/pc_charset.h"
#include "converter/converter.h"
#include "datafiles/screen_image.h"
#include "datafiles/text_output_file.h"

namespace lbc {
namespace {

// The run looks up these two names and the capacity file's before it reads a record; both texts
// also go into the report as file names.
constexpr std::string_view kLogbookName = "LOGBOOK.DAT";
constexpr std::string_view kScratchName = "TEMP.DAT";
// The report spells this number out as 10000 in two messages of checkCapacityAndSpace, so a change
// here needs the same change there.
constexpr std::int64_t kDefaultCapacity = 10000;
// Must agree with the wait in pauseAfterRecord, since checkTime multiplies it by the number of
// shown records.
constexpr double kSecondsPerShownRecord = 0.2;
// Indexed by the label's position in checkLabels, so it needs one entry for each label of
// RowLabels, in the same order.
constexpr std::array<int, 6> kLabelRows{11, 13, 15, 17, 19, 21};

// Only the two 64-bit types have an overload; a plain int would convert equally well to either and
// the call would be ambiguous, so narrower values must be widened first.
std::string number(std::uint64_t value) { return std::to_string(value); }
std::string number(std::int64_t value) { return std::to_string(value); }

std::string slotsOf(const SlotSpan& span) {
  if (span.count == 1) return "slot " + std::to_string(span.first);
  return "slots " + std::to_string(span.first) + " to " + std::to_string(span.last);
}

std::string plural(std::int64_t count, std::string_view one, std::string_view many) {
  return number(count) + " " + std::string(count == 1 ? one : many);
}

// A label as the form shows it: each byte as its glyph, in quotes.
std::string quotedLabel(const Text& label) {
  std::string shown = "\"";
  // The cast keeps bytes above 127 positive where char is signed; byte 0xE9 must reach the glyph
  // lookup as 233, not as a negative number.
  for (const char byte : label) appendPcGlyph(shown, static_cast<std::uint8_t>(byte));
  return shown + "\"";
}

// Rounds up at both steps, so the estimate never falls below the seconds given: 12.2 gives "13 s",
// 60.2 becomes 61 and then "about 2 min", and 3601 becomes 61 minutes, "about 1 h 1 min".
std::string duration(double seconds) {
  const auto whole = static_cast<std::int64_t>(std::ceil(seconds));
  if (whole < 60) return number(whole) + " s";
  const std::int64_t minutes = (whole + 59) / 60;
  if (minutes < 60) return "about " + number(minutes) + " min";
  return "about " + number(minutes / 60) + " h " + number(minutes % 60) + " min";
}

// One run of the check. Each step prints its own section and records a stop through stopsWith; a
// stop does not end the report, so later sections still appear where their input is known. The
// steps share what earlier ones found: the folder entries from checkNames and the survey from
// checkLogbook, guarded by namesKnown_ and surveyed_.
class Check {
 public:
  Check(ByteSink& report, const StepTrial& trial) : report_(report), trial_(trial) {}

  int run() {
    line("logbook-convert --check: what a conversion in this folder would do.");
    line("Nothing is changed: no file is created, written, renamed or removed.");
    // The order matters twice over. checkNames fills the entries that the later steps read, and
    // checkLogbook fills the survey that the capacity, field and time sections need. It also
    // decides which failure is kept as the result, so a step moved up or down can change the final
    // line.
    checkLabels();
    checkForm();
    checkNames();
    checkLogbook();
    checkFolder();
    checkCapacityAndSpace();
    checkCapacityFile();
    checkFields();
    checkReplacement();
    checkTime();
    section("Result");
    // Only a stop changes the exit status; a report with warnings alone still ends in 0.
    if (stop_) {
      line("A conversion would stop: " + *stop_);
      return 1;
    }
    line("A conversion would succeed.");
    return 0;
  }

 private:
  void line(std::string_view text) {
    report_.write(text);
    report_.write("\n");
  }
  void item(std::string_view text) { line("  " + std::string(text)); }
  void warning(std::string_view text) { line("  WARNING: " + std::string(text)); }
  void section(std::string_view title) {
    line("");
    line(title);
  }
  // The first failure in the order of the run is the one a conversion meets.
  void stopsWith(const std::string& reason) {
    // Later reasons are printed in their sections but do not replace the first, which the Result
    // section repeats.
    if (!stop_) stop_ = reason;
    line("  STOP: " + reason);
  }
  std::string message(int errorNumber) const {
    return "\"" + std::string(trial_.messageOf(errorNumber)) + "\"";
  }
  // Runs a read; a failure leaves no file of it open.
  int attempt(const std::function<void()>& step) {
    const int failure = trial_.failureOf(step);
    // Closing runs as a trial of its own, so an error from it cannot escape or hide the failure of
    // the step, which is the number returned.
    if (failure != 0) trial_.failureOf([] { closeAllFiles(); });
    return failure;
  }

  void checkLabels() {
    section("CUSTOM.LOG, the row labels");
    RowLabels labels;
    if (const int failure = attempt([&] { labels = readRowLabels(); }); failure != 0) {
      stopsWith(std::string(kLabelFileName) + ": " + message(failure) +
                ", before the title screen");
      return;
    }
    for (std::size_t k = 0; k < labels.size(); ++k) {
      item("row " + std::to_string(kLabelRows[k]) + ": " + quotedLabel(labels[k]));
    }
  }

  void checkForm() {
    section("PILOT.BLD, the logbook form");
    // The image is loaded into a screen held in memory and dropped on return, which proves the
    // file readable without drawing anything.
    Screen scratch;
    if (const int failure = attempt([&] { loadScreenImage(scratch, kFormImageFileName); });
        failure != 0) {
      stopsWith(std::string(kFormImageFileName) + ": " + message(failure) +
                ", before any logbook file is opened");
      return;
    }
    item("read: the form is shown as the file holds it");
  }

  // Every name of the run must lead to one file.
  void checkNames() {
    // The three lookups share one attempt: the first that fails skips the rest, and checkLogbook
    // then reads nothing because namesKnown_ stays false.
    const int failure = attempt([&] {
      logbook_ = lookAtFile(kLogbookName);
      scratch_ = lookAtFile(kScratchName);
      capacityFile_ = lookAtFile(kCapacityFileName);
    });
    namesKnown_ = failure == 0;
    if (!namesKnown_) {
      section("Names");
      stopsWith(failure == kFileAlreadyExists
                    ? message(failure) +
                          ": two files of the folder differ only in the case of their names"
                    : "the folder's names cannot be looked up: " + message(failure));
    }
  }

  void checkLogbook() {
    section("LOGBOOK.DAT, the logbook");
    if (!namesKnown_) {
      item("not read: which file each name means is not known");
      return;
    }
    std::string_view name = kLogbookName;
    // TEMP.DAT stands in for the logbook only when LOGBOOK.DAT is absent; if both exist,
    // LOGBOOK.DAT is the one surveyed.
    if (!logbook_.exists && scratch_.exists) {
      item("LOGBOOK.DAT is missing; TEMP.DAT, the complete new logbook of a run that was cut");
      item("off, would be taken up as the logbook first. What follows is TEMP.DAT.");
      name = kScratchName;
    } else if (!logbook_.exists) {
      warning("LOGBOOK.DAT is missing: a conversion would make a new, empty logbook");
      warning("(0 flight records). Run the check in the folder that holds your logbook.");
      // A missing logbook counts as surveyed, with survey_ left as it was constructed, so the
      // capacity and time sections still report on an empty logbook.
      surveyed_ = true;
      return;
    }
    const int failure = attempt([&] {
      // judgeLiveRecord reads the number texts in showRecord's order, so the survey finds the
      // field at which the scan would stop. The close is inside the attempt too, so its failure is
      // reported like a failed read. On any failure surveyed_ stays false and the sections built
      // on the survey are left out.
      LogbookFile logbook = openLogbookFileReadOnly(name);
      survey_ = surveyLogbook(logbook, judgeLiveRecord);
      logbook.close();
    });
    if (failure != 0) {
      stopsWith(std::string(name) + " cannot be read: " + message(failure));
      return;
    }
    surveyed_ = true;
    reportSurvey();
  }

  void reportSurvey() {
    const LogbookSurvey& s = survey_;
    item(number(s.length) + " bytes, " + plural(s.slots, "slot", "slots") + " of 190 bytes");
    item(plural(s.liveRecords, "flight record", "flight records") +
         " would be converted, renumbered from 1");
    item(plural(s.deletedRecords, "deleted record (\"D\")", "deleted records (\"D\")") +
         " would be passed over");
    if (s.firstEmptySlot) {
      item("the data ends at slot " + std::to_string(*s.firstEmptySlot) +
           ", the first empty slot (\"E\")");
      // The two warnings form one sentence, so both choose singular or plural by the same count.
      // One such slot, 8, after an end at slot 5 reads "1 slot after slot 5 looks like a record
      // (slot 8):" and then "it will NOT be converted".
      if (s.recordsAfterEnd.count > 0) {
        warning(plural(s.recordsAfterEnd.count, "slot", "slots") + " after slot " +
                std::to_string(*s.firstEmptySlot) +
                (s.recordsAfterEnd.count == 1 ? " looks like a record (" : " look like records (") +
                slotsOf(s.recordsAfterEnd) + "):");
        warning(std::string(s.recordsAfterEnd.count == 1 ? "it" : "they") +
                " will NOT be converted, and the conversion removes the old logbook.");
      }
    } else {
      item("no empty slot (\"E\"): the data runs to the end of the file");
    }
    if (s.zeroSlots.count > 0) {
      warning(plural(s.zeroSlots.count, "slot holds", "slots hold") + " zero bytes only (" +
              slotsOf(s.zeroSlots) + "): each would become a flight record");
    }
    // The message takes s.slots to include the incomplete last slot: 400 bytes are two slots of
    // 190 and 20 bytes over, which would be read as slot 3.
    if (s.partialBytes != 0) {
      warning("the length is not a multiple of 190: the last " +
              number(std::uint64_t{s.partialBytes}) + " bytes would be read as slot " +
              number(s.slots) + ", with zero bytes after them");
    }
  }

  // An empty logbook still needs a capacity of at least 1, so 0 live records give 1.
  std::int64_t smallestCapacity() const { return std::max<std::int64_t>(survey_.liveRecords, 1); }

  void checkCapacityAndSpace() {
    if (!surveyed_) return;
    section("Capacity and disk space");
    const std::int64_t smallest = smallestCapacity();
    item("the smallest capacity that keeps every flight: " + number(smallest));
    if (smallest > kLastRecordNumber) {
      stopsWith("no capacity keeps every flight: a logbook holds at most " +
                std::to_string(kLastRecordNumber) + " slots");
      return;
    }
    // Not a stop, because the user can type a larger capacity; only passing kLastRecordNumber
    // above leaves no answer that works.
    if (smallest > kDefaultCapacity) {
      item("the default, 10000, is too small: type at least " + number(smallest) +
           " at the prompt");
    }
    // The space is worked out for the default unless the flights need more: 300 records are judged
    // at 10000 slots, 12500 records at 12500. At 10000 slots of 190 bytes that is 1900000 bytes,
    // plus the capacity file's line.
    const std::int64_t capacity = std::max(smallest, kDefaultCapacity);
    // The new logbook's slots and the capacity file's one line.
    const std::uint64_t needed = static_cast<std::uint64_t>(capacity) * kRecordLength +
                                 formatFreeNumber(static_cast<float>(capacity)).size() + 2;
    const std::string which = capacity == kDefaultCapacity
                                  ? "the default capacity, 10000 slots,"
                                  : "the smallest capacity, " + number(capacity) + " slots,";
    const FolderSpace space = lookAtCurrentFolder();
    // Unknown free space is reported but is no stop; it must not be taken for zero bytes free.
    if (!space.freeBytes) {
      item(which + " needs " + number(needed) + " bytes; the free space is not known");
      return;
    }
    // A leftover scratch file is emptied first, so its room counts as free.
    const std::uint64_t free = *space.freeBytes + (scratch_.exists ? scratch_.length : 0);
    item(which + " needs " + number(needed) + " bytes; " + number(free) + " are free");
    if (needed > free) stopsWith(message(kDiskFull) + " while the new logbook is set up");
  }

  void checkFolder() {
    section("The folder");
    const FolderSpace space = lookAtCurrentFolder();
    if (space.changeFailure != 0) {
      stopsWith("the folder cannot be written: temp.DAT cannot be created (" +
                message(space.changeFailure) + ")");
      return;
    }
    if (scratch_.exists && scratch_.readOnly) {
      stopsWith("the leftover " + scratch_.path + " is read-only and cannot be emptied (" +
                message(kPathFileAccessError) + ")");
      return;
    }
    item("can be written: temp.DAT and VELM.CFG can be created, and renamed");
  }

  void checkCapacityFile() {
    // A missing capacity file is no obstacle here, since checkFolder has already reported on
    // creating files; only an existing read-only one gets a section.
    if (!capacityFile_.exists || !capacityFile_.readOnly) return;
    section("VELM.CFG, the capacity file");
    stopsWith(capacityFile_.path + " is read-only and cannot be written (" +
              message(kPathFileAccessError) + ")");
  }

  void checkFields() {
    if (!surveyed_ || survey_.fieldStopCount == 0) return;
    section("Fields that would stop the conversion");
    for (const FieldStop& stop : survey_.fieldStops) {
      item("slot " + std::to_string(stop.slot) + ", field " + std::to_string(stop.field) + ": " +
           message(stop.errorNumber));
    }
    // The list may hold fewer stops than were counted: 20 listed of 35 gives "and 15 more". The
    // size is cast to signed so that the comparison and the subtraction stay in one type.
    if (survey_.fieldStopCount > static_cast<std::int64_t>(survey_.fieldStops.size())) {
      item("and " +
           number(survey_.fieldStopCount - static_cast<std::int64_t>(survey_.fieldStops.size())) +
           " more");
    }
    // Relies on a nonzero count meaning at least one listed stop, and on the list being in scan
    // order, so that its front is the stop the scan meets first.
    const FieldStop& first = survey_.fieldStops.front();
    stopsWith(message(first.errorNumber) + " at slot " + std::to_string(first.slot) + ", field " +
              std::to_string(first.field) +
              ", during the scan; the old logbook would stay as it is");
  }

  // The old logbook is removed once the new one is complete.
  void checkReplacement() {
    if (!logbook_.exists || !logbook_.readOnly) return;
    section("Replacing the logbook");
    stopsWith(logbook_.path + " is read-only and cannot be replaced (" +
              message(kPathFileAccessError) + "); the new logbook would be left in TEMP.DAT");
  }

  void checkTime() {
    if (!surveyed_) return;
    section("Time");
    // Counts shown records, not live ones, because a record whose item 6 reads as zero is
    // converted without a pause. The figure covers the pauses alone: 1500 shown records give 300
    // s, "about 5 min".
    const double seconds = static_cast<double>(survey_.shownRecords) * kSecondsPerShownRecord;
    item(plural(survey_.shownRecords, "record", "records") +
         " would be shown, 0.2 s each: " + duration(seconds));
  }

  ByteSink& report_;
  const StepTrial& trial_;
  // Empty until the first stop; whether it is set decides the exit status.
  std::optional<std::string> stop_;
  FolderEntry logbook_;
  FolderEntry scratch_;
  FolderEntry capacityFile_;
  LogbookSurvey survey_;
  // True after a completed survey or for a missing logbook; the sections that use survey_ return
  // early without it.
  bool surveyed_ = false;
  bool namesKnown_ = false;
};

}  // namespace

int runCheck(ByteSink& report, const StepTrial& trial) { return Check(report, trial).run(); }

}  // namespace lbc
