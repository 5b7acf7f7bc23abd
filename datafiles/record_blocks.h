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
// A run of records copied from another file goes into the gathered block in
// one copy: staged there straight from where it was read, then taken into
// what is gathered one record at a time, so that the block is full, and sent,
// at the same record as with one write per record, and a record that is not
// taken never reaches the file.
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
  // 262,010 bytes each: a quarter of the calls that blocks of 65,360 took,
  // and both blocks, with the program, still well under 4 MB resident.
  static constexpr std::size_t kRecordsPerReadBlock = 1379;
  static constexpr std::size_t kRecordsPerWriteBlock = 1379;
  static constexpr std::size_t kCopiesPerPiece = 86;  // 16,340 bytes ...
  static constexpr std::size_t kPiecesPerCall = 64;   // ... 64 times: 1,045,760 a call

  RecordBlocks(SystemFile& file, std::size_t recordLength)
      : file_(file), recordLength_(recordLength) {}

  // Fills `record` from `offset`, zero bytes past the end of the file; gives
  // how many bytes came from the file. What is gathered must be flushed first.
  std::size_t read(std::int64_t offset, std::span<std::uint8_t> record, CallSite site);
  // The bytes from `offset` to the end of the read-ahead block, where they
  // lie in it: at least `length`, fewer only where the file ends (none past
  // its end). The block is read from `offset` first when it does not hold
  // them. Valid until the next read; what is gathered must be flushed first.
  std::span<const std::uint8_t> readInPlace(std::int64_t offset, std::size_t length, CallSite site);
  // Gathers `record` for `offset`; false when the disk took only part of what
  // went out (the file then ends after the last whole record).
  [[nodiscard]] bool write(std::int64_t offset, std::span<const std::uint8_t> record,
                           CallSite site);
  // Sends what is gathered; false as for write.
  [[nodiscard]] bool flush(CallSite site);

  // Copies whole records of `records`, the first byte of each set to
  // `firstByte`, right after what is gathered, as many as the block has room
  // for, when they are for `offset` where what is gathered ends (or nothing
  // is gathered); gives how many (none for a file open for reading only).
  // Staged records are not gathered yet: take gathers them in turn, and
  // every other write or flush drops what is left of them.
  std::size_t stage(std::int64_t offset, std::span<const std::uint8_t> records,
                    std::uint8_t firstByte);
  std::size_t staged() const { return staged_; }
  // Gathers the first staged record; false as for write.
  [[nodiscard]] bool take(CallSite site) {
    pendingSize_ += recordLength_;
    staged_ -= 1;
    return pendingSize_ + recordLength_ <= pending_.size() || flush(site);
  }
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

  SystemFile& file_;
  std::size_t recordLength_;
  std::int64_t writtenEnd_ = 0;  // how far whole writes have taken the file

  std::vector<std::uint8_t> ahead_;  // read ahead from aheadStart_, aheadSize_ bytes of it
  std::size_t aheadSize_ = 0;
  std::int64_t aheadStart_ = 0;
  bool aheadReachesEnd_ = false;  // the block ends where the file ended

  std::vector<std::uint8_t> pending_;  // gathered for pendingStart_, pendingSize_ bytes of it
  std::size_t pendingSize_ = 0;
  std::int64_t pendingStart_ = 0;
  std::size_t staged_ = 0;  // records copied after the gathered ones, not gathered yet
};

}  // namespace lbc
