// The silent speaker: tones whose timing the console keeps, with no sound.
#include "platform/sound.h"

namespace lbc {
namespace {

class SilentSpeaker final : public Speaker {
 public:
  void startTone(int, std::chrono::microseconds) override {}
  void stopTone() override {}
};

}  // namespace

Speaker& silentSpeaker() {
  static SilentSpeaker speaker;
  return speaker;
}

}  // namespace lbc
