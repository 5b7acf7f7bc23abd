// What the read-only check asks of the current folder and its files, by
// looking only: nothing here opens a file for writing, creates, renames or
// removes anything. Each answer follows the rule the file calls themselves
// apply, so that what the check tells is what a conversion meets.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace lbc {

// The bytes free for the program on the current folder's file system;
// nullopt when the system does not tell.
std::optional<std::uint64_t> freeBytesInCurrentFolder();

// The failure the creation of a file in the current folder would stop with
// (as the scratch file is created), 0 when entries may be added, renamed and
// removed there.
int failureToChangeCurrentFolder();

// Whether the existing file `path` (a name as the folder lists it) is
// read-only: its owner may not write it (POSIX), or it has the read-only
// attribute (Windows). Such a file is neither emptied nor removed.
bool isReadOnlyEntry(std::string_view path);

// The length of the existing file `path`; nullopt when it cannot be told.
std::optional<std::uint64_t> fileLength(std::string_view path);

}  // namespace lbc
