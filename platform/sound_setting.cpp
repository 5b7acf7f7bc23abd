// The one reading of LOGBOOK_CONVERT_SOUND, shared by both systems.
#include "platform/sound_setting.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace lbc {

bool silencesSound(std::string_view setting) {
  constexpr std::array<std::string_view, 4> kSilencing{"off", "0", "no", "false"};
  return std::ranges::any_of(kSilencing, [setting](std::string_view word) {
    return std::ranges::equal(setting, word, [](char a, char b) {
      return std::tolower(static_cast<unsigned char>(a)) == b;
    });
  });
}

}  // namespace lbc
