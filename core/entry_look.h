// What one look at a folder entry found, without following it anywhere or
// opening it: the vocabulary between the system's look (platform/) and the
// folder's rules (datafiles/folder_rules), which decide from it alone how a
// conversion meets the name. Pure data.
#pragma once

#include <cstdint>
#include <string>

#include "core/open_files.h"  // FileIdentity

namespace lbc {

// The kind of an entry, or of what a link leads to.
enum class EntryKind : std::uint8_t {
  kMissing,  // no entry (for a link: it leads nowhere)
  kRegular,
  kFolder,
  kFifo,
  kSocket,
  kDevice,
  kLink,  // a symbolic link; `leadsTo` says what is at its end
  kOther,
};

struct EntryLook {
  EntryKind kind = EntryKind::kMissing;
  // For a link: the kind of what it leads to (followed to its end); else kind.
  EntryKind leadsTo = EntryKind::kMissing;
  // For a link that leads somewhere: the folder of what it leads to, as a
  // name the system takes; empty for an entry that is no link.
  std::string targetFolder;
  // The owner may not write the file reached (POSIX), or it has the
  // read-only attribute (Windows).
  bool readOnly = false;
  // The folder will not let this entry be removed or renamed over by us: a
  // sticky folder that is not ours, an entry of another user.
  bool removalRefused = false;
  // Of the file reached, following links.
  FileIdentity identity{};
  std::uint64_t hardLinks = 0;
  std::uint64_t length = 0;
  std::uint64_t allocatedBytes = 0;  // what removing its last name gives back
};

// The file-system room that a folder offers to this program.
struct SpaceLook {
  bool known = false;               // false: the system does not tell
  std::uint64_t blockSize = 0;      // the unit of allocation (f_frsize)
  std::uint64_t freeBlocks = 0;     // for this user (f_bavail)
  std::uint64_t fileSizeLimit = 0;  // largest file this process may write; 0: none
};

}  // namespace lbc
