// Logbook record files over the file-system layer: records are read through
// a read-ahead block and written in gathered blocks of whole records, sent
// before every read and every close; runs of empty slots go out in large
// calls. A written file is synced at its close, or at the close of its next
// opening when it was closed to be reopened.
#include "datafiles/logbook_file.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "core/open_files.h"
#include "datafiles/open_data_file.h"
#include "datafiles/record_blocks.h"
#include "platform/files.h"

namespace lbc {

class LogbookFile::State final : public OpenDataFile {
 public:
  explicit State(std::string_view name) : name(name) {}

  void closeOut(CallSite site) override {
    const ReleaseOnExit release(file);  // given up however the closing ends
    if (!blocks.flush(site)) raiseFatalError(kDiskFull, site);
    // A written file reaches stable storage before it counts as closed, so a
    // new logbook is safe on disk before the old one is removed.
    if (syncAtClose) file.sync(site);
    // A file given up after a fault is not met again.
    if (syncAtClose && file.isOpen()) closedStamp = file.stamp(site);
    file.close(site);
  }

  // "Disk full": the file is closed at once, with the whole records that
  // reached it, before the report.
  [[noreturn]] void diskFull(CallSite site) { releaseThenRaise(kDiskFull, site); }

  // The buffer itself, its record where it is, for a change or a write.
  std::array<std::uint8_t, kRecordLength>& ownBuffer() {
    if (record != buffer.data()) std::memcpy(buffer.data(), record, buffer.size());
    record = buffer.data();
    return buffer;
  }

