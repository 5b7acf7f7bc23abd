// The choice of this machine's speaker from the environment.
#include "platform/sound.h"

#include <cstdlib>
#include <memory>
#include <string_view>

#include "platform/posix/alsa_speaker.h"
#include "platform/sound_setting.h"

namespace lbc {
namespace {

// Picks the speaker once, on the first call, and keeps it, so later changes to the environment
// have no effect.
constexpr const char* kAlsaLibrary = "libasound.so.2";

}  // namespace

Speaker& machineSpeaker() {
  static const std::unique_ptr<Speaker> speaker = []() -> std::unique_ptr<Speaker> {
    const char* setting = std::getenv("LOGBOOK_CONVERT_SOUND");
    if (setting && silencesSound(setting)) return nullptr;
    const char* library = std::getenv("LOGBOOK_CONVERT_SOUND_LIBRARY");
    // A variable set but empty counts as unset.
    return makeAlsaSpeaker(library && *library ? library : kAlsaLibrary);
  }();
  // Null, from the setting or from makeAlsaSpeaker, is kept too: silence is not retried.
  return speaker ? *speaker : silentSpeaker();
}

}  // namespace lbc
