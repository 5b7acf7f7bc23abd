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
  static constexpr std::size_t kRecordsPerReadBlock = 344;    // 65,360 bytes of whole records
  static constexpr std::size_t kRecordsPerWriteBlock = 1379;  // 262,010 bytes
  static constexpr std::size_t kCopiesPerPiece = 86;          // 16,340 bytes ...
  static constexpr std::size_t kPiecesPerCall = 64;           // ... 64 times: 1,045,760 a call

  RecordBlocks(SystemFile& file, std::size_t recordLength)
      : file_(file), recordLength_(recordLength) {}

  // Fills `record` from `offset`, zero bytes past the end of the file; gives
  // how many bytes came from the file. What is gathered must be flushed first.
  std::size_t read(std::int64_t offset, std::span<std::uint8_t> record, CallSite site);
  // Gathers `record` for `offset`; false when the disk took only part of what
  // went out (the file then ends after the last whole record).
  [[nodiscard]] bool write(std::int64_t offset, std::span<const std::uint8_t> record,
                           CallSite site);
  // Sends what is gathered; false as for write.
  [[nodiscard]] bool flush(CallSite site);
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
};

}  // namespace lbc
