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

  std::string name;
  RecordBlocks blocks{file, kRecordLength};
  std::array<std::uint8_t, kRecordLength> buffer{};  // zero bytes at every opening
  bool syncAtClose = false;                          // written, or owed a sync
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

// The files closed for reopening and not opened again yet: the close of
// their next opening syncs them.
std::vector<FileIdentity>& filesOwedASync() {
  static std::vector<FileIdentity> owed;
  return owed;
}

LogbookFile openAs(std::string_view name, OpenMode mode, CallSite site) {
  const auto state = openDataFile<LogbookFile::State>(name, mode, site, name);
  std::vector<FileIdentity>& owed = filesOwedASync();
  const auto found = std::find(owed.begin(), owed.end(), state->file.identity());
  if (found != owed.end()) {
    owed.erase(found);
    state->syncAtClose = true;
  }
  return LogbookFile(state);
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
  return state.blocks.read(offset, state.buffer, site);
}

void LogbookFile::writeRecord(std::int32_t n, CallSite site) {
  State& state = openAs<State>(site);
  const std::int64_t offset = recordOffset(n, site);
  state.syncAtClose = true;
  if (!state.blocks.write(offset, state.buffer, site)) state.diskFull(site);
}

void LogbookFile::writeRecordOf(std::int32_t n, const LogbookFile& source, char typeCode,
                                CallSite site) {
  State& state = openAs<State>(site);
  const State& from = source.openAs<State>(site);
  const std::int64_t offset = recordOffset(n, site);
  std::array<std::uint8_t, kRecordLength> record = from.buffer;
  record[0] = static_cast<std::uint8_t>(typeCode);
  state.syncAtClose = true;
  if (!state.blocks.write(offset, record, site)) state.diskFull(site);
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
  return Text(reinterpret_cast<const char*>(state.buffer.data()) + field.offset,
              static_cast<std::size_t>(field.width));
}

std::string_view LogbookFile::fieldInPlace(int k, CallSite site) const {
  const State& state = openAs<State>(site);
  const RecordField& field = fieldAt(k, site);
  return {reinterpret_cast<const char*>(state.buffer.data()) + field.offset,
          static_cast<std::size_t>(field.width)};
}

void LogbookFile::closeForReopening(CallSite site) {
  State& state = openAs<State>(site);
  if (state.syncAtClose) filesOwedASync().push_back(state.file.identity());
  state.syncAtClose = false;
  close(site);
}

void LogbookFile::setField(int k, std::string_view text, CallSite site) {
  State& state = openAs<State>(site);
  const RecordField& field = fieldAt(k, site);
  const std::size_t width = static_cast<std::size_t>(field.width);
  const std::size_t kept = std::min(text.size(), width);
  std::uint8_t* const start = state.buffer.data() + field.offset;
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

void forEachLiveRecord(LogbookFile& logbook, const std::function<void()>& visitLive,
                       const std::function<void()>& nowAndThen, CallSite site) {
  constexpr int kTypeCodeField = 1;
  constexpr std::int32_t kSlotsBetweenCalls = 4096;
  for (std::int32_t slot = 1; slot <= kLastRecordNumber; ++slot) {
    if (nowAndThen && slot % kSlotsBetweenCalls == 1) nowAndThen();
    if (logbook.readRecord(slot, site) == 0) return;
    const std::string_view code = logbook.fieldInPlace(kTypeCodeField, site);
    if (code == "E") return;
    if (code != "D") visitLive();
  }
  constexpr std::int64_t kBytesOfAllSlots = std::int64_t{kLastRecordNumber} * kRecordLength;
  if (logbook.lengthWhenOpened(site) > kBytesOfAllSlots) raiseFatalError(kBadRecordNumber, site);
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
