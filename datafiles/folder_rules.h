// The folder's rules of a conversion, in one place: from what a look at each
// of its names found (core/entry_look.h), how the conversion meets that name
// (made, emptied, removed first, refused, and at which step), and whether the
// new files fit the file system's free blocks. Pure decisions: the look is
// taken elsewhere (lookAtName), so the conversion and the read-only check
// decide alike from the same facts.
//
// The rules, for names looked up whatever their case ("link": a symbolic
// link; "refused": "Path/File access error"):
// - LOGBOOK.DAT: a regular file is read and at the end replaced; missing, it
//   is made empty. A link to a regular file is worked on where that file
//   lives; a link to anything else is refused, one that leads nowhere is
//   "File not found". A folder, FIFO, socket or device is refused up front.
//   A read-only logbook, or one the sticky folder will not let us replace,
//   is refused at the replacement.
// - temp.DAT: any old entry is removed first (a link as a link, a second name
//   of the logbook losing only that name); a folder, FIFO, socket or device
//   is refused up front, a read-only file or one the folder will not let us
//   remove when the scratch file is made.
// - VELM.CFG: written under VELM.NEW (made as temp.DAT is) and renamed over
//   VELM.CFG after the replacement; a folder, FIFO, socket or device is
//   refused up front, a read-only file when the capacity file is written.
// - The folder itself: a file must be creatable there, and no other run may
//   hold it ("Permission denied").
#pragma once

#include <cstdint>
#include <string>

#include "core/entry_look.h"

namespace lbc {

// The steps of a run in the order it meets them; a stop at an earlier step
// is the one a conversion reports.
enum class RunStep : std::uint8_t {
  kLabels,        // CUSTOM.LOG, before the title screen
  kPassStart,     // the folder's lock
  kForm,          // PILOT.BLD
  kNames,         // the names checked before anything changes
  kLogbookCount,  // the old logbook read to count its flights
  kCapacity,      // the capacity answer
  kLogbookOpen,   // the old logbook opened (made when missing)
  kScratchMade,   // temp.DAT removed and made new
  kSetUp,         // its empty slots written
  kCapacityFile,  // VELM.CFG written
  kScan,          // the flights copied
  kReplacement,   // after the last key: the new logbook takes the old's place
  kAfterReplacement,
};

// How a conversion meets one name.
struct NameRuling {
  int failure = 0;  // the error number a run stops with there; 0: none
  RunStep step = RunStep::kNames;
  const char* why = "";          // plain words for the report
  bool made = false;             // a new file is made under the name
  bool removedFirst = false;     // an old entry goes before the new one is made
  std::uint64_t freedBytes = 0;  // room the removal gives back
};

NameRuling ruleOnLogbook(const EntryLook& logbook);
NameRuling ruleOnScratch(const EntryLook& scratch, const EntryLook& logbook);
// VELM.CFG; its scratch name VELM.NEW is ruled on as temp.DAT is.
NameRuling ruleOnCapacityFile(const EntryLook& capacityFile);
NameRuling ruleOnCapacityScratch(const EntryLook& capacityScratch);
// The folder a run works in: `changeFailure` from failureToChangeFolder.
NameRuling ruleOnFolder(int changeFailure, bool heldByARun, bool logbookMissing);

// -- disk space -------------------------------------------------------------

enum class SpaceFit : std::uint8_t { kUnknown, kFits, kMayNotFit, kFull };

struct SpaceVerdict {
  SpaceFit fit = SpaceFit::kUnknown;
  RunStep step = RunStep::kSetUp;  // where "Disk full" comes, for kFull
  std::int64_t scanRecord = 0;     // for a full disk in the scan: the flight it stops at
  std::uint64_t neededBytes = 0;   // whole blocks of the new files
  std::uint64_t availableBytes = 0;
};

// The blocks a logbook of `slots` slots takes, and the capacity file's one
// line; `liveRecords` of them are written by the scan after the empty slots.
// `freedBytes` come back before the new logbook is written.
SpaceVerdict ruleOnSpace(const SpaceLook& space, std::uint64_t freedBytes, std::int64_t slots,
                         std::int64_t liveRecords);

// The largest number of slots whose new logbook fits with room to spare; 0
// when none does, -1 when the free space is not known.
std::int64_t largestFittingCapacity(const SpaceLook& space, std::uint64_t freedBytes);

// The blocks kept free beside `blocks` of new files, for the file system's
// own bookkeeping: within them a fit is not promised.
std::uint64_t slackBlocks(std::uint64_t blocks);

}  // namespace lbc
