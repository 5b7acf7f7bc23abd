// Read-ahead and gathered writes of whole records over one file.
#include "datafiles/record_blocks.h"

#include <algorithm>

namespace lbc {

std::size_t RecordBlocks::read(std::int64_t offset, std::span<std::uint8_t> record,
                               CallSite site) {
  const std::int64_t aheadEnd = aheadStart_ + static_cast<std::int64_t>(ahead_.size());
  const bool inBlock = offset >= aheadStart_ && !ahead_.empty() &&
                       (offset + static_cast<std::int64_t>(record.size()) <= aheadEnd ||
                        (aheadReachesEnd_ && offset <= aheadEnd));
  if (!inBlock) {
    ahead_.resize(kRecordsPerBlock * recordLength_);
    const std::size_t got = file_.readAt(offset, ahead_, site);
    ahead_.resize(got);
    aheadStart_ = offset;
    aheadReachesEnd_ = got < kRecordsPerBlock * recordLength_;
  }
  const std::size_t from = std::min(static_cast<std::size_t>(offset - aheadStart_), ahead_.size());
  const std::size_t count = std::min(record.size(), ahead_.size() - from);
  const auto start = ahead_.begin() + static_cast<std::ptrdiff_t>(from);
  std::fill(std::copy_n(start, count, record.begin()), record.end(), std::uint8_t{0});
  return count;
}

bool RecordBlocks::write(std::int64_t offset, std::span<const std::uint8_t> record,
                         CallSite site) {
  ahead_.clear();  // what was read ahead may no longer be what the file holds
  const bool follows =
      !pending_.empty() && offset == pendingStart_ + static_cast<std::int64_t>(pending_.size());
  if (!pending_.empty() && !follows && !flush(site)) return false;
  if (pending_.empty()) {
    pending_.reserve(kRecordsPerBlock * recordLength_);
    pendingStart_ = offset;
  }
  pending_.insert(pending_.end(), record.begin(), record.end());
  return pending_.size() < kRecordsPerBlock * recordLength_ || flush(site);
}

bool RecordBlocks::flush(CallSite site) {
  if (pending_.empty()) return true;
  const std::size_t written = file_.writeAt(pendingStart_, pending_, site);
  const std::size_t size = pending_.size();
  pending_.clear();
  if (written == size) {
    knownEnd_ = std::max(knownEnd_, pendingStart_ + static_cast<std::int64_t>(size));
    return true;
  }
  // The disk is full: no cut record is left at the end of the file.
  const std::int64_t whole =
      pendingStart_ + static_cast<std::int64_t>(written / recordLength_ * recordLength_);
  if (whole >= knownEnd_ && file_.isRegularFile()) file_.truncate(whole, site);
  return false;
}

}  // namespace lbc
