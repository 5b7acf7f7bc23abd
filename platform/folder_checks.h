// What the read-only check, and the conversion's own rules, ask of a folder
// and its entries, by looking only: nothing here opens a file for writing,
// creates, renames or removes anything. The answers are the raw facts; what
// they mean for a conversion is decided in one place above this layer
// (datafiles/folder_rules.h).
#pragma once

#include <string_view>

#include "core/entry_look.h"
#include "core/failure.h"

namespace lbc {

// The entry `path` (a name as its folder lists it) as an lstat finds it, and
// for a link what is at its end. A look that fails for a reason other than
// "no such entry" raises that failure.
EntryLook lookAtEntry(std::string_view path, CallSite site = CallSite::current());

// The room on the file system of `folder` ("" is the current folder) that the
// running user may use, in its own blocks, and this process's file-size limit.
SpaceLook lookAtSpace(std::string_view folder);

// The failure the creation of a file in `folder` ("" is the current folder)
// would stop with, found as the system finds it when a file is created
// there; 0 when entries may be added and removed there.
int failureToChangeFolder(std::string_view folder);

// Whether a conversion is running in `folder` now: it holds the folder's
// lock, which a shared look that gives the lock back at once cannot take.
bool isFolderHeldByARun(std::string_view folder);

}  // namespace lbc
