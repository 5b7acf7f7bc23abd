// The folder's transaction over the file-system layer. What the logbook was
// is kept as the system's stamp of it (which file, its length, its times);
// where the times cannot tell a later change (a file system that keeps
// whole seconds, or a file changed a moment before), a digest of its bytes
// is kept too and taken again before the replacement.
#include "datafiles/logbook_folder.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "datafiles/open_data_file.h"
#include "platform/files.h"
#include "platform/signals.h"

namespace lbc {

struct LogbookFolder::State {
  std::string logbook;        // where the logbook is
  std::string scratch;        // the scratch file beside it, as created
  std::string scratchRename;  // the same, as the rename names it
  std::vector<SystemFile> holds;
  std::optional<FileStamp> watched;
  std::optional<std::uint64_t> watchedDigest;
  bool capacityFileWritten = false;
  bool scratchOwesASync = false;  // closed for reopening after it was written
};

namespace {

// A digest of every byte of the file, read in large blocks.
std::uint64_t digestOfFile(const std::string& name, CallSite site) {
  SystemFile file = openFile(name, OpenMode::kReadExisting, site);
  std::vector<std::uint8_t> block(std::size_t{1} << 20);
  std::uint64_t digest = 0xcbf29ce484222325u;
  std::int64_t offset = 0;
  for (;;) {
    const std::size_t read = file.readAt(offset, block, site);
    std::size_t i = 0;
    for (; i + 8 <= read; i += 8) {
      std::uint64_t word;
      std::memcpy(&word, block.data() + i, 8);
      digest = (digest ^ word) * 0x100000001b3u;
      digest ^= digest >> 29;
    }
    for (; i < read; ++i) digest = (digest ^ block[i]) * 0x100000001b3u;
    offset += static_cast<std::int64_t>(read);
    if (read < block.size()) break;
  }
  file.close(site);
  return digest ^ static_cast<std::uint64_t>(offset);
}

// Stops the run when `name` no longer leads to the file `stamp` describes,
// or that file has changed since.
// Stops the run when `name` leads to no file ("File not found"), or to
// another file or one changed since `stamp` ("Permission denied").
void requireAsStamped(const std::string& name, const FileStamp& stamp, CallSite site) {
  FileStamp now;
  if (!stampEntry(name, now, site)) raiseFatalError(kFileNotFound, site);
  if (!now.sameFileAs(stamp)) raiseFatalError(kPermissionDenied, site);
}

const OpenDataFile& openedFile(const LogbookFile& file, CallSite site) {
  const OpenDataFile* opened = dataFileOf(file);
  if (opened == nullptr) raiseFatalError(kIllegalFunctionCall, site);
  return *opened;
}

}  // namespace

std::string logbookLocation(CallSite site) {
  // The logbook's own name stays as it is spelt here, so that an entry spelt
  // otherwise is given it; a link's target keeps the name it has.
  return entryKindOf(kLogbookName, site) == EntryKind::kLink ? linkedName(kLogbookName, site)
                                                             : std::string(kLogbookName);
}

LogbookFolder::LogbookFolder(CallSite site) : state_(std::make_unique<State>()) {
  State& state = *state_;
  state.logbook = logbookLocation(site);
  state.scratch = nameBeside(state.logbook, kScratchName);
  state.scratchRename = nameBeside(state.logbook, kScratchRenameName);
  const std::string capacityScratch = textOutputScratchName(kCapacityFileName);
  const std::array<std::string_view, 4> names{state.logbook, state.scratch, kCapacityFileName,
                                              capacityScratch};
  // Every spelling is looked up first: two of one name stop the run before
  // anything is judged by either.
  for (const std::string_view name : names) resolveFileName(name, site);
  for (const std::string_view name : names) {
    if (isSpecialFile(name, site)) raiseFatalError(kPathFileAccessError, site);
  }

  state.holds.push_back(holdFolder(".", site));
  const std::string logbookFolder = folderOfName(state.logbook);
  FileIdentity here;
  FileIdentity there;
  // One folder is held once: a second hold of it would meet the first.
  if (identifyFile(".", here, site) && identifyFile(logbookFolder, there, site) && here != there) {
    state.holds.push_back(holdFolder(logbookFolder, site));
  }
}

LogbookFolder::~LogbookFolder() = default;

const std::string& LogbookFolder::logbookName() const { return state_->logbook; }

void LogbookFolder::adoptLoneScratchFile(CallSite site) {
  const State& state = *state_;
  if (entryKindOf(state.logbook, site) != EntryKind::kMissing ||
      entryKindOf(state.scratchRename, site) != EntryKind::kRegular) {
    return;
  }
  const TerminationSignalsHeld held;
  renameFile(state.scratchRename, state.logbook, site);
  syncFolderOf(state.logbook, site);
}

void LogbookFolder::watchLogbook(CallSite site) {
  State& state = *state_;
  FileStamp stamp;
  if (!stampEntry(state.logbook, stamp, site)) return;  // made when it is opened
  state.watched = stamp;
  if (!stamp.timesTell) state.watchedDigest = digestOfFile(state.logbook, site);
}

LogbookFile LogbookFolder::openOldLogbook(CallSite site) {
  State& state = *state_;
  LogbookFile logbook = openLogbookFile(state.logbook, site);
  const FileStamp opened = openedFile(logbook, site).file.stamp(site);
  if (!state.watched) {
    // Made empty by this open: there was nothing to read before it.
    state.watched = opened;
    if (!opened.timesTell) state.watchedDigest = digestOfFile(state.logbook, site);
  } else if (!opened.sameFileAs(*state.watched)) {
    raiseFatalError(kPermissionDenied, site);
  }
  return logbook;
}

LogbookFile LogbookFolder::createScratchFile(const LogbookFile& oldLogbook, CallSite site) {
  State& state = *state_;
  if (oldLogbook.isReachedBy(state.scratch, site)) {
    // The logbook keeps its own name and every byte; only its count of names
    // (and so its status time) changes, and the watch follows that.
    requireAsStamped(state.logbook, *state.watched, site);
    removeFile(state.scratch, site);
    FileStamp now;
    if (!stampEntry(state.logbook, now, site)) raiseFatalError(kFileNotFound, site);
    if (now.identity != state.watched->identity || now.size != state.watched->size ||
        now.modified != state.watched->modified) {
      raiseFatalError(kPermissionDenied, site);
    }
    state.watched->changed = now.changed;
  }
  return createLogbookFile(state.scratch, site);
}

void LogbookFolder::closeScratchForReopening(LogbookFile& scratch, CallSite site) {
  state_->scratchOwesASync = scratch.closeForReopening(site) || state_->scratchOwesASync;
}

LogbookFile LogbookFolder::reopenScratchFile(CallSite site) {
  LogbookFile scratch = openLogbookFile(state_->scratch, site);
  if (state_->scratchOwesASync) scratch.syncWhenClosed(site);
  state_->scratchOwesASync = false;
  return scratch;
}

TextOutputFile LogbookFolder::openCapacityFile(CallSite site) {
  TextOutputFile file = openTextOutput(kCapacityFileName, site);
  state_->capacityFileWritten = true;
  return file;
}

void LogbookFolder::replaceLogbook(const LogbookFile& oldLogbook, const LogbookFile& newLogbook,
                                   CallSite site) {
  const State& state = *state_;
  const std::string& logbookName = state.logbook;
  if (!logbookExists(logbookName, site) || !logbookExists(state.scratchRename, site)) {
    raiseFatalError(kFileNotFound, site);
  }
  if (!oldLogbook.isReachedBy(logbookName, site) ||
      !newLogbook.isReachedBy(state.scratchRename, site)) {
    raiseFatalError(kPermissionDenied, site);
  }
  if (isOpenInProgram(logbookName, site) || isOpenInProgram(state.scratchRename, site)) {
    raiseFatalError(kFileAlreadyOpen, site);
  }
  // Never over a logbook that changed beside the program since it was read,
  // nor with a new one that is not what this run wrote.
  requireAsStamped(logbookName, *state.watched, site);
  if (state.watchedDigest && digestOfFile(logbookName, site) != *state.watchedDigest) {
    raiseFatalError(kPermissionDenied, site);
  }
  const OpenDataFile& scratch = openedFile(newLogbook, site);
  if (!scratch.closedStamp) raiseFatalError(kIllegalFunctionCall, site);
  requireAsStamped(state.scratchRename, *scratch.closedStamp, site);

  syncFolderOf(logbookName, site);
  const TerminationSignalsHeld held;
  const std::string oldEntry = resolveFileName(logbookName, site);
  replaceFile(state.scratchRename, oldEntry, site);
  if (oldEntry != logbookName) {
    // The new logbook has the old entry's spelling now; it takes the
    // logbook's own in a second step, with a logbook in the folder all along.
    syncFolderOf(logbookName, site);
    respellFile(oldEntry, logbookName, site);
  }
  syncFolderOf(logbookName, site);
  if (state.capacityFileWritten) putTextOutputInPlace(kCapacityFileName, site);
}

}  // namespace lbc
