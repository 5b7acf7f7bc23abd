// Read-ahead and gathered writes of whole records over one file.
#include "datafiles/record_blocks.h"

#include <algorithm>
#include <cstring>

namespace lbc {
namespace {

// Empties the gathered records however the sending ends: records that the
// system refused are not sent again, and not reported again, at the close.
class ClearOnExit {
 public:
  explicit ClearOnExit(std::size_t& size) : size_(size) {}
  ClearOnExit(const ClearOnExit&) = delete;
  ClearOnExit& operator=(const ClearOnExit&) = delete;
  ~ClearOnExit() { size_ = 0; }

 private:
  std::size_t& size_;
};

}  // namespace

std::size_t RecordBlocks::read(std::int64_t offset, std::span<std::uint8_t> record, CallSite site) {
  const std::span<const std::uint8_t> held = readInPlace(offset, record.size(), site);
  const std::size_t count = std::min(record.size(), held.size());
  std::memcpy(record.data(), held.data(), count);
  std::memset(record.data() + count, 0, record.size() - count);
  return count;
}

std::span<const std::uint8_t> RecordBlocks::readInPlace(std::int64_t offset, std::size_t length,
                                                        CallSite site) {
  const std::int64_t aheadEnd = aheadStart_ + static_cast<std::int64_t>(aheadSize_);
  const bool inBlock = offset >= aheadStart_ && aheadSize_ > 0 &&
                       (offset + static_cast<std::int64_t>(length) <= aheadEnd ||
                        (aheadReachesEnd_ && offset <= aheadEnd));
  if (!inBlock) {
    const std::size_t blockBytes = kRecordsPerReadBlock * recordLength_;
    if (ahead_.size() < blockBytes) ahead_.resize(blockBytes);
    aheadSize_ = 0;  // nothing is kept of a read that fails
    aheadSize_ = file_.readAt(offset, ahead_, site);
    aheadStart_ = offset;
    aheadReachesEnd_ = aheadSize_ < blockBytes;
  }
  const std::size_t from = std::min(static_cast<std::size_t>(offset - aheadStart_), aheadSize_);
  return std::span<const std::uint8_t>(ahead_).subspan(from, aheadSize_ - from);
}

bool RecordBlocks::write(std::int64_t offset, std::span<const std::uint8_t> record, CallSite site) {
  aheadSize_ = 0;  // what was read ahead may no longer be what the file holds
  staged_ = 0;
  // A file open for reading only refuses the write itself, at once.
  if (file_.access() == FileAccess::kReadOnly) {
    return file_.writeAt(offset, record, site) == record.size();
  }
  const bool follows =
      pendingSize_ > 0 && offset == pendingStart_ + static_cast<std::int64_t>(pendingSize_);
  if (pendingSize_ > 0 && !follows && !flush(site)) return false;
  if (pendingSize_ == 0) {
    const std::size_t blockBytes = kRecordsPerWriteBlock * recordLength_;
    if (pending_.size() < blockBytes) pending_.resize(blockBytes);
    pendingStart_ = offset;
  }
  std::memcpy(pending_.data() + pendingSize_, record.data(), record.size());
  pendingSize_ += record.size();
  return pendingSize_ + record.size() <= pending_.size() || flush(site);
}

std::size_t RecordBlocks::stage(std::int64_t offset, std::span<const std::uint8_t> records,
                                std::uint8_t firstByte) {
  staged_ = 0;
  const bool follows = offset == pendingStart_ + static_cast<std::int64_t>(pendingSize_);
  if (file_.access() == FileAccess::kReadOnly || (pendingSize_ > 0 && !follows)) return 0;
  aheadSize_ = 0;  // as for write
  if (pendingSize_ == 0) {
    const std::size_t blockBytes = kRecordsPerWriteBlock * recordLength_;
    if (pending_.size() < blockBytes) pending_.resize(blockBytes);
    pendingStart_ = offset;
  }
  const std::size_t room = (pending_.size() - pendingSize_) / recordLength_;
  const std::size_t count = std::min(records.size() / recordLength_, room);
  std::uint8_t* const start = pending_.data() + pendingSize_;
  std::memcpy(start, records.data(), count * recordLength_);
  for (std::size_t k = 0; k < count; ++k) start[k * recordLength_] = firstByte;
  staged_ = count;
  return count;
}

bool RecordBlocks::flush(CallSite site) {
  staged_ = 0;
  if (pendingSize_ == 0) return true;
  const ClearOnExit sent(pendingSize_);
  const std::span<const std::uint8_t> gathered(pending_.data(), pendingSize_);
  const std::size_t written = file_.writeAt(pendingStart_, gathered, site);
  return settle(pendingStart_, static_cast<std::int64_t>(gathered.size()),
                static_cast<std::int64_t>(written), site);
}

bool RecordBlocks::writeCopies(std::int64_t offset, std::span<const std::uint8_t> record,
                               std::int64_t count,
                               const std::function<void(std::int64_t)>& betweenCalls,
                               CallSite site) {
  if (!flush(site)) return false;
  aheadSize_ = 0;
  std::vector<std::uint8_t> piece(kCopiesPerPiece * record.size());
  for (std::size_t copy = 0; copy < kCopiesPerPiece; ++copy) {
    std::memcpy(piece.data() + copy * record.size(), record.data(), record.size());
  }
  const auto length = static_cast<std::int64_t>(record.size());
  constexpr auto kPerCall = static_cast<std::int64_t>(kCopiesPerPiece * kPiecesPerCall);
  for (std::int64_t done = 0; count > 0;) {
    if (betweenCalls) betweenCalls(done);
    // Whole pieces, or the copies left when fewer than a piece are.
    std::int64_t copies = std::min(count, kPerCall);
    std::span<const std::uint8_t> sent = piece;
    std::size_t times = static_cast<std::size_t>(copies) / kCopiesPerPiece;
    if (times == 0) {
      sent = sent.first(static_cast<std::size_t>(copies * length));
      times = 1;
    } else {
      copies = static_cast<std::int64_t>(times * kCopiesPerPiece);
    }
    const std::size_t written = file_.writeRepeatedAt(offset, sent, times, site);
    if (!settle(offset, copies * length, static_cast<std::int64_t>(written), site)) return false;
    offset += copies * length;
    count -= copies;
    done += copies;
  }
  return true;
}

bool RecordBlocks::settle(std::int64_t start, std::int64_t size, std::int64_t written,
                          CallSite site) {
  const std::int64_t reached = start + written;
  if (written == size) {
    writtenEnd_ = std::max(writtenEnd_, reached);
    return true;
  }
  // The disk is full. A record cut short where the file grew is taken off
  // again, so the file ends after a whole record, or where it ended before.
  const auto length = static_cast<std::int64_t>(recordLength_);
  const std::int64_t whole = start + written / length * length;
  const std::int64_t knownEnd = std::max(writtenEnd_, file_.openedSize());
  if (reached > knownEnd) file_.truncate(std::max(whole, knownEnd), site);
  return false;
}

}  // namespace lbc
