// Tones through ALSA (PipeWire and PulseAudio serve ALSA clients too). The
// library is loaded with dlopen, so a machine without it or without a sound
// device runs the same, only silently.
#pragma once

#include <memory>
#include <string>

#include "platform/sound.h"

namespace lbc {

// A speaker that plays each tone as a square wave on ALSA's default device.
// The library is loaded and the device opened by a worker thread that starts
// with it; the calls only hand the tone over and never wait for sound.
std::unique_ptr<Speaker> makeAlsaSpeaker(std::string libraryName);

}  // namespace lbc
