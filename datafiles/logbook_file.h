// The logbook record file: fixed 190-byte records numbered from 1, read and
// written one whole record at a time through the file's one record buffer,
// which is laid out as 26 fixed-width text fields. Also the closing of every
// open file and the delete and rename of files that are not open.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/failure.h"
#include "core/text.h"
#include "datafiles/file_handle.h"

namespace lbc {

inline constexpr int kRecordLength = 190;
inline constexpr int kRecordFieldCount = 26;
// The last record whose first byte, (n - 1) * 190, fits a signed 32-bit offset.
inline constexpr std::int32_t kLastRecordNumber = 11'302'546;

// One field of a record: where it starts in the record and how wide it is.
struct RecordField {
  int offset;
  int width;
};

// Fields 1 to 26 at indexes 0 to 25: widths 1, 8, 15, 6, 6, 6, eighteen of 5,
// 8 and 50. Field 1 is the record type code.
inline constexpr std::array<RecordField, kRecordFieldCount> kRecordLayout = [] {
  constexpr std::array<int, kRecordFieldCount> widths{1, 8, 15, 6, 6, 6, 5, 5, 5, 5, 5, 5, 5,
                                                      5, 5, 5,  5, 5, 5, 5, 5, 5, 5, 5, 8, 50};
  std::array<RecordField, kRecordFieldCount> layout{};
  int offset = 0;
  for (std::size_t k = 0; k < widths.size(); ++k) {
    layout[k] = RecordField{offset, widths[k]};
    offset += widths[k];
  }
  return layout;
}();

class LogbookFile;

// Field k (1 to 26) of the whole record `record`, where it lies.
constexpr std::string_view fieldOf(std::string_view record, int k) {
  const RecordField& field = kRecordLayout[static_cast<std::size_t>(k - 1)];
  return {record.data() + field.offset, static_cast<std::size_t>(field.width)};
}

// What the conversion's scan asks of its caller about each live record, the
// record in the scanned file's buffer (where it lies in the read-ahead block).
struct LiveRecordCopy {
  // Whether the record, its 190 bytes given, is shown: the records before it
  // are then gathered in the target, and `show` runs before it is, with the
  // slot it will take.
  std::function<bool(std::string_view record)> isShown;
  std::function<void(std::int32_t slot)> show;
  // How many records the target has been given so far; after each run of
  // them, before a record is shown and at the end.
  std::function<void(std::int32_t copied)> copied;
  // Before the first slot and then every 4,096 slots: a long scan keeps the
  // screen shown through it.
  std::function<void()> nowAndThen;
};

// A logbook file open for record access, or a handle of none (default, or
// after closing). Copies are handles of the same open file.
class LogbookFile : public FileHandle {
 public:
  class State;

  LogbookFile() = default;
  explicit LogbookFile(std::shared_ptr<State> state);
  // The name as it was passed when the file was opened.
  const std::string& name() const;
  // Whether `name` leads to the very file this handle opened, also after it
  // is closed (the handle remembers which file on disk it was).
  bool isReachedBy(std::string_view name, CallSite site = CallSite::current()) const;

  // Fills the record buffer from record n, with zero bytes past the end of
  // the file; gives how many bytes came from the file (190, fewer for a
  // partial last record, 0 for a record wholly beyond the end).
  std::size_t readRecord(std::int32_t n, CallSite site = CallSite::current());
  // Writes the record buffer as record n. Records that follow one another
  // are gathered and go out together: at the latest at flushWrites, at a
  // read, or when the file is closed.
  void writeRecord(std::int32_t n, CallSite site = CallSite::current());
  // Writes the record in `source`'s buffer whole, its field 1 replaced by
  // the one-byte `typeCode`, as record n; this file's own buffer is left as
  // it was. Gathered as writeRecord is.
  void writeRecordOf(std::int32_t n, const LogbookFile& source, char typeCode,
                     CallSite site = CallSite::current());
  // Writes records first to last (none when last < first) as empty slots:
  // "E", then zero bytes, in large blocks of whole slots, with `betweenBlocks`
  // run before each block with the number of the block's first slot. "Disk
  // full" leaves only whole slots in the file.
  void writeEmptySlots(std::int32_t first, std::int32_t last,
                       const std::function<void(std::int32_t)>& betweenBlocks = {},
                       CallSite site = CallSite::current());
  // The file's length when it was opened.
  std::int64_t lengthWhenOpened(CallSite site = CallSite::current()) const;

  // Sends the gathered records to the file ("Disk full" when they do not
  // fit); called before anything changes on the screen, so that a failure
  // is reported at the screen it would meet with one write per record.
  void flushWrites(CallSite site = CallSite::current());

  // A copy of field k (1 to 26), exactly as wide as the field.
  Text getField(int k, CallSite site = CallSite::current()) const;
  // `text` left-justified in field k: cut to the width, or blank-filled.
  void setField(int k, std::string_view text, CallSite site = CallSite::current());

  // The scan of a logbook: slots from 1 on, until the end of the file or the
  // first "E" slot; "D" slots are passed over, every other one is live. The
  // last slot a record number reaches ends the scan too; a file that holds
  // bytes after it has records no logbook can keep: "Bad record number", as
  // the read of the next slot would be.
  //
  // The live records, counted by their type codes alone, a read-ahead block
  // at a time; `nowAndThen` as for LiveRecordCopy.
  std::int32_t countLiveRecords(const std::function<void()>& nowAndThen = {},
                                CallSite site = CallSite::current());
  // Every live record written whole to `target`, another file, with field 1
  // replaced by the one-byte `typeCode`, in the target's slots from 1 on; the
  // records go out from where they lie in the read-ahead block, their type
  // codes set there, in one gathered write for each block read (or sooner).
  // What `target` is given is as with writeRecordOf for each record in turn,
  // and all of it is sent when the scan ends. The buffer is left holding the
  // last slot read, as it was read.
  void copyLiveRecords(LogbookFile& target, char typeCode, const LiveRecordCopy& hooks,
                       CallSite site = CallSite::current());

  // Closes a file that is to be opened again and written on: it is not put
  // on stable storage now. Tells whether it was written, so that it owes a
  // sync, which whoever opens it again asks of that opening.
  bool closeForReopening(CallSite site = CallSite::current());
  // Puts the file on stable storage when it is closed, whether or not this
  // opening writes it.
  void syncWhenClosed(CallSite site = CallSite::current());
};

// Opens the file for reading and writing (write-only or read-only when that
// is refused); a missing file is created empty, an existing one not changed.
LogbookFile openLogbookFile(std::string_view name, CallSite site = CallSite::current());
// As openLogbookFile, but the file is made empty first.
LogbookFile createLogbookFile(std::string_view name, CallSite site = CallSite::current());
// Opens an existing logbook for reading only; never creates one.
LogbookFile openLogbookFileReadOnly(std::string_view name, CallSite site = CallSite::current());

// Whether `name` leads to an existing file.
bool logbookExists(std::string_view name, CallSite site = CallSite::current());

// Closes every file the program has open, of any kind, buffered text output
// written out first.
void closeAllFiles(CallSite site = CallSite::current());

// Both work on files that are not open in the program.
void deleteFile(std::string_view name, CallSite site = CallSite::current());
void renameFile(std::string_view oldName, std::string_view newName,
                CallSite site = CallSite::current());

}  // namespace lbc
