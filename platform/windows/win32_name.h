// The one way every file name of the Windows half reaches Win32, so that no
// folder is too long for a call: a relative name is held to MAX_PATH
// whatever the manifest says.
#pragma once

#include <string>
#include <string_view>

namespace lbc {

// `name` as Win32 takes a name of any length: made absolute against the
// current folder, with its slashes and dots resolved, behind \\?\ (or
// \\?\UNC\ for a share). A name the system cannot make absolute is given
// as it is, for the call to report.
std::wstring win32Name(std::string_view name);

}  // namespace lbc
