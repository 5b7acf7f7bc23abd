// Read-ahead and gathered writes of whole records over one file.
#include "datafiles/record_blocks.h"

#include <algorithm>
#include <cstring>

namespace lbc {
namespace {

// Empties what is gathered however the sending ends: records that the
// system refused are not sent again, and not reported again, at the close.
template <typename Clear>
class ClearOnExit {
 public:
  explicit ClearOnExit(Clear clear) : clear_(clear) {}
  ClearOnExit(const ClearOnExit&) = delete;
  ClearOnExit& operator=(const ClearOnExit&) = delete;
  ~ClearOnExit() { clear_(); }

 private:
  Clear clear_;
};

}  // namespace

std::size_t RecordBlocks::read(std::int64_t offset, std::span<std::uint8_t> record, CallSite site) {
  const std::span<const std::uint8_t> held = readInPlace(offset, record.size(), site);
  const std::size_t count = std::min(record.size(), held.size());
  std::memcpy(record.data(), held.data(), count);
  std::memset(record.data() + count, 0, record.size() - count);
  return count;
}

std::span<std::uint8_t> RecordBlocks::readInPlace(std::int64_t offset, std::size_t length,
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
  return std::span<std::uint8_t>(ahead_).subspan(from, aheadSize_ - from);
}

bool RecordBlocks::write(std::int64_t offset, std::span<const std::uint8_t> record, CallSite site) {
  aheadSize_ = 0;  // what was read ahead may no longer be what the file holds
  staged_ = 0;
  // A file open for reading only refuses the write itself, at once.
  if (file_.access() == FileAccess::kReadOnly) {
    return file_.writeAt(offset, record, site) == record.size();
  }
  // Records of another block go out first: this block's own follow them.
  const bool follows =
      pendingSize_ > 0 && offset == pendingStart_ + static_cast<std::int64_t>(pendingSize_);
  if ((othersSize_ > 0 || (pendingSize_ > 0 && !follows)) && !flush(site)) return false;
  if (pendingSize_ == 0) {
    if (pending_.size() < writeBlockBytes_) pending_.resize(writeBlockBytes_);
    pendingStart_ = offset;
  }
  std::memcpy(pending_.data() + pendingSize_, record.data(), record.size());
  pendingSize_ += record.size();
  return pendingSize_ + record.size() <= pending_.size() || flush(site);
}

std::size_t RecordBlocks::stage(std::int64_t offset, std::span<std::uint8_t> records,
                                std::uint8_t firstByte) {
  staged_ = 0;
  const std::size_t gathered = pendingSize_ + othersSize_;
  const bool follows = offset == pendingStart_ + static_cast<std::int64_t>(gathered);
  if (file_.access() == FileAccess::kReadOnly || pendingSize_ > 0 || (gathered > 0 && !follows) ||
      lent_.size() + 1 >= kRunsPerWrite) {
    return 0;
  }
  aheadSize_ = 0;  // as for write
  // Room to keep them here should the owner of their block need it back
  // before they are sent: reserved, not touched until then.
  if (pending_.capacity() < othersLimit_) pending_.reserve(othersLimit_);
  if (lent_.capacity() < kRunsPerWrite) lent_.reserve(kRunsPerWrite);
  if (gathered == 0) pendingStart_ = offset;
  closeRun();
  runStart_ = records.data();
  stagedAt_ = records.data();
  staged_ = records.size() / recordLength_;
  stagedFirstByte_ = firstByte;
  return staged_;
}

void RecordBlocks::closeRun() {
  if (stagedAt_ != runStart_) lent_.emplace_back(runStart_, stagedAt_ - runStart_);
  runStart_ = stagedAt_;
}

void RecordBlocks::keepOthersHere() noexcept {
  staged_ = 0;
  if (othersSize_ == 0) return;
  closeRun();
  // Nothing of this block's own is gathered while records of another are,
  // and they are never more than the block holds: the room is reserved.
  pending_.resize(std::max({pending_.size(), writeBlockBytes_, othersSize_}));
  for (const std::span<const std::uint8_t> run : lent_) {
    std::memcpy(pending_.data() + pendingSize_, run.data(), run.size());
    pendingSize_ += run.size();
  }
  lent_.clear();
  othersSize_ = 0;
}

bool RecordBlocks::flush(CallSite site) {
  staged_ = 0;
  if (pendingSize_ + othersSize_ == 0) return true;
  closeRun();
  const ClearOnExit sent([this] {
    pendingSize_ = 0;
    othersSize_ = 0;
    lent_.clear();
  });
  const std::size_t size = pendingSize_ + othersSize_;
  const std::size_t written =
      lent_.empty() ? file_.writeAt(pendingStart_, {pending_.data(), pendingSize_}, site)
                    : file_.writeGatheredAt(pendingStart_, lent_, site);
  return settle(pendingStart_, static_cast<std::int64_t>(size), static_cast<std::int64_t>(written),
                site);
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
