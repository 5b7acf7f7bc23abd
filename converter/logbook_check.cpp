// The read-only check: what a conversion of the current folder would do,
// told before anything is changed. It reads the three files with the
// conversion's own readers (the labels, the form image, the logbook's
// records and their number texts), looks at each name and at the folder, and
// decides from those looks by the folder's own rules (datafiles/folder_rules),
// the ones the conversion keeps. It writes, creates, renames and removes
// nothing, and never touches the terminal.
//
// Every stop it finds is placed at the step of the run that meets it; the
// verdict is the earliest, the one a conversion reports.
#include <cmath>
#include <compare>
#include <optional>
#include <string>
#include <vector>

#include "console/screen/pc_charset.h"
#include "converter/converter.h"
#include "core/number_text.h"
#include "datafiles/folder_rules.h"
#include "datafiles/logbook_folder.h"
#include "datafiles/screen_image.h"
#include "datafiles/text_output_file.h"

namespace lbc {
namespace {

constexpr std::string_view kScratchName = kScratchRenameName;
constexpr std::string_view kCapacityScratchName = "VELM.NEW";
// Has to equal the default that the conversion pass takes for an empty answer at its prompt, or
// the check would judge another capacity than the run uses.
constexpr float kDefaultCapacity = 10000.0f;
// Matches the wait of pauseAfterRecord; the time estimate rests on it.
constexpr double kSecondsPerShownRecord = 0.2;
// The rows where the conversion's form writes the labels, 11 + 2 * k for label k.
constexpr std::array<int, 6> kLabelRows{11, 13, 15, 17, 19, 21};
constexpr int kHeadingRow = 9;
constexpr int kSkipTestField = 7;  // item 6, read first to tell whether a flight is shown  // the
                                   // form's column headings, above the numeric cells

// The report's line end: the system's own, as --help writes it.
#ifdef _WIN32
constexpr std::string_view kLineEnd = "\r\n";
#else
constexpr std::string_view kLineEnd = "\n";
#endif

std::string number(std::uint64_t value) { return std::to_string(value); }
// With two 64-bit overloads, a plain int or 32-bit argument would be ambiguous, so callers widen
// such a value first or use std::to_string.
std::string number(std::int64_t value) { return std::to_string(value); }

// 1900544 as 1,900,544.
std::string grouped(std::uint64_t value) {
  std::string digits = std::to_string(value);
  // Commas go in from the right, so the positions still to come do not shift: for 1900544 they are
  // 4, then 1, and -2 ends the loop. The position is signed because it drops below zero for short
  // numbers.
  for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3) {
    digits.insert(static_cast<std::size_t>(at), ",");
  }
  return digits;
}

// A size as a pilot reads it, with the exact bytes after it.
std::string sizeText(std::uint64_t bytes) {
  // Units are decimal, and the precision falls as the size grows: 1,900,000 bytes read "1.90 MB"
  // and 25,000,000 read "25 MB". Below 10,000 bytes two significant digits are used, so that 190
  // bytes show as 0.00019 MB rather than 0.00.
  const double value = static_cast<double>(bytes);
  char shown[32];
  if (bytes >= 1'000'000'000) {
    std::snprintf(shown, sizeof shown, "%.1f GB", value / 1e9);
  } else if (bytes >= 10'000'000) {
    std::snprintf(shown, sizeof shown, "%.0f MB", value / 1e6);
  } else if (bytes >= 10'000) {
    std::snprintf(shown, sizeof shown, "%.2f MB", value / 1e6);
  } else {
    std::snprintf(shown, sizeof shown, "%.2g MB", value / 1e6);
  }
  return std::string(shown) + " (" + grouped(bytes) + " bytes)";
}

// The callers check that the span's count is above zero before they ask for its text; an empty
// span has no meaningful first slot.
std::string slotsOf(const SlotSpan& span) {
  if (span.count == 1) return "slot " + std::to_string(span.first);
  return "slots " + std::to_string(span.first) + " to " + std::to_string(span.last);
}

std::string plural(std::int64_t count, std::string_view one, std::string_view many) {
  return number(count) + " " + std::string(count == 1 ? one : many);
}

// A text as the form shows it: each byte as its glyph, in quotes.
std::string quoted(std::string_view text) {
  std::string shown = "\"";
  for (const char byte : text) appendPcGlyph(shown, static_cast<std::uint8_t>(byte));
  return shown + "\"";
}

// Takes blanks and NUL bytes off both ends; those between other characters stay.
std::string trimmed(std::string_view text) {
  const auto isBlank = [](char byte) { return byte == ' ' || byte == '\0'; };
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

// A type code as a pilot can read it: the letter, or what the byte is.
std::string codeText(char code) {
  // The cast to an unsigned byte keeps codes from 0x80 up out of the negative range, so they print
  // as two hex digits and fail the printable test. "X" gives "X" (0x58), and 0x9C gives byte 0x9C.
  const auto byte = static_cast<std::uint8_t>(code);
  char hex[8];
  std::snprintf(hex, sizeof hex, "0x%02X", byte);
  if (byte == 0) return "NUL (0x00)";
  if (byte == ' ') return "\" \" (0x20, a blank)";
  if (byte > ' ' && byte < 0x7F) return "\"" + std::string(1, code) + "\" (" + hex + ")";
  return std::string("byte ") + hex;
}

// Rounds up at each stage, so an estimate is not shorter than the waits it adds up: 61 seconds
// become "about 2 min", and 3601 seconds become 61 minutes, told as "about 1 h 1 min".
std::string duration(double seconds) {
  const auto whole = static_cast<std::int64_t>(std::ceil(seconds));
  if (whole < 60) return number(whole) + " s";
  const std::int64_t minutes = (whole + 59) / 60;
  if (minutes < 60) return "about " + number(minutes) + " min";
  return "about " + number(minutes / 60) + " h " + number(minutes % 60) + " min";
}

std::string_view kindText(EntryKind kind) {
  switch (kind) {
    case EntryKind::kMissing:
      return "nothing";
    case EntryKind::kRegular:
      return "a file";
    case EntryKind::kFolder:
      return "a folder";
    case EntryKind::kFifo:
      return "a FIFO (named pipe)";
    case EntryKind::kSocket:
      return "a socket";
    case EntryKind::kDevice:
      return "a device";
    case EntryKind::kLink:
      return "a symbolic link";
    case EntryKind::kOther:
      break;
  }
  return "an entry of another kind";
}

// The stop a conversion meets at one step; within the scan, at one flight.
struct Stop {
  RunStep step;
  std::int64_t flight = 0;
  std::string reason;
};

// Each step writes its section of the report, records the stops it finds, and leaves results in
// the fields for later steps. A step that could not learn something leaves its flag or count
// unset, and the steps that need it then pass over their work. Both constructor arguments are held
// by reference and must outlive the object.
class Check {
 public:
  Check(ByteSink& report, const CheckRequest& request) : report_(report), request_(request) {}

  // The sections follow the reader's interest, not the order of the run; earliestStop sorts that
  // out at the end. The calls still depend on each other: names before the logbook, the survey
  // before the capacity, the capacity before the space, and the labels and form before the fields,
  // which are described by them.
  int run() {
    line("logbook-convert --check: what a conversion in this folder would do.");
    line("Nothing is changed: no file is created, written, renamed or removed.");
    checkLabels();
    checkForm();
    checkNames();
    checkLogbook();
    checkCapacity();
    checkFolder();
    checkSpace();
    checkFields();
    checkReplacement();
    checkTime();
    section("Result");
    // Points into stops_, so no stop may be added once it has been taken.
    if (const Stop* first = earliestStop()) {
      line("A conversion would stop: " + first->reason);
      return 1;
    }
    line("A conversion would succeed.");
    return 0;
  }

 private:
  void line(std::string_view text) {
    report_.write(text);
    report_.write(kLineEnd);
  }
  void item(std::string_view text) { line("  " + std::string(text)); }
  void warning(std::string_view text) { line("  WARNING: " + std::string(text)); }
  void section(std::string_view title) {
    line("");
    line(title);
  }
  void stopsAt(RunStep step, const std::string& reason, std::int64_t flight = 0) {
    // The stop is recorded as well as printed, and the checking goes on, so one report can list
    // several troubles while the result names one.
    stops_.push_back({step, flight, reason});
    line("  STOP: " + reason);
  }
  const Stop* earliestStop() const {
    const Stop* first = nullptr;
    for (const Stop& stop : stops_) {
      // Compares the step first and the flight second, so of two stops in the scan the one at
      // flight 3 comes before the one at flight 5. This needs RunStep's values to be declared in
      // the order of the run. On a tie the stop recorded first stays.
      if (!first || std::pair(stop.step, stop.flight) < std::pair(first->step, first->flight)) {
        first = &stop;
      }
    }
    return first;
  }
  std::string message(int errorNumber) const {
    return "\"" + std::string(errorMessage(errorNumber)) + "\"";
  }
  // Runs a read; a failure leaves no file of it open.
  int attempt(const std::function<void()>& step) {
    // The failure comes back as an error number, with 0 for none. Closing the files goes through
    // failureOf too and its result is dropped, so that trouble there neither ends the check nor
    // hides the first error.
    const int failure = failureOf(step);
    if (failure != 0) failureOf([] { closeAllFiles(); });
    return failure;
  }

  void checkLabels() {
    section("CUSTOM.LOG, the row labels");
    if (const int failure = attempt([&] { labels_ = readRowLabels(); }); failure != 0) {
      labels_.reset();
      stopsAt(RunStep::kLabels,
              std::string(kLabelFileName) + ": " + message(failure) + ", before the title screen");
      return;
    }
    // The label's index also picks its row, so kLabelRows must have an entry for each label.
    for (std::size_t k = 0; k < labels_->size(); ++k) {
      item("row " + std::to_string(kLabelRows[k]) + ": " + quoted((*labels_)[k]));
    }
  }

  void checkForm() {
    section("PILOT.BLD, the logbook form");
    // The image goes into a screen of the check's own and not to the terminal. It is kept, because
    // checkFields later reads the headings and captions around a bad number from it.
    if (const int failure = attempt([&] { loadScreenImage(form_, kFormImageFileName); });
        failure != 0) {
      stopsAt(RunStep::kForm, std::string(kFormImageFileName) + ": " + message(failure) +
                                  ", before any logbook file is opened");
      return;
    }
    item("read: the form is shown as the file holds it");
  }

  // Every name of the run must lead to one entry; each is looked at once.
  void checkNames() {
    const int failure = attempt([&] {
      logbook_ = lookAtName(kLogbookName);
      scratch_ = lookAtName(kScratchName);
      capacityFile_ = lookAtName(kCapacityFileName);
      capacityScratch_ = lookAtName(kCapacityScratchName);
    });
    // When this is false, checkLogbook, checkFolder and checkReplacement hold back. The survey
    // then never happens, which silences the capacity, space, field and time sections too.
    namesKnown_ = failure == 0;
    if (!namesKnown_) {
      section("Names");
      stopsAt(RunStep::kNames,
              failure == kFileAlreadyExists
                  ? message(failure) +
                        ": two files of the folder differ only in the case of their names"
                  : "the folder's names cannot be looked up: " + message(failure));
      return;
    }
    // A scratch file with no logbook beside it is taken up as the logbook.
    adopted_ =
        logbook_.look.kind == EntryKind::kMissing && scratch_.look.kind == EntryKind::kRegular;
    // After an adoption the names change roles: the look at the scratch file is ruled on as the
    // logbook, and an empty look takes the scratch's place, since the run would have renamed that
    // file away. Without the swap the same file would be judged both as the logbook and as a
    // leftover to remove.
    const NamedLook& logbook = adopted_ ? scratch_ : logbook_;
    const NamedLook none{std::string(kScratchName), {}};
    const NamedLook& scratch = adopted_ ? none : scratch_;
    logbookRuling_ = ruleOnLogbook(logbook.look);
    scratchRuling_ = ruleOnScratch(scratch.look, logbook.look);
    capacityRuling_ = ruleOnCapacityFile(capacityFile_.look);
    capacityScratchRuling_ = ruleOnCapacityScratch(capacityScratch_.look);
    if (logbook.look.kind == EntryKind::kLink && logbook.look.leadsTo == EntryKind::kRegular) {
      // For a linked logbook the work moves to the folder of the link's target. The folder and
      // space checks have to look there, as it may be on another disk.
      workFolder_ = logbook.look.targetFolder;
    }
  }

  // One name's ruling in the report, and its stop at its step.
  void reportRuling(const NamedLook& named, const NameRuling& ruling) {
    // A ruling without a failure prints nothing, so callers can pass each ruling without testing
    // it.
    if (ruling.failure == 0) return;
    const std::string what = named.look.kind == EntryKind::kLink
                                 ? "a symbolic link to " + std::string(kindText(named.look.leadsTo))
                                 : std::string(kindText(named.look.kind));
    std::string when;
    // The addition tells how far the run would have come by then; steps not listed here get none.
    switch (ruling.step) {
      case RunStep::kNames:
        when = ", before anything is changed";
        break;
      case RunStep::kReplacement:
        when = ", after the last key; the new logbook would be left in TEMP.DAT";
        break;
      case RunStep::kAfterReplacement:
        when = ", after the new logbook has replaced the old";
        break;
      default:
        break;
    }
    stopsAt(ruling.step,
            named.path + " (" + what + ") " + ruling.why + ": " + message(ruling.failure) + when);
  }

  void checkLogbook() {
    section("LOGBOOK.DAT, the logbook");
    if (!namesKnown_) {
      item("not read: which file each name means is not known");
      return;
    }
    std::string_view name = kLogbookName;
    if (adopted_) {
      item("LOGBOOK.DAT is missing; TEMP.DAT, the complete new logbook of a run that was cut");
      item("off, would be taken up as the logbook first. What follows is TEMP.DAT.");
      name = kScratchName;
    }
    // Here only a ruling that stops the run at its names is told, since the file cannot be
    // surveyed then. Rulings of later steps do not prevent the reading, and are left to
    // checkFolder and checkReplacement.
    if (logbookRuling_.failure != 0 && logbookRuling_.step == RunStep::kNames) {
      reportRuling(adopted_ ? scratch_ : logbook_, logbookRuling_);
      return;
    }
    if (logbook_.look.kind == EntryKind::kMissing && !adopted_) {
      warning("LOGBOOK.DAT is missing: a conversion would make a new, empty logbook");
      warning("(0 flight records). Run the check in the folder that holds your logbook.");
      // A missing logbook still counts as surveyed, with no flights in it, so the capacity, space
      // and time are judged for the new one that the run would make.
      surveyed_ = true;
      return;
    }
    if (logbook_.look.kind == EntryKind::kLink) {
      item("a symbolic link: the conversion works on the file it leads to, in " +
           quoted(workFolder_) + ", and the link stays");
    }
    const int failure = attempt([&] {
      // A link is read where it leads, as the conversion reads it.
      LogbookFile logbook =
          openLogbookFileReadOnly(adopted_ ? std::string(name) : logbookLocation());
      // The survey hands each record to judgeLiveRecord, which reads the same numbers in the same
      // order as the record display, so the stops it finds are those the scan would meet.
      survey_ = surveyLogbook(logbook, judgeLiveRecord);
      logbook.close();
    });
    if (failure != 0) {
      // surveyed_ stays false on this path: without a count of flights there is no basis for
      // judging a capacity, the space or the time.
      stopsAt(RunStep::kLogbookCount, std::string(name) + " cannot be read: " + message(failure));
      return;
    }
    surveyed_ = true;
    reportSurvey();
  }

  void reportSurvey() {
    const LogbookSurvey& s = survey_;
    item(sizeText(s.length) + ", " + plural(s.slots, "slot", "slots") + " of 190 bytes");
    item(plural(s.liveRecords, "flight record", "flight records") +
         " would be converted, renumbered from 1");
    item(plural(s.deletedRecords, "deleted record (\"D\")", "deleted records (\"D\")") +
         " would be passed over");
    // The first "E" slot ends the data for the conversion, whatever lies behind it. Flights found
    // after it deserve a warning, because the run would neither copy them nor keep the file they
    // are in.
    if (s.firstEmptySlot) {
      item("the data ends at slot " + std::to_string(*s.firstEmptySlot) +
           ", the first empty slot (\"E\")");
      if (s.recordsAfterEnd.count > 0) {
        warning(plural(s.recordsAfterEnd.count, "slot", "slots") + " after slot " +
                std::to_string(*s.firstEmptySlot) +
                (s.recordsAfterEnd.count == 1 ? " looks like a flight (" : " look like flights (") +
                slotsOf(s.recordsAfterEnd) + "):");
        warning(std::string(s.recordsAfterEnd.count == 1 ? "it" : "they") +
                " will NOT be converted, and the conversion removes the old logbook.");
      }
      if (s.deletedAfterEnd.count > 0) {
        item(plural(s.deletedAfterEnd.count, "deleted record (\"D\")", "deleted records (\"D\")") +
             " after slot " + std::to_string(*s.firstEmptySlot) + " (" +
             slotsOf(s.deletedAfterEnd) + ") would be left out as well");
      }
    } else {
      item("no empty slot (\"E\"): the data runs to the end of the file");
    }
    for (const TypeCodeCount& code : s.otherCodes) {
      std::string named;
      for (const std::int32_t slot : code.firstSlots) {
        named += (named.empty() ? "" : ", ") + std::to_string(slot);
      }
      // The survey lists just the first slots of each code; the dots appear when the count is
      // greater than that list.
      if (code.slots.count > static_cast<std::int64_t>(code.firstSlots.size())) named += ", ...";
      warning(plural(code.slots.count, "record has", "records have") + " the type code " +
              codeText(code.code) + " (slot" + (code.slots.count == 1 ? " " : "s ") + named +
              "): " + (code.slots.count == 1 ? "it becomes a flight" : "they become flights") +
              " (\"F\")");
    }
    // A zero byte is neither "D" nor "E", so such a slot is taken as a live record like those of
    // other unknown codes.
    if (s.zeroSlots.count > 0) {
      warning(plural(s.zeroSlots.count, "slot holds", "slots hold") + " zero bytes only (" +
              slotsOf(s.zeroSlots) + "): each would become a flight record");
    }
    // Both conditions are needed: an incomplete last slot matters only if the reading gets that
    // far, and an "E" slot before it ends the data earlier. A file of 400 bytes, for example, has
    // 20 bytes left after two slots.
    if (s.partialBytes != 0 && s.partialSlotRead) {
      warning("the length is not a multiple of 190: the last " +
              number(std::uint64_t{s.partialBytes}) + " bytes would be read as slot " +
              number(s.slots) + ", with zero bytes after them");
    }
  }

  // The same lower bound as the conversion's prompt: the number of live records, but at least 1
  // even for an empty logbook.
  std::int64_t smallestCapacity() const { return std::max<std::int64_t>(survey_.liveRecords, 1); }

  // The capacity as the prompt takes it: the typed text read as a number,
  // refused and asked again below the flights or above the last slot.
  void checkCapacity() {
    if (!surveyed_) return;
    section("Capacity");
    const std::int64_t smallest = smallestCapacity();
    item("the smallest capacity that keeps every flight: " + number(smallest));
    if (smallest > kLastRecordNumber) {
      stopsAt(RunStep::kCapacity, "no capacity keeps every flight: a logbook holds at most " +
                                      std::to_string(kLastRecordNumber) + " slots");
      return;
    }
    float capacity = kDefaultCapacity;
    std::string typed = "10000 (the default)";
    // Without a request the default stands, as for an empty answer at the prompt. The typed text
    // goes through two steps that can fail, reading the number and narrowing it to single
    // precision; a failure of either would end the program, unlike a number out of range, which is
    // asked for again.
    if (request_.capacity) {
      typed = quoted(*request_.capacity);
      const NumberReading reading = readNumber(*request_.capacity);
      int failure = reading.failure;
      if (failure == 0) failure = failureOf([&] { capacity = narrowToSingle(reading.value); });
      if (failure != 0) {
        stopsAt(RunStep::kCapacity,
                "the capacity " + typed + " stops the program at the prompt: " + message(failure));
        return;
      }
    }
    const bool tooSmall =
        compareReals(capacity, static_cast<float>(smallest)) == std::partial_ordering::less;
    // Both bounds are themselves accepted, as at the prompt: with 3 flights a capacity of 3 is
    // taken and 2.5 is refused.
    const bool tooLarge = compareReals(static_cast<double>(kLastRecordNumber), capacity) ==
                          std::partial_ordering::less;
    if (tooSmall || tooLarge) {
      // At the prompt this is a refusal and not an end, but the check has no second answer to try,
      // so it counts as a stop and makes the result 1.
      stopsAt(RunStep::kCapacity, "the prompt refuses the capacity " + typed +
                                      " and asks again: type a number from " + number(smallest) +
                                      " to " + std::to_string(kLastRecordNumber) +
                                      " (--check --capacity N tells what N would give)");
      return;
    }
    // Only whole slots are built, so a capacity of 2.5 gives 2 slots, while capacityText_ keeps
    // the 2.5. Each early return above leaves slots_ at 0, and checkSpace takes that as no
    // capacity to judge.
    slots_ = static_cast<std::int64_t>(std::floor(capacity));
    capacityText_ = trimmed(formatFreeNumber(capacity));
    item("judged: the capacity " + typed + ", " + plural(slots_, "slot", "slots"));
  }

  void checkFolder() {
    section("The folder");
    if (!namesKnown_) return;
    // Each look is paired with the ruling made from it. The logbook's ruling belongs to the look
    // at the scratch file when that file is adopted.
    for (const auto& [named, ruling] :
         {std::pair{&(adopted_ ? scratch_ : logbook_), &logbookRuling_},
          std::pair{&scratch_, &scratchRuling_}, std::pair{&capacityFile_, &capacityRuling_},
          std::pair{&capacityScratch_, &capacityScratchRuling_}}) {
      // Both pointers are compared because an adopted scratch file's look appears in two pairs.
      // Only the pair with the scratch's own ruling is dropped; the one that rules on it as the
      // logbook stays.
      if (adopted_ && named == &scratch_ && ruling == &scratchRuling_) continue;
      // checkLogbook has already reported this one.
      if (named == &(adopted_ ? scratch_ : logbook_) && ruling->step == RunStep::kNames) continue;
      if (ruling->step == RunStep::kReplacement) continue;  // told with the replacement
      reportRuling(*named, *ruling);
    }
    bool writable = true;
    for (const std::string& folder : foldersWorkedIn()) {
      const FolderLook look = lookAtFolder(folder);
      // The last argument tells whether the run would have to create LOGBOOK.DAT itself, which is
      // so when there is none and no scratch file to adopt.
      const NameRuling ruling =
          ruleOnFolder(look.changeFailure, look.heldByARun,
                       logbook_.look.kind == EntryKind::kMissing && !adopted_);
      if (ruling.failure == 0) continue;
      writable = false;
      const std::string which =
          folder.empty() ? "the folder" : "the logbook's folder " + quoted(folder);
      if (look.heldByARun) {
        stopsAt(ruling.step, which + " is in use: a conversion is running there (" +
                                 message(ruling.failure) + ")");
      } else {
        stopsAt(ruling.step,
                which + " cannot be written: " +
                    (ruling.step == RunStep::kLogbookOpen ? "LOGBOOK.DAT" : "temp.DAT") +
                    " cannot be created (" + message(ruling.failure) + ")");
      }
    }
    if (writable) item("can be written: temp.DAT and VELM.CFG can be created, and renamed");
    if (scratchRuling_.removedFirst && scratchRuling_.failure == 0 && !adopted_) {
      item("the leftover " + scratch_.path + " would be removed first" +
           (scratchRuling_.freedBytes == 0 ? " (it frees no room: it is another name of a file)"
                                           : ""));
    }
  }

  // The current folder, and the logbook's own when its name leads there.
  std::vector<std::string> foldersWorkedIn() const {
    // The current folder is always included. The logbook's folder joins it only if it has a name
    // other than ".", so that a link within the same folder does not get it examined twice.
    std::vector<std::string> folders{""};
    if (!workFolder_.empty() && workFolder_ != ".") folders.push_back(workFolder_);
    return folders;
  }

  void checkSpace() {
    if (!surveyed_ || slots_ == 0) return;
    section("Disk space");
    const SpaceLook space = lookAtFolder(workFolder_).space;
    // A leftover scratch file adds its room only if the run could remove it; with a failed ruling
    // it would stay and go on using the disk.
    const std::uint64_t freed = scratchRuling_.failure == 0 ? scratchRuling_.freedBytes : 0;
    const SpaceVerdict verdict = ruleOnSpace(space, freed, slots_, survey_.liveRecords);
    const std::string capacity = "a capacity of " + capacityText_;
    if (verdict.fit == SpaceFit::kUnknown) {
      // Without knowledge of the disk this is the plain product, with no rounding to blocks and no
      // VELM.CFG: 10000 slots of 190 bytes are 1,900,000 bytes.
      item(capacity + " needs " + sizeText(static_cast<std::uint64_t>(slots_) * kRecordLength) +
           "; the free space is not known");
      return;
    }
    item(capacity + " needs " + sizeText(verdict.neededBytes) + " for the new logbook and");
    item("VELM.CFG, counted in the disk's blocks of " + grouped(space.blockSize) + " bytes");
    if (space.fileSizeLimit != 0) {
      item("this program may write files of up to " + sizeText(space.fileSizeLimit));
    }
    item(sizeText(verdict.availableBytes) + " can be used" +
         (freed != 0 ? ", the leftover scratch file's room included" : ""));
    const std::int64_t largest = largestFittingCapacity(space, freed);
    if (largest >= 0) {
      item("the largest capacity that fits: " + number(largest) +
           (largest == kLastRecordNumber ? " (the most a logbook holds)" : ""));
    }
    switch (verdict.fit) {
      case SpaceFit::kFull: {
        // A disk that fills during the scan competes with the first bad number. If the number
        // stops the run first, the full disk is only mentioned, because recording it as a stop
        // could make its earlier flight win the verdict.
        if (verdict.step == RunStep::kScan && !diskFullBeforeFieldStop(verdict.scanRecord)) {
          item("the disk would fill at flight " + number(verdict.scanRecord) +
               ", after the stop below");
          break;
        }
        std::string where = "while the new logbook is set up";
        if (verdict.step == RunStep::kCapacityFile) where = "when VELM.CFG is written";
        if (verdict.step == RunStep::kScan) {
          where = "at flight " + number(verdict.scanRecord) + " of the scan";
        }
        stopsAt(verdict.step,
                message(kDiskFull) + " " + where + " (" + capacity + "); " +
                    "the old logbook would stay as it is",
                verdict.scanRecord);
        break;
      }
      case SpaceFit::kMayNotFit:
        // An uncertain fit is recorded as a stop as well, so the check does not promise success on
        // a disk that is nearly too small.
        stopsAt(RunStep::kSetUp, capacity +
                                     " may not fit: it is within a few blocks of the free "
                                     "space; free some room, or choose a smaller capacity");
        break;
      default:
        break;
    }
  }

  // The form's own words on `row` from column `from` to `to`, trimmed.
  std::string formText(int row, int from, int to) const {
    std::string text;
    // The range is cut to the screen's columns, so callers may ask for cells beyond either edge: a
    // field in column 5 asks from column -8 and is read from 1.
    for (int column = std::max(from, 1); column <= std::min(to, kScreenColumns); ++column) {
      text += static_cast<char>(form_.cell(row, column).character);
    }
    return trimmed(text);
  }

  // Where a field stands on the form, and what labels it.
  std::string placeOnForm(int field) const {
    const int itemNumber = field - 1;  // fields 7 to 24 are items 6 to 23
    // Two shifts of one: field 7 is item 6, which lies at index 5 of the table.
    const ScreenPosition& place = kScreenPositionTable[static_cast<std::size_t>(itemNumber - 1)];
    const auto row = static_cast<int>(place.row);
    const auto column = static_cast<int>(place.column) + 1;
    std::string where = "row " + std::to_string(row) + ", column " + std::to_string(column);
    std::vector<std::string> words;
    for (std::size_t k = 0; k < kLabelRows.size(); ++k) {
      if (labels_ && kLabelRows[k] == row) {
        words.push_back("row label " + quoted((*labels_)[k]));
      }
    }
    if (row >= kLabelRows.front()) {
      // Takes the heading from one column left of the field to nine columns right of it. Rows
      // above the first label row are left out, since the headings stand over the rows below them.
      if (const std::string heading = formText(kHeadingRow, column - 1, column + 9);
          !heading.empty()) {
        words.push_back("column " + quoted(heading));
      }
    }
    // Looks at up to 13 cells left of the field on its own row: for a field in column 20, columns
    // 7 to 19.
    if (const std::string left = formText(row, column - 13, column - 1); !left.empty()) {
      words.push_back("labelled " + quoted(left));
    }
    std::string shown;
    for (const std::string& word : words) shown += (shown.empty() ? "" : ", ") + word;
    return "the form's " + where + (shown.empty() ? "" : " (" + shown + ")");
  }

  // Whether a disk that fills at flight `full` of the scan is reported
  // before the first field stop. The flights are gathered and go to the disk
  // before each shown flight is drawn, and whenever a block of them is full;
  // a field stop at the skip test (field 7) comes before its own flight's
  // send, any other after it.
  bool diskFullBeforeFieldStop(std::int64_t full) const {
    if (survey_.fieldStopCount == 0) return true;
    const FieldStop& stop = survey_.fieldStops.front();
    // The flight that does not fit must come before the one with the bad number; from that flight
    // on, the run has ended before the record is gathered.
    if (full >= stop.flight) return false;
    std::int64_t gatheredFrom = 1;
    for (const std::int64_t shown : survey_.shownFlightsBeforeStop) {
      if (shown > full) return true;  // its send carries the flight that does not fit
      // Showing a flight sends what was gathered before it, and its own record is gathered
      // afterwards, so the next batch begins with that flight.
      gatheredFrom = shown;
    }
    const std::int64_t kBlock = survey_.flightsPerSend;
    // The last flight of the block that holds `full`, counted in whole blocks from gatheredFrom.
    // With blocks of 4 gathered from flight 3, the first ends at 6; flight 8 is 2 beyond it, which
    // rounds up to one more block, so it is sent at flight 10. The division needs flightsPerSend
    // to be above zero.
    const std::int64_t blockSent =
        gatheredFrom + kBlock - 1 +
        (std::max<std::int64_t>(full - gatheredFrom - kBlock + 1, 0) + kBlock - 1) / kBlock *
            kBlock;
    if (blockSent < stop.flight) return true;
    // The block is still waiting when the bad flight is reached. A bad number in field 7 is met
    // before that flight's send, so the number stops the run; a bad number in a later field is met
    // after the send, so the full disk is reported first.
    return stop.field != kSkipTestField;
  }

  void checkFields() {
    if (!surveyed_ || survey_.fieldStopCount == 0) return;
    section("Flights whose numbers would stop the conversion");
    for (const FieldStop& stop : survey_.fieldStops) {
      item("slot " + std::to_string(stop.slot) + " (flight " + number(stop.flight) + "), date " +
           quoted(trimmed(stop.date)) + ", aircraft " + quoted(trimmed(stop.aircraft)) + ":");
      item("  field " + std::to_string(stop.field) + ", " + placeOnForm(stop.field) + ":");
      item("  the text " + quoted(stop.text) + " gives " + message(stop.errorNumber));
    }
    // The survey counts all the field stops but keeps the details of a limited number, so the rest
    // are given as a count.
    if (survey_.fieldStopCount > static_cast<std::int64_t>(survey_.fieldStops.size())) {
      item("and " +
           number(survey_.fieldStopCount - static_cast<std::int64_t>(survey_.fieldStops.size())) +
           " more");
    }
    item("To go on: correct each of these flights in the logbook program, or mark it deleted.");
    // Only the first is recorded as a stop, because the scan would end there and not reach the
    // others. This relies on the survey listing them in scan order, as diskFullBeforeFieldStop
    // does.
    const FieldStop& first = survey_.fieldStops.front();
    stopsAt(RunStep::kScan,
            message(first.errorNumber) + " at slot " + std::to_string(first.slot) + ", field " +
                std::to_string(first.field) +
                ", during the scan; the old logbook would stay as it is",
            first.flight);
  }

  // The old logbook is replaced once the new one is complete.
  void checkReplacement() {
    if (!namesKnown_) return;
    // The comparison takes in the steps after the replacement too, and so depends on the order in
    // which RunStep declares its values.
    const bool logbookAtEnd =
        logbookRuling_.failure != 0 && logbookRuling_.step >= RunStep::kReplacement;
    if (!logbookAtEnd) return;
    section("Replacing the logbook");
    reportRuling(adopted_ ? scratch_ : logbook_, logbookRuling_);
  }

  void checkTime() {
    if (!surveyed_) return;
    section("Time");
    // Only the shown records count, since a flight whose item 6 reads as zero is copied without a
    // pause. 1500 shown records take 300 seconds, told as "about 5 min". The time for copying is
    // not included.
    const double seconds = static_cast<double>(survey_.shownRecords) * kSecondsPerShownRecord;
    item(plural(survey_.shownRecords, "record", "records") +
         " would be shown, 0.2 s each: " + duration(seconds));
  }

  ByteSink& report_;
  const CheckRequest& request_;
  std::vector<Stop> stops_;
  // Empty when CUSTOM.LOG could not be read; placeOnForm then leaves the row label out.
  std::optional<RowLabels> labels_;
  Screen form_;
  NamedLook logbook_;
  NamedLook scratch_;
  NamedLook capacityFile_;
  NamedLook capacityScratch_;
  NameRuling logbookRuling_;
  NameRuling scratchRuling_;
  NameRuling capacityRuling_;
  NameRuling capacityScratchRuling_;
  std::string workFolder_;  // where temp.DAT is made; "" the current folder
  bool adopted_ = false;
  bool namesKnown_ = false;
  LogbookSurvey survey_;
  // Set once the count of flights is known, be it from a logbook that was read or from a missing
  // one that counts as empty.
  bool surveyed_ = false;
  std::int64_t slots_ = 0;  // the judged capacity's whole slots; 0 when none is taken
  std::string capacityText_;
};

}  // namespace

// The Check lives for this one call, so the references it holds to the report and the request stay
// valid throughout.
int runCheck(ByteSink& report, const CheckRequest& request) { return Check(report, request).run(); }

}  // namespace lbc
