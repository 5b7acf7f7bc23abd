// For the platform's own code only (scripts/check-layers keeps every other
// folder out): what each system's half gives the code that both halves
// share, which is written once beside the headers, and the shared helpers
// both halves use.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/failure.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace lbc {

// -- names (shared: platform/file_names.cpp) ---------------------------------

bool isValidName(std::string_view name);
bool equalIgnoringAsciiCase(std::string_view a, std::string_view b);
// The folder part of a name, with its closing separator; empty for the
// current folder.
std::string_view folderPart(std::string_view name);

// Each half: the characters that end the folder part of a name.
extern const std::string_view kFolderSeparators;
// Each half: the entries of `folder` (empty: the current folder) whose names
// equal `base` when ASCII case is ignored; none when the folder itself is
// missing, any other refusal raised.
std::vector<std::string> entriesMatching(const std::string& folder, std::string_view base,
                                         CallSite site);

// -- fault seam (shared: platform/system_faults.cpp) -------------------------

// The error a test asked the next call of `call` to fail with (an errno
// value, or a Windows error code), taken once; 0 when none is pending.
int takePendingFault(SystemCall call);

// -- memory seam (shared: platform/served_files.cpp) ------------------------

// The descriptors of served files lie above any the system gives.
inline constexpr int kFirstServedDescriptor = 1 << 30;
inline bool isServedDescriptor(int descriptor) { return descriptor >= kFirstServedDescriptor; }
// The file served under `name`, opened in `mode`; none when none is served.
std::optional<SystemFile> openServedFile(std::string_view name, OpenMode mode, CallSite site);
// A served file's positioned and sequential reads, as the system's are.
std::size_t readServedAt(int descriptor, std::int64_t offset, std::span<std::uint8_t> into);
std::size_t readServedNext(int descriptor, std::span<std::uint8_t> into);
void releaseServed(int descriptor) noexcept;

// -- clock (shared: platform/clock.cpp) --------------------------------------

// Each half: the local time of day, and a sleep until `deadline` that a
// termination still cuts short.
TimeOfDay localTimeOfDay();
void sleepUntilDeadline(Clock::TimePoint deadline);

// -- standard streams (shared: platform/standard_streams.cpp) -----------------

// Each half: whether standard stream 0, 1 or 2 is closed, and its null
// device opened on it, under that number.
bool standardStreamIsClosed(int stream);
void openNullOnStandardStream(int stream);

}  // namespace lbc
