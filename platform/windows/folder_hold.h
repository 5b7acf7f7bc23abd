// For the Windows half: how a run holds its folder. A hidden hold file in
// the folder, opened by the run with no sharing and deleted when its handle
// closes, however the run ends; the check looks for a holder by trying it.
#pragma once

#include <string>
#include <string_view>

namespace lbc {

inline constexpr std::string_view kHoldFileName = "logbook-convert.lock";

// The hold file of `folder`.
inline std::string holdFileOf(std::string_view folder) {
  std::string name(folder);
  if (!name.empty() && name.back() != '\\' && name.back() != '/') name += '\\';
  return name + std::string(kHoldFileName);
}

}  // namespace lbc
