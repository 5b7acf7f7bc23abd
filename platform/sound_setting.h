// The one reading of LOGBOOK_CONVERT_SOUND. Pure.
#pragma once

#include <string_view>

namespace lbc {

// Whether a LOGBOOK_CONVERT_SOUND setting silences the tones: off, 0, no or
// false, in any case.
bool silencesSound(std::string_view setting);

}  // namespace lbc