  std::string name;
  RecordBlocks blocks{file, kRecordLength};
  std::array<std::uint8_t, kRecordLength> buffer{};  // zero bytes at every opening
  // The record the buffer holds: the buffer's own bytes, or after a scan has
  // passed over a slot, that slot where it lies in the read-ahead block.
  const std::uint8_t* record = buffer.data();
  bool syncAtClose = false;  // written, or owed a sync
};

namespace {

std::int64_t recordOffset(std::int32_t n, CallSite site) {
  if (n < 1 || n > kLastRecordNumber) raiseFatalError(kBadRecordNumber, site);
  return (static_cast<std::int64_t>(n) - 1) * kRecordLength;
}

const RecordField& fieldAt(int k, CallSite site) {
  if (k < 1 || k > kRecordFieldCount) raiseFatalError(kIllegalFunctionCall, site);
  return kRecordLayout[static_cast<std::size_t>(k - 1)];
}

LogbookFile openAs(std::string_view name, OpenMode mode, CallSite site) {
  return LogbookFile(openDataFile<LogbookFile::State>(name, mode, site, name));
}

}  // namespace

LogbookFile::LogbookFile(std::shared_ptr<State> state) : FileHandle(std::move(state)) {}

const std::string& LogbookFile::name() const {
  static const std::string none;
  const State* state = anyFile<State>();
  return state != nullptr ? state->name : none;
}

bool LogbookFile::isReachedBy(std::string_view name, CallSite site) const {
  FileIdentity found;
  const State* state = anyFile<State>();
  return state != nullptr && identifyFile(name, found, site) && found == state->file.identity();
}

std::size_t LogbookFile::readRecord(std::int32_t n, CallSite site) {
  State& state = openAs<State>(site);
  const std::int64_t offset = recordOffset(n, site);
  // A record read comes from the file as it is after every earlier write.
  if (!state.blocks.flush(site)) state.diskFull(site);
  state.record = state.buffer.data();
  return state.blocks.read(offset, state.buffer, site);
}

void LogbookFile::writeRecord(std::int32_t n, CallSite site) {
  State& state = openAs<State>(site);
  const std::int64_t offset = recordOffset(n, site);
  state.syncAtClose = true;
  if (!state.blocks.write(offset, state.ownBuffer(), site)) state.diskFull(site);
}

namespace {

// `record` (one whole record) gathered as record n of `to` from a copy, its
// first byte replaced by `typeCode`.
void writeCopyOf(LogbookFile::State& to, std::int32_t n, const std::uint8_t* record, char typeCode,
                 CallSite site) {
  const std::int64_t offset = recordOffset(n, site);
  to.syncAtClose = true;
  std::array<std::uint8_t, kRecordLength> copy;
  std::memcpy(copy.data(), record, copy.size());
  copy[0] = static_cast<std::uint8_t>(typeCode);
  if (!to.blocks.write(offset, copy, site)) to.diskFull(site);
}

}  // namespace

void LogbookFile::writeRecordOf(std::int32_t n, const LogbookFile& source, char typeCode,
                                CallSite site) {
  State& state = openAs<State>(site);
  const State& from = source.openAs<State>(site);
  writeCopyOf(state, n, from.record, typeCode, site);
}

void LogbookFile::writeEmptySlots(std::int32_t first, std::int32_t last,
                                  const std::function<void(std::int32_t)>& betweenBlocks,
                                  CallSite site) {
  State& state = openAs<State>(site);
  if (last < first) return;
  const std::int64_t offset = recordOffset(first, site);
  recordOffset(last, site);
  std::array<std::uint8_t, kRecordLength> emptySlot{};
  emptySlot[0] = 'E';
  state.syncAtClose = true;
  const auto beforeBlock = [&](std::int64_t written) {
    if (betweenBlocks) betweenBlocks(static_cast<std::int32_t>(first + written));
  };
  if (!state.blocks.writeCopies(offset, emptySlot, std::int64_t{last} - first + 1, beforeBlock,
                                site)) {
    state.diskFull(site);
  }
}

std::int64_t LogbookFile::lengthWhenOpened(CallSite site) const {
  return openAs<State>(site).file.openedSize();
}

void LogbookFile::flushWrites(CallSite site) {
  State& state = openAs<State>(site);
  if (!state.blocks.flush(site)) state.diskFull(site);
}

Text LogbookFile::getField(int k, CallSite site) const {
  const State& state = openAs<State>(site);
  const RecordField& field = fieldAt(k, site);
  // One copy of the whole field: this runs for every field of every record.
  return Text(reinterpret_cast<const char*>(state.record) + field.offset,
              static_cast<std::size_t>(field.width));
}

bool LogbookFile::closeForReopening(CallSite site) {
  State& state = openAs<State>(site);
  const bool written = state.syncAtClose;
  state.syncAtClose = false;
  close(site);
  return written;
}

void LogbookFile::syncWhenClosed(CallSite site) { openAs<State>(site).syncAtClose = true; }

void LogbookFile::setField(int k, std::string_view text, CallSite site) {
  State& state = openAs<State>(site);
  const RecordField& field = fieldAt(k, site);
  const std::size_t width = static_cast<std::size_t>(field.width);
  const std::size_t kept = std::min(text.size(), width);
  std::uint8_t* const start = state.ownBuffer().data() + field.offset;
  std::memcpy(start, text.data(), kept);
  std::memset(start + kept, 0x20, width - kept);
}

LogbookFile openLogbookFile(std::string_view name, CallSite site) {
  return openAs(name, OpenMode::kUpdate, site);
}

LogbookFile createLogbookFile(std::string_view name, CallSite site) {
  return openAs(name, OpenMode::kCreateEmpty, site);
}

LogbookFile openLogbookFileReadOnly(std::string_view name, CallSite site) {
  return openAs(name, OpenMode::kReadExisting, site);
}

bool logbookExists(std::string_view name, CallSite site) { return fileExists(name, site); }

namespace {

constexpr std::int32_t kSlotsBetweenCalls = 4096;
constexpr auto kRecordSize = static_cast<std::size_t>(kRecordLength);
constexpr std::uint8_t kEmptySlotCode = 'E';
constexpr std::uint8_t kDeletedSlotCode = 'D';

// After a scan that reached the last slot a record number reaches.
void requireNoSlotPastTheLast(const LogbookFile& logbook, CallSite site) {
  constexpr std::int64_t kBytesOfAllSlots = std::int64_t{kLastRecordNumber} * kRecordLength;
  if (logbook.lengthWhenOpened(site) > kBytesOfAllSlots) raiseFatalError(kBadRecordNumber, site);
}

}  // namespace

// The count reads the file through the read-ahead block, though it needs
// only the type codes: a mapping would copy nothing, but in 256 KiB windows
// it took longer than the copy (a third longer on tmpfs, twice as long on
// ext4), and a file cut short by another program while it is mapped, or a
// disk fault under it, would end the program by a signal, not a report.
std::int32_t LogbookFile::countLiveRecords(const std::function<void()>& nowAndThen, CallSite site) {
  State& state = openAs<State>(site);
  if (!state.blocks.flush(site)) state.diskFull(site);
  std::int32_t live = 0;
  for (std::int32_t slot = 1; slot <= kLastRecordNumber;) {
    if (nowAndThen && slot % kSlotsBetweenCalls == 1) nowAndThen();
    const std::span<const std::uint8_t> held =
        state.blocks.readInPlace(recordOffset(slot, site), kRecordSize, site);
    if (held.empty()) return live;
    // Every slot that starts in the block, a partial last one too.
    const auto slots = static_cast<std::int32_t>(std::min<std::int64_t>(
        (held.size() + kRecordSize - 1) / kRecordSize, std::int64_t{kLastRecordNumber} - slot + 1));
    for (std::int32_t k = 0; k < slots; ++k, ++slot) {
      if (nowAndThen && k > 0 && slot % kSlotsBetweenCalls == 1) nowAndThen();
      const std::uint8_t code = held[static_cast<std::size_t>(k) * kRecordSize];
      if (code == kEmptySlotCode) return live;
      live += code != kDeletedSlotCode ? 1 : 0;
    }
  }
  requireNoSlotPastTheLast(*this, site);
  return live;
}

void LogbookFile::copyLiveRecords(LogbookFile& target, char typeCode, const LiveRecordCopy& hooks,
                                  CallSite site) {
  State& from = openAs<State>(site);
  State& to = target.openAs<State>(site);
  if (!from.blocks.flush(site)) from.diskFull(site);
  const auto code = static_cast<std::uint8_t>(typeCode);
  std::int32_t copied = 0;
  std::int32_t reported = 0;
  const auto report = [&] {
    if (hooks.copied && reported != copied) hooks.copied(copied);
    reported = copied;
  };
  // The live record in the buffer, the first of `whole` whole records that
  // follow one another in the block (none for a partial last slot).
  const auto copyLive = [&](std::uint8_t* record, std::size_t whole) {
    if (hooks.isShown && hooks.isShown({reinterpret_cast<const char*>(record), kRecordSize})) {
      report();
      if (hooks.show) hooks.show(copied + 1);
    }
    if (to.blocks.staged() == 0 && whole > 0) {
      // This record and the live ones after it in the block, where they lie.
      std::size_t run = 1;
      while (run < whole) {
        const std::uint8_t next = record[run * kRecordSize];
        if (next == kEmptySlotCode || next == kDeletedSlotCode) break;
        ++run;
      }
      to.syncAtClose = true;
      to.blocks.stage(recordOffset(copied + 1, site), {record, run * kRecordSize}, code);
    }
    if (to.blocks.staged() > 0) {
      if (!to.blocks.take(site)) to.diskFull(site);
    } else {
      writeCopyOf(to, copied + 1, record, typeCode, site);
    }
    copied += 1;
    if (to.blocks.staged() == 0) report();
  };
  std::uint8_t firstByte = 0;  // of the last slot read, as it was read
  // However the scan ends, the target no longer depends on the read-ahead
  // block, the block (whose type codes were set for the target) is read
  // again before anything else reads it, and the buffer holds the last slot
  // as it was read.
  const auto letGoOfTheBlock = [&]() noexcept {
    to.blocks.keepOthersHere();
    if (from.record != from.buffer.data()) from.ownBuffer()[0] = firstByte;
    from.blocks.dropReadAhead();
  };
  try {
    bool ended = false;  // at an "E" slot or the end of the file
    std::int32_t slot = 1;
    while (!ended && slot <= kLastRecordNumber) {
      if (hooks.nowAndThen && slot % kSlotsBetweenCalls == 1) hooks.nowAndThen();
      // What the target holds of the block goes out before it is read again.
      if (to.blocks.holdsOthers() && !to.blocks.flush(site)) to.diskFull(site);
      const std::span<std::uint8_t> held =
          from.blocks.readInPlace(recordOffset(slot, site), kRecordSize, site);
      const auto whole = static_cast<std::size_t>(std::min<std::int64_t>(
          held.size() / kRecordSize, std::int64_t{kLastRecordNumber} - slot + 1));
      if (whole == 0) {
        // The end of the file: a partial last slot reads as if padded with
        // zero bytes, as a read of it fills the buffer.
        from.buffer.fill(0);
        std::memcpy(from.buffer.data(), held.data(), held.size());
        from.record = from.buffer.data();
        firstByte = from.buffer[0];
        if (held.empty() || firstByte == kEmptySlotCode) break;
        if (firstByte != kDeletedSlotCode) copyLive(from.buffer.data(), 0);
        ++slot;
        continue;
      }
      for (std::size_t k = 0; k < whole; ++k, ++slot) {
        if (hooks.nowAndThen && k > 0 && slot % kSlotsBetweenCalls == 1) hooks.nowAndThen();
        std::uint8_t* const record = held.data() + k * kRecordSize;
        from.record = record;
        firstByte = record[0];
        if (firstByte == kEmptySlotCode) {
          ended = true;
          break;
        }
        if (firstByte != kDeletedSlotCode) copyLive(record, whole - k);
      }
    }
    report();
    if (!ended && slot > kLastRecordNumber) requireNoSlotPastTheLast(*this, site);
    if (to.blocks.holdsOthers() && !to.blocks.flush(site)) to.diskFull(site);
  } catch (...) {
    letGoOfTheBlock();
    throw;
  }
  letGoOfTheBlock();
}

void closeAllFiles(CallSite site) {
  while (anyOpenFile()) closeFirstOpenFile(site);
}

void deleteFile(std::string_view name, CallSite site) {
  if (isOpenInProgram(name, site)) raiseFatalError(kFileAlreadyOpen, site);
  removeFile(name, site);
}

void renameFile(std::string_view oldName, std::string_view newName, CallSite site) {
  if (isOpenInProgram(oldName, site) || isOpenInProgram(newName, site)) {
    raiseFatalError(kFileAlreadyOpen, site);
  }
  renameExistingFile(oldName, newName, site);
}

}  // namespace lbc
