// The ALSA speaker: the few functions of libasound it needs, declared here
// and looked up with dlsym (no ALSA header or link), and one worker thread
// that feeds the device. The program's thread only leaves an order (play,
// stop) under a mutex that the worker never holds across an ALSA call.
#include "platform/posix/alsa_speaker.h"

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/square_wave.h"

namespace lbc {
namespace {

// From ALSA's pcm.h: the values and signatures the speaker uses.
struct AlsaPcm;
using AlsaErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
constexpr int kStreamPlayback = 0;
constexpr int kOpenNonBlocking = 1;
constexpr int kFormatS16LittleEndian = 2;
constexpr int kAccessInterleaved = 3;
constexpr int kStatePrepared = 2;

constexpr int kSampleRate = 48000;
constexpr unsigned kLatencyMicroseconds = 50000;
constexpr long kChunkSamples = kSampleRate / 100;  // 10 ms: a new order is heard this soon
constexpr int kWaitMilliseconds = 10;

// ALSA writes its own complaints to standard error, over the form: none here.
void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

class AlsaDevice {
 public:
  // The device, or nothing when the library, a function or the device is missing.
  static std::optional<AlsaDevice> open(const std::string& libraryName) {
    void* library = dlopen(libraryName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) return std::nullopt;
    // The library stays loaded: ALSA keeps global state for the whole process.
    AlsaDevice device;
    const bool found = find(library, "snd_lib_error_set_handler", device.setErrorHandler_) &&
                       find(library, "snd_pcm_open", device.open_) &&
                       find(library, "snd_pcm_set_params", device.setParams_) &&
                       find(library, "snd_pcm_writei", device.write_) &&
                       find(library, "snd_pcm_recover", device.recover_) &&
                       find(library, "snd_pcm_drop", device.drop_) &&
                       find(library, "snd_pcm_prepare", device.prepare_) &&
                       find(library, "snd_pcm_start", device.start_) &&
                       find(library, "snd_pcm_state", device.state_) &&
                       find(library, "snd_pcm_wait", device.wait_) &&
                       find(library, "snd_pcm_close", device.close_);
    if (!found) return std::nullopt;
    device.setErrorHandler_(ignoreAlsaError);
    if (device.open_(&device.pcm_, "default", kStreamPlayback, kOpenNonBlocking) < 0) {
      return std::nullopt;
    }
    if (device.setParams_(device.pcm_, kFormatS16LittleEndian, kAccessInterleaved, 1, kSampleRate,
                          1, kLatencyMicroseconds) < 0) {
      device.close();
      return std::nullopt;
    }
    return device;
  }

  // Hands samples to the device without waiting: the count taken, or a
  // negative error (-EAGAIN when its buffer is full).
  long write(const std::int16_t* samples, long count) {
    const long written = write_(pcm_, samples, static_cast<unsigned long>(count));
    // A short tone never fills the buffer far enough to start by itself.
    if (written > 0 && state_(pcm_) == kStatePrepared) start_(pcm_);
    return written;
  }
  bool recover(long error) { return recover_(pcm_, static_cast<int>(error), 1) >= 0; }
  void waitForRoom() { wait_(pcm_, kWaitMilliseconds); }
  // Silences the device at once, ready for the next tone.
  void silence() {
    drop_(pcm_);
    prepare_(pcm_);
  }
  void close() { close_(pcm_); }

 private:
  AlsaDevice() = default;

  template <typename Function>
  static bool find(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
  }

  AlsaPcm* pcm_ = nullptr;
  int (*setErrorHandler_)(AlsaErrorHandler) = nullptr;
  int (*open_)(AlsaPcm**, const char*, int, int) = nullptr;
  int (*setParams_)(AlsaPcm*, int, int, unsigned, unsigned, int, unsigned) = nullptr;
  long (*write_)(AlsaPcm*, const void*, unsigned long) = nullptr;
  int (*recover_)(AlsaPcm*, int, int) = nullptr;
  int (*drop_)(AlsaPcm*) = nullptr;
  int (*prepare_)(AlsaPcm*) = nullptr;
  int (*start_)(AlsaPcm*) = nullptr;
  int (*state_)(AlsaPcm*) = nullptr;
  int (*wait_)(AlsaPcm*, int) = nullptr;
  int (*close_)(AlsaPcm*) = nullptr;
};

struct ToneOrder {
  bool play = false;  // false: stop
  int hertz = 0;
  std::chrono::microseconds length{};
};

class AlsaSpeaker final : public Speaker {
 public:
  // The worker starts at once, so the device is usually open by the first tone.
  explicit AlsaSpeaker(std::string libraryName)
      : libraryName_(std::move(libraryName)), worker_([this] { work(); }) {}

  ~AlsaSpeaker() override {
    {
      const std::lock_guard lock(mutex_);
      quitting_ = true;
    }
    orderGiven_.notify_one();
    if (worker_.joinable()) worker_.join();
  }

  void startTone(int hertz, std::chrono::microseconds length) override {
    give(ToneOrder{true, hertz, length});
  }
  void stopTone() override { give(ToneOrder{}); }

 private:
  void give(ToneOrder order) {
    {
      const std::lock_guard lock(mutex_);
      if (noDevice_) return;
      // The newest order wins: a tone not yet begun when the next order
      // comes has had its time already.
      order_ = order;
    }
    orderGiven_.notify_one();
  }

  void work() {
    std::optional<AlsaDevice> device = AlsaDevice::open(libraryName_);
    std::unique_lock lock(mutex_);
    if (!device) {
      noDevice_ = true;
      return;
    }
    for (;;) {
      orderGiven_.wait(lock, [this] { return quitting_ || order_; });
      if (quitting_) break;
      const ToneOrder order = *order_;
      order_.reset();
      lock.unlock();
      if (order.play) {
        play(*device, squareWaveFor(order.hertz, order.length, kSampleRate));
      } else {
        device->silence();
      }
      lock.lock();
    }
    lock.unlock();
    device->silence();
    device->close();
  }

  // Feeds the wave to the device a chunk at a time; a new order cuts it off.
  void play(AlsaDevice& device, const SquareWave& wave) {
    std::array<std::int16_t, kChunkSamples> chunk{};
    long done = 0;
    while (done < wave.sampleCount) {
      if (orderWaiting()) {
        device.silence();
        return;
      }
      const long count = std::min(kChunkSamples, wave.sampleCount - done);
      for (long i = 0; i < count; ++i) chunk[static_cast<std::size_t>(i)] = wave.sample(done + i);
      const long written = device.write(chunk.data(), count);
      if (written == -EAGAIN) {
        device.waitForRoom();
      } else if (written < 0) {
        if (!device.recover(written)) return;
      } else {
        done += written;
      }
    }
  }

  bool orderWaiting() {
    const std::lock_guard lock(mutex_);
    return quitting_ || order_.has_value();
  }

  const std::string libraryName_;
  std::mutex mutex_;
  std::condition_variable orderGiven_;
  std::optional<ToneOrder> order_;
  bool quitting_ = false;
  bool noDevice_ = false;
  std::thread worker_;  // last: it starts once everything it uses is there
};

}  // namespace

std::unique_ptr<Speaker> makeAlsaSpeaker(std::string libraryName) {
  return std::make_unique<AlsaSpeaker>(std::move(libraryName));
}

}  // namespace lbc
