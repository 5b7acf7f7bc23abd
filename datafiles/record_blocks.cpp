// Read-ahead and gathered writes of whole records over one file.
#include "datafiles/record_blocks.h"

#include <algorithm>

namespace lbc {
namespace {

// Empties the gathered records however the sending ends: records that the
// system refused are not sent again, and not reported again, at the close.
class ClearOnExit {
 public:
  explicit ClearOnExit(std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
  ClearOnExit(const ClearOnExit&) = delete;
  ClearOnExit& operator=(const ClearOnExit&) = delete;
  ~ClearOnExit() { bytes_.clear(); }

 private:
  std::vector<std::uint8_t>& bytes_;
};

}  // namespace

std::size_t RecordBlocks::read(std::int64_t offset, std::span<std::uint8_t> record, CallSite site) {
  const std::int64_t aheadEnd = aheadStart_ + static_cast<std::int64_t>(ahead_.size());
  const bool inBlock = offset >= aheadStart_ && !ahead_.empty() &&
                       (offset + static_cast<std::int64_t>(record.size()) <= aheadEnd ||
                        (aheadReachesEnd_ && offset <= aheadEnd));
  if (!inBlock) {
    ahead_.resize(blockBytes());
    const std::size_t got = file_.readAt(offset, ahead_, site);
    ahead_.resize(got);
    aheadStart_ = offset;
    aheadReachesEnd_ = got < blockBytes();
  }
  const std::size_t from = std::min(static_cast<std::size_t>(offset - aheadStart_), ahead_.size());
  const std::size_t count = std::min(record.size(), ahead_.size() - from);
  const auto start = ahead_.begin() + static_cast<std::ptrdiff_t>(from);
  std::fill(std::copy_n(start, count, record.begin()), record.end(), std::uint8_t{0});
  return count;
}

bool RecordBlocks::write(std::int64_t offset, std::span<const std::uint8_t> record, CallSite site) {
  ahead_.clear();  // what was read ahead may no longer be what the file holds
  // A file open for reading only refuses the write itself, at once.
  if (file_.access() == FileAccess::kReadOnly) {
    return file_.writeAt(offset, record, site) == record.size();
  }
  const bool follows =
      !pending_.empty() && offset == pendingStart_ + static_cast<std::int64_t>(pending_.size());
  if (!pending_.empty() && !follows && !flush(site)) return false;
  if (pending_.empty()) {
    pending_.reserve(blockBytes());
    pendingStart_ = offset;
  }
  pending_.insert(pending_.end(), record.begin(), record.end());
  return pending_.size() < blockBytes() || flush(site);
}

bool RecordBlocks::flush(CallSite site) {
  if (pending_.empty()) return true;
  const ClearOnExit sent(pending_);
  const std::int64_t size = static_cast<std::int64_t>(pending_.size());
  const std::int64_t written =
      static_cast<std::int64_t>(file_.writeAt(pendingStart_, pending_, site));
  const std::int64_t reached = pendingStart_ + written;
  if (written == size) {
    writtenEnd_ = std::max(writtenEnd_, reached);
    return true;
  }
  // The disk is full. A record cut short where the file grew is taken off
  // again, so the file ends after a whole record, or where it ended before.
  const std::int64_t whole = pendingStart_ + written / static_cast<std::int64_t>(recordLength_) *
                                                 static_cast<std::int64_t>(recordLength_);
  const std::int64_t knownEnd = std::max(writtenEnd_, file_.openedSize());
  if (reached > knownEnd && file_.isRegularFile()) file_.truncate(std::max(whole, knownEnd), site);
  return false;
}

}  // namespace lbc
