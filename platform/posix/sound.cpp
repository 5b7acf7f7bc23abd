// The silent speaker, and the choice of this machine's speaker from the environment.
#include "platform/sound.h"

#include <cstdlib>
#include <memory>
#include <string_view>

#include "platform/posix/alsa_speaker.h"

namespace lbc {
namespace {

class SilentSpeaker final : public Speaker {
 public:
  void startTone(int, std::chrono::microseconds) override {}
  void stopTone() override {}
};

constexpr const char* kAlsaLibrary = "libasound.so.2";

}  // namespace

Speaker& silentSpeaker() {
  static SilentSpeaker speaker;
  return speaker;
}

Speaker& machineSpeaker() {
  static const std::unique_ptr<Speaker> speaker = []() -> std::unique_ptr<Speaker> {
    const char* setting = std::getenv("LOGBOOK_CONVERT_SOUND");
    if (setting && std::string_view(setting) == "off") return nullptr;
    const char* library = std::getenv("LOGBOOK_CONVERT_SOUND_LIBRARY");
    return makeAlsaSpeaker(library && *library ? library : kAlsaLibrary);
  }();
  return speaker ? *speaker : silentSpeaker();
}

}  // namespace lbc
