// The clock of the PC speaker's timer: a tone's pitch is this divided by a
// whole-number divisor, and its length counts steps of this clock.
#pragma once

namespace lbc {

inline constexpr int kSpeakerTimerHertz = 1193180;

}  // namespace lbc
