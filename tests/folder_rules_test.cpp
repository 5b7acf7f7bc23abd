// The folder's rules as pure decisions: how each kind of entry under a name
// is met, and the disk space in the file system's blocks, against figures
// worked out here by hand.
#include "datafiles/folder_rules.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/failure.h"

namespace lbc {
namespace {

EntryLook entry(EntryKind kind, EntryKind leadsTo = EntryKind::kMissing) {
  EntryLook look;
  look.kind = kind;
  look.leadsTo = kind == EntryKind::kLink ? leadsTo : kind;
  look.hardLinks = 1;
  look.identity = {1, 7};
  look.allocatedBytes = 8192;
  return look;
}

TEST(FolderRules, EachKindOfEntryUnderEachName) {
  const EntryLook logbook = entry(EntryKind::kRegular);
  struct Case {
    const char* what;
    NameRuling ruling;
    int failure;
    RunStep step;
  };
  EntryLook readOnly = entry(EntryKind::kRegular);
  readOnly.readOnly = true;
  EntryLook kept = entry(EntryKind::kRegular);
  kept.removalRefused = true;
  EntryLook secondName = entry(EntryKind::kRegular);  // the logbook's own identity
  const std::vector<Case> cases = {
      {"a missing logbook is made", ruleOnLogbook(entry(EntryKind::kMissing)), 0,
       RunStep::kLogbookOpen},
      {"a folder as the logbook", ruleOnLogbook(entry(EntryKind::kFolder)), kPathFileAccessError,
       RunStep::kNames},
      {"a link leading nowhere as the logbook",
       ruleOnLogbook(entry(EntryKind::kLink, EntryKind::kMissing)), kFileNotFound, RunStep::kNames},
      {"a link to a FIFO as the logbook", ruleOnLogbook(entry(EntryKind::kLink, EntryKind::kFifo)),
       kPathFileAccessError, RunStep::kNames},
      {"a read-only logbook", ruleOnLogbook(readOnly), kPathFileAccessError, RunStep::kReplacement},
      {"another user's logbook in a sticky folder", ruleOnLogbook(kept), kPathFileAccessError,
       RunStep::kReplacement},
      {"a socket as the scratch file", ruleOnScratch(entry(EntryKind::kSocket), logbook),
       kPathFileAccessError, RunStep::kNames},
      {"a device as the capacity file", ruleOnCapacityFile(entry(EntryKind::kDevice)),
       kPathFileAccessError, RunStep::kNames},
      {"a read-only scratch file", ruleOnScratch(readOnly, logbook), kPathFileAccessError,
       RunStep::kScratchMade},
      {"a scratch file the sticky folder keeps", ruleOnScratch(kept, logbook), kPathFileAccessError,
       RunStep::kScratchMade},
      {"a read-only capacity file", ruleOnCapacityFile(readOnly), kPathFileAccessError,
       RunStep::kCapacityFile},
      {"a link as the capacity file is replaced",
       ruleOnCapacityFile(entry(EntryKind::kLink, EntryKind::kFolder)), 0, RunStep::kCapacityFile},
      {"a second name of the logbook as the scratch file", ruleOnScratch(secondName, logbook), 0,
       RunStep::kScratchMade},
      {"a running conversion", ruleOnFolder(0, true, false), kPermissionDenied,
       RunStep::kPassStart},
      {"a folder that cannot be written, no logbook",
       ruleOnFolder(kPathFileAccessError, false, true), kPathFileAccessError,
       RunStep::kLogbookOpen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.ruling.failure, c.failure);
    EXPECT_EQ(c.ruling.step, c.step);
  }
}

TEST(FolderRules, ARemovedScratchFileFreesItsRoomOnlyFromItsLastName) {
  const EntryLook logbook = entry(EntryKind::kRegular);
  EntryLook other = entry(EntryKind::kRegular);
  other.identity = {1, 8};
  EXPECT_EQ(ruleOnScratch(other, logbook).freedBytes, 8192u);
  EXPECT_EQ(ruleOnScratch(logbook, logbook).freedBytes, 0u);  // the logbook's second name
  other.hardLinks = 2;
  EXPECT_EQ(ruleOnScratch(other, logbook).freedBytes, 0u);
  EXPECT_EQ(ruleOnScratch(entry(EntryKind::kLink, EntryKind::kRegular), logbook).freedBytes, 0u);
}

TEST(FolderRules, DiskSpaceInTheFileSystemsBlocks) {
  // 10000 slots are 1,900,000 bytes: 464 blocks of 4096 (463.9 rounded up),
  // and one for VELM.CFG; four more are kept for the file system.
  struct Case {
    const char* what;
    std::uint64_t freeBlocks;
    std::uint64_t freedBytes;
    std::int64_t slots;
    std::int64_t live;
    SpaceFit fit;
    RunStep step;
    std::int64_t scanRecord;
  };
  const std::vector<Case> cases = {
      {"1,900,544 bytes free: more bytes than the slots, fewer blocks", 464, 0, 10000, 7,
       SpaceFit::kFull, RunStep::kCapacityFile, 0},
      {"the new files' blocks exactly: within the slack", 465, 0, 10000, 7, SpaceFit::kMayNotFit,
       RunStep::kSetUp, 0},
      {"the slack over", 469, 0, 10000, 7, SpaceFit::kFits, RunStep::kSetUp, 0},
      {"a leftover scratch file's room counts", 465, 4 * 4096, 10000, 7, SpaceFit::kFits,
       RunStep::kSetUp, 0},
      {"too small for the empty slots", 100, 0, 10000, 7, SpaceFit::kFull, RunStep::kSetUp, 0},
      // 3000 flights fill 139 blocks (570,000 bytes) before the empty slots:
      // 325 blocks of empty slots, VELM.CFG, then 48 blocks are left for the
      // flights, 196,608 bytes, 1034 whole flights; the next does not fit.
      {"full in the scan", 374, 0, 10000, 3000, SpaceFit::kFull, RunStep::kScan, 1035},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SpaceLook space{true, 4096, c.freeBlocks, 0};
    const SpaceVerdict verdict = ruleOnSpace(space, c.freedBytes, c.slots, c.live);
    EXPECT_EQ(verdict.fit, c.fit);
    if (c.fit == SpaceFit::kFull) {
      EXPECT_EQ(verdict.step, c.step);
      EXPECT_EQ(verdict.scanRecord, c.scanRecord);
    }
  }
  // The file-size limit stops the empty slots whatever the disk.
  EXPECT_EQ(ruleOnSpace({true, 4096, 1'000'000, 1'000'000}, 0, 10000, 7).fit, SpaceFit::kFull);
  // The largest capacity: 469 blocks leave 464 for the logbook, 1,900,544
  // bytes, 10002 whole slots.
  EXPECT_EQ(largestFittingCapacity({true, 4096, 469, 0}, 0), 10002);
  EXPECT_EQ(largestFittingCapacity({true, 4096, 1'000'000'000, 0}, 0), 11'302'546);
  EXPECT_EQ(largestFittingCapacity({false, 0, 0, 0}, 0), -1);
}

}  // namespace
}  // namespace lbc
