// The folder's side of a conversion: which files the names reach, the hold
// that keeps a second run out, the scratch file beside the logbook, and the
// replacement that puts the new logbook, then the new capacity file, in the
// place of the old ones.
//
// The folder is shared (with the logbook program, backups, links, other
// users), so nothing here follows a link out of it but the logbook's own
// name, nothing is written in place, and nothing that changed since it was
// read is replaced: such a change stops the run with "Permission denied"
// before the old logbook is touched.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "core/failure.h"
#include "datafiles/logbook_file.h"
#include "datafiles/text_output_file.h"

namespace lbc {

inline constexpr std::string_view kLogbookName = "LOGBOOK.DAT";
// The scratch file's name as it is created, and as the rename names it: the
// same file, whatever the case.
inline constexpr std::string_view kScratchName = "temp.DAT";
inline constexpr std::string_view kScratchRenameName = "TEMP.DAT";

// Where the logbook is: its own name, or, for a link under it, the file the
// link leads to ("File not found" when it leads nowhere). The conversion and
// the check both find it so.
std::string logbookLocation(CallSite site = CallSite::current());

class LogbookFolder {
 public:
  // Finds the files of a conversion and holds the folder for this run,
  // changing nothing:
  // - a link under the logbook's name is followed to the file it leads to
  //   ("File not found" when it leads nowhere), and the scratch file is
  //   made in that file's own folder, so the link stays a link;
  // - each name leads to one regular file, a link, or nothing ("File
  //   already exists" for two spellings, "Path/File access error" for a
  //   folder, a pipe, a device or a socket);
  // - the folder, and the logbook's when it lies elsewhere, is held:
  //   "Permission denied" while another run holds it.
  explicit LogbookFolder(CallSite site = CallSite::current());
  LogbookFolder(const LogbookFolder&) = delete;
  LogbookFolder& operator=(const LogbookFolder&) = delete;
  ~LogbookFolder();

  // Where the logbook is: its name in the current folder, or where its link leads.
  const std::string& logbookName() const;

  // A scratch file with no logbook beside it holds the complete new logbook
  // of a run of an older converter that stopped between its delete and its
  // rename: it becomes the logbook, with the folder synced.
  void adoptLoneScratchFile(CallSite site = CallSite::current());

  // Notes what the logbook is before it is first read: the replacement
  // later takes only a logbook that is still this one.
  void watchLogbook(CallSite site = CallSite::current());

  // The old logbook, opened for the scan (created empty when missing); it
  // must still be what was watched ("Permission denied").
  LogbookFile openOldLogbook(CallSite site = CallSite::current());

  // The scratch file beside the logbook, made new: an old entry of its name
  // goes first. When it is a second name of the logbook (left by a rename
  // the disk kept only half of), that name alone is taken off, so the
  // logbook is never emptied.
  LogbookFile createScratchFile(const LogbookFile& oldLogbook, CallSite site = CallSite::current());
  // Closes the pre-filled scratch file without putting it on stable storage
  // yet, and opens it again for the scan: the sync it owes is made once,
  // when the scan's opening is closed, whether or not the scan writes.
  void closeScratchForReopening(LogbookFile& scratch, CallSite site = CallSite::current());
  LogbookFile reopenScratchFile(CallSite site = CallSite::current());

  // The capacity file, written under its scratch name; it takes the place of
  // the old one only once the new logbook has replaced the old.
  TextOutputFile openCapacityFile(CallSite site = CallSite::current());

  // Replaces the old logbook by the new one, both closed, in one step, then
  // the old capacity file by the new. Before anything changes:
  // - both logbook names must still lead to the files this run worked on
  //   ("File not found"), neither open ("File already open");
  // - the old logbook must be as it was watched, and the new one as this
  //   run closed it ("Permission denied": the changed logbook is kept, the
  //   complete new one stays under the scratch name).
  // The folder is synced before each rename and after the last; a logbook
  // entry spelt otherwise than the logbook's name is then given that
  // spelling. Termination signals wait until it is done.
  void replaceLogbook(const LogbookFile& oldLogbook, const LogbookFile& newLogbook,
                      CallSite site = CallSite::current());

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace lbc
