// The transfers of a logbook file in large blocks. The format asks for
// 190-byte records, not for 190-byte system calls: records are read through a
// read-ahead block of whole records, written records are gathered while they
// follow one another and go out in one write, and a long run of copies of one
// record (the empty slots of a new logbook) goes out in calls of about 1 MB
// sent from one small block.
//
// What is gathered reaches the file when the block is full, when a record is
// written elsewhere, and when the owner flushes (before any read, before
// anything changes on the screen, before the file is closed), so that every
// failure shows at the same point of the run as with one write per record.
//
// A run of records of another file is gathered where it lies, in that file's
// read-ahead block, without a copy: staged there, then taken one record at a
// time (its first byte set in place), so that a record that is not taken
// never reaches the file. The runs go out in one gathered write, which the
// owner of that block sends before the block is read again; should it need
// the block back before then, they are copied into this block first.
// A write that the disk cuts short leaves no cut record where the file grew;
// what the system refused is dropped, never sent or reported twice. A file
// open for reading only refuses each write at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "core/failure.h"
#include "platform/files.h"

namespace lbc {

class RecordBlocks {
 public:
  // 524,020 bytes read ahead: the scan's writes go out from this block, and
  // on ext4 writes of 262,010 bytes took 5 % longer than writes of 1 MB, these
  // 1 %. The gathered block of the file's own records is 262,010 bytes; it is
  // not touched while the scan writes, so the program stays well under 4 MB
  // resident.
  static constexpr std::size_t kRecordsPerReadBlock = 2758;
  static constexpr std::size_t kRecordsPerWriteBlock = 1379;
  static constexpr std::size_t kCopiesPerPiece = 86;  // 16,340 bytes ...
  static constexpr std::size_t kPiecesPerCall = 64;   // ... 64 times: 1,045,760 a call
  // Records gathered from another block before they are sent: as many as a
  // read-ahead block holds, in runs apart by deleted slots (at most 1,379).
  static constexpr std::size_t kRunsPerWrite = 1536;

  RecordBlocks(SystemFile& file, std::size_t recordLength)
      : file_(file),
        recordLength_(recordLength),
        writeBlockBytes_(kRecordsPerWriteBlock * recordLength),
        othersLimit_(kRecordsPerReadBlock * recordLength) {}

  // Fills `record` from `offset`, zero bytes past the end of the file; gives
  // how many bytes came from the file. What is gathered must be flushed first.
  std::size_t read(std::int64_t offset, std::span<std::uint8_t> record, CallSite site);
  // The bytes from `offset` to the end of the read-ahead block, where they
  // lie in it: at least `length`, fewer only where the file ends (none past
  // its end). The block is read from `offset` first when it does not hold
  // them. Valid until the next read; what is gathered must be flushed first.
  // They may be changed there (to be written elsewhere from where they lie),
  // for as long as they are held: dropReadAhead before anything else reads.
  std::span<std::uint8_t> readInPlace(std::int64_t offset, std::size_t length, CallSite site);
  // Forgets what was read ahead: the next read comes from the file.
  void dropReadAhead() { aheadSize_ = 0; }
  // Gathers `record` for `offset`; false when the disk took only part of what
  // went out (the file then ends after the last whole record).
  [[nodiscard]] bool write(std::int64_t offset, std::span<const std::uint8_t> record,
                           CallSite site);
  // Sends what is gathered; false as for write.
  [[nodiscard]] bool flush(CallSite site);

  // Stages whole records of `records`, which lie in another block (another
  // file's read-ahead block) and stay there unchanged until what is gathered
  // is sent, to be gathered right after what is gathered, when they are for
  // `offset` where that ends (or nothing is gathered) and nothing of this
  // block's own is gathered; gives how many (none for a file open for
  // reading only). Staged records are not gathered yet: take gathers them in
  // turn, their first byte set to `firstByte` where they lie, and every
  // other write or flush drops what is left of them.
  std::size_t stage(std::int64_t offset, std::span<std::uint8_t> records, std::uint8_t firstByte);
  std::size_t staged() const { return staged_; }
  // Whether records that lie in another block are gathered.
  bool holdsOthers() const { return othersSize_ > 0; }
  // Gathers the first staged record; false as for write.
  [[nodiscard]] bool take(CallSite site) {
    *stagedAt_ = stagedFirstByte_;
    stagedAt_ += recordLength_;
    staged_ -= 1;
    othersSize_ += recordLength_;
    return othersSize_ + recordLength_ <= othersLimit_ || flush(site);
  }
  // Copies what is gathered from another block into this one, so that it no
  // longer depends on that block (when a scan ends without sending it).
  void keepOthersHere() noexcept;
  // Writes `count` copies of `record` from `offset`, after what is gathered;
  // `betweenCalls` runs before each call with the copies written so far.
  // False as for write.
  [[nodiscard]] bool writeCopies(std::int64_t offset, std::span<const std::uint8_t> record,
                                 std::int64_t count,
                                 const std::function<void(std::int64_t)>& betweenCalls,
                                 CallSite site);

 private:
  // After a write of `size` bytes from `start` that took `written`: true when
  // it took them all; else the cut record is taken off where the file grew.
  bool settle(std::int64_t start, std::int64_t size, std::int64_t written, CallSite site);

  // The runs taken from another block, the one being taken last.
  void closeRun();

  SystemFile& file_;
  std::size_t recordLength_;
  std::size_t writeBlockBytes_;
  std::size_t othersLimit_;      // bytes of another block's records gathered at most
  std::int64_t writtenEnd_ = 0;  // how far whole writes have taken the file

  std::vector<std::uint8_t> ahead_;  // read ahead from aheadStart_, aheadSize_ bytes of it
  std::size_t aheadSize_ = 0;
  std::int64_t aheadStart_ = 0;
  bool aheadReachesEnd_ = false;  // the block ends where the file ended

  // Gathered for pendingStart_: pendingSize_ bytes of pending_, or else the
  // runs of lent_ and then the run from runStart_ to stagedAt_, othersSize_
  // bytes in all, where they lie in another block.
  std::vector<std::uint8_t> pending_;
  std::size_t pendingSize_ = 0;
  std::int64_t pendingStart_ = 0;
  std::vector<std::span<const std::uint8_t>> lent_;
  std::size_t othersSize_ = 0;
  std::uint8_t* runStart_ = nullptr;
  std::uint8_t* stagedAt_ = nullptr;  // the first staged record, where it lies
  std::size_t staged_ = 0;            // records staged, not gathered yet
  std::uint8_t stagedFirstByte_ = 0;
};

}  // namespace lbc
