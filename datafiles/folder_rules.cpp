// The folder's rules: one function per name, each a table of the kinds an
// entry can be, and the arithmetic of blocks.
#include "datafiles/folder_rules.h"

#include <algorithm>

#include "core/failure.h"
#include "datafiles/logbook_file.h"

namespace lbc {
namespace {

// A folder, FIFO, socket or device under a data file's name: nothing is read
// from it, written to it or waited on; refused before anything changes.
bool isNoDataFile(EntryKind kind) {
  return kind != EntryKind::kMissing && kind != EntryKind::kRegular && kind != EntryKind::kLink;
}

NameRuling refusedUpFront(const char* why) { return {kPathFileAccessError, RunStep::kNames, why}; }

// An old entry under a scratch name is removed, never emptied; its room
// comes back only when that was the file's last name.
NameRuling removedBeforeMaking(const EntryLook& old, bool logbooksOwnName, RunStep step) {
  NameRuling ruling{0, step, "", true, old.kind != EntryKind::kMissing};
  if (old.kind == EntryKind::kMissing) return ruling;
  if (old.removalRefused) {
    return {kPathFileAccessError, step, "belongs to another user in a folder that keeps it"};
  }
  if (old.kind == EntryKind::kRegular) {
    if (old.readOnly) return {kPathFileAccessError, step, "is read-only and cannot be removed"};
    if (!logbooksOwnName && old.hardLinks == 1) ruling.freedBytes = old.allocatedBytes;
  }
  return ruling;
}

}  // namespace

NameRuling ruleOnLogbook(const EntryLook& logbook) {
  switch (logbook.kind) {
    case EntryKind::kMissing:
      return {0, RunStep::kLogbookOpen, "is missing: a new, empty logbook is made", true};
    case EntryKind::kLink:
      if (logbook.leadsTo == EntryKind::kMissing) {
        return {kFileNotFound, RunStep::kNames, "is a link that leads nowhere"};
      }
      if (logbook.leadsTo != EntryKind::kRegular) {
        return refusedUpFront("is a link to something that is no file");
      }
      break;
    case EntryKind::kRegular:
      break;
    default:
      return refusedUpFront("is no file");
  }
  if (logbook.readOnly) {
    return {kPathFileAccessError, RunStep::kReplacement, "is read-only and cannot be replaced"};
  }
  if (logbook.removalRefused) {
    return {kPathFileAccessError, RunStep::kReplacement,
            "belongs to another user in a folder that keeps it: it cannot be replaced"};
  }
  return {};
}

NameRuling ruleOnScratch(const EntryLook& scratch, const EntryLook& logbook) {
  if (isNoDataFile(scratch.kind)) return refusedUpFront("is no file");
  const bool logbooksOwnName = scratch.kind == EntryKind::kRegular &&
                               logbook.kind != EntryKind::kMissing &&
                               scratch.identity == logbook.identity;
  return removedBeforeMaking(scratch, logbooksOwnName, RunStep::kScratchMade);
}

NameRuling ruleOnCapacityFile(const EntryLook& capacityFile) {
  if (isNoDataFile(capacityFile.kind)) return refusedUpFront("is no file");
  if (capacityFile.kind == EntryKind::kRegular && capacityFile.readOnly) {
    return {kPathFileAccessError, RunStep::kCapacityFile, "is read-only and cannot be written"};
  }
  if (capacityFile.kind != EntryKind::kMissing && capacityFile.removalRefused) {
    return {kPathFileAccessError, RunStep::kAfterReplacement,
            "belongs to another user in a folder that keeps it: it cannot be replaced"};
  }
  return {0, RunStep::kCapacityFile, "", true, capacityFile.kind != EntryKind::kMissing};
}

NameRuling ruleOnCapacityScratch(const EntryLook& capacityScratch) {
  if (isNoDataFile(capacityScratch.kind)) return refusedUpFront("is no file");
  return removedBeforeMaking(capacityScratch, false, RunStep::kCapacityFile);
}

NameRuling ruleOnFolder(int changeFailure, bool heldByARun, bool logbookMissing) {
  if (heldByARun) {
    return {kPermissionDenied, RunStep::kPassStart, "is in use: a conversion is running there"};
  }
  if (changeFailure != 0) {
    return {changeFailure, logbookMissing ? RunStep::kLogbookOpen : RunStep::kScratchMade,
            "cannot be written: no file can be made there"};
  }
  return {};
}

// -- disk space -------------------------------------------------------------

namespace {

constexpr std::uint64_t kRecordBytes = kRecordLength;

std::uint64_t blocksFor(std::uint64_t bytes, std::uint64_t blockSize) {
  return (bytes + blockSize - 1) / blockSize;
}

std::uint64_t usableBlocks(const SpaceLook& space, std::uint64_t freedBytes) {
  // Only whole blocks come back.
  return space.freeBlocks + freedBytes / space.blockSize;
}

// VELM.CFG's line is a dozen bytes at most: one block, made new beside the
// old one until the old one is replaced.
constexpr std::uint64_t kCapacityFileBlocks = 1;

}  // namespace

std::uint64_t slackBlocks(std::uint64_t blocks) {
  // The file system's own blocks for a file of many blocks (extent or
  // indirect blocks), and a few for the folder's entries.
  return 4 + blocks / 1024;
}

SpaceVerdict ruleOnSpace(const SpaceLook& space, std::uint64_t freedBytes, std::int64_t slots,
                         std::int64_t liveRecords) {
  SpaceVerdict verdict;
  const auto last = static_cast<std::uint64_t>(std::max<std::int64_t>(slots, 0));
  const auto live = static_cast<std::uint64_t>(std::max<std::int64_t>(liveRecords, 0));
  // A file past the process's size limit cannot be written, whatever the disk.
  if (space.fileSizeLimit != 0 && last * kRecordBytes > space.fileSizeLimit) {
    verdict.fit = SpaceFit::kFull;
    verdict.neededBytes = last * kRecordBytes;
    verdict.availableBytes = space.fileSizeLimit;
    return verdict;
  }
  if (!space.known) return verdict;
  const std::uint64_t bs = space.blockSize;
  // The empty slots after the flights go first, then the capacity file, then
  // the flights fill the blocks before the empty slots.
  const std::uint64_t total = blocksFor(last * kRecordBytes, bs);
  const std::uint64_t scanned = last > live ? (live * kRecordBytes) / bs : total;
  const std::uint64_t setUp = total - scanned;
  const std::uint64_t available = usableBlocks(space, freedBytes);
  const std::uint64_t needed = total + kCapacityFileBlocks;
  verdict.neededBytes = needed * bs;
  verdict.availableBytes = available * bs;
  if (needed + slackBlocks(total) <= available) {
    verdict.fit = SpaceFit::kFits;
  } else if (needed <= available) {
    verdict.fit = SpaceFit::kMayNotFit;
  } else {
    verdict.fit = SpaceFit::kFull;
    if (setUp > available) {
      verdict.step = RunStep::kSetUp;
    } else if (setUp + kCapacityFileBlocks > available) {
      verdict.step = RunStep::kCapacityFile;
    } else {
      verdict.step = RunStep::kScan;
      // The first flight that reaches past the blocks left.
      const std::uint64_t blocksLeft = available - setUp - kCapacityFileBlocks;
      verdict.scanRecord = static_cast<std::int64_t>(blocksLeft * bs / kRecordBytes) + 1;
    }
  }
  return verdict;
}

std::int64_t largestFittingCapacity(const SpaceLook& space, std::uint64_t freedBytes) {
  std::uint64_t byLimit = static_cast<std::uint64_t>(kLastRecordNumber);
  if (space.fileSizeLimit != 0) byLimit = std::min(byLimit, space.fileSizeLimit / kRecordBytes);
  if (!space.known) return space.fileSizeLimit != 0 ? static_cast<std::int64_t>(byLimit) : -1;
  const std::uint64_t available = usableBlocks(space, freedBytes);
  // The most blocks of logbook with the capacity file and the slack beside them.
  std::uint64_t low = 0;
  std::uint64_t high = available;
  while (low < high) {
    const std::uint64_t mid = low + (high - low + 1) / 2;
    if (mid + kCapacityFileBlocks + slackBlocks(mid) <= available) {
      low = mid;
    } else {
      high = mid - 1;
    }
  }
  const std::uint64_t bySpace = low * space.blockSize / kRecordBytes;
  return static_cast<std::int64_t>(std::min(bySpace, byLimit));
}

}  // namespace lbc
