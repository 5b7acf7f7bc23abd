// A key source for tests that plays a script of keys. Keys come in bursts:
// each burst arrives when the program waits for a key, and the keys of one
// burst are then all waiting at once, as keys typed ahead are. A redirected
// script ends its input once every key has been taken.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "console/keyboard/keys.h"
#include "console/keyboard/line_editor.h"

namespace lbc::testing {

class ScriptedKeys final : public KeySource {
 public:
  explicit ScriptedKeys(bool redirected = false) : redirected_(redirected) {}

  // Each byte typed on its own, one for each wait.
  ScriptedKeys& type(std::string_view characters) {
    for (char byte : characters) addBurst({character(byte)});
    return *this;
  }
  // Keys without a character (or any keys), one for each wait.
  ScriptedKeys& type(std::initializer_list<Key> keys) { return type(std::vector<Key>(keys)); }
  ScriptedKeys& type(const std::vector<Key>& keys) {
    for (Key key : keys) addBurst({key});
    return *this;
  }
  // All the bytes in one burst: typed faster than the program reads them.
  ScriptedKeys& typeTogether(std::string_view characters) {
    for (char byte : characters) keys_.push_back(character(byte));
    burstEnds_.push_back(keys_.size());
    return *this;
  }
  ScriptedKeys& typeTogether(const std::vector<Key>& keys) {
    addBurst(keys);
    return *this;
  }
  // Keys waiting already, before the program next looks.
  ScriptedKeys& waitingNow(std::string_view characters) {
    for (char byte : characters) waitingNow(character(byte));
    return *this;
  }
  ScriptedKeys& waitingNow(Key key) {
    keys_.insert(keys_.begin() + static_cast<std::ptrdiff_t>(arrived_), key);
    ++arrived_;
    for (std::size_t burst = nextBurst_; burst < burstEnds_.size(); ++burst) ++burstEnds_[burst];
    return *this;
  }

  std::optional<Key> nextKey(Timeout timeout) override {
    if (next_ == arrived_ && !timeout && nextBurst_ < burstEnds_.size()) bringNextBurst();
    if (next_ == arrived_) return std::nullopt;  // no key in time, or the script is over
    return keys_[next_++];
  }
  bool inputEnded() const override { return redirected_ && exhausted(); }
  bool redirected() const override { return redirected_; }
  void discardTypedAhead() override { next_ = arrived_; }
  // A key wait: the next burst arrives. A keyboard script that has run out
  // would leave the program waiting for ever, so that fails the test.
  void waitForInput(Timeout) override {
    if (next_ != arrived_) return;
    if (nextBurst_ == burstEnds_.size()) {
      if (redirected_) return;
      throw std::logic_error("the key script ran out while the program waits for a key");
    }
    bringNextBurst();
  }

  bool exhausted() const { return next_ == arrived_ && nextBurst_ == burstEnds_.size(); }

  // The console's keyboard over this script: the line editor reading these keys.
  Keyboard& keyboard() { return keyboard_; }

  int waits = 0;  // waits that brought a burst in

 private:
  static Key character(char byte) { return Key::ofCharacter(static_cast<std::uint8_t>(byte)); }

  void addBurst(const std::vector<Key>& keys) {
    keys_.insert(keys_.end(), keys.begin(), keys.end());
    burstEnds_.push_back(keys_.size());
  }
  void bringNextBurst() {
    arrived_ = burstEnds_[nextBurst_++];
    ++waits;
  }

  // Every key of the script in order; those before arrived_ are waiting (or
  // taken, before next_), and each burst after them arrives at a wait.
  bool redirected_;
  std::vector<Key> keys_;
  std::vector<std::size_t> burstEnds_;  // where each burst ends in keys_
  std::size_t nextBurst_ = 0;
  std::size_t arrived_ = 0;
  std::size_t next_ = 0;
  LineEditingKeyboard keyboard_{this};
};

}  // namespace lbc::testing
