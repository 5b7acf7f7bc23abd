// A key source for tests that plays a script of keys. Keys come in bursts:
// each burst arrives when the program waits for a key, and the keys of one
// burst are then all waiting at once, as keys typed ahead are. A redirected
// script ends its input once every key has been taken.
#pragma once

#include <cstdint>
#include <deque>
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
    for (char byte : characters) bursts_.push_back({character(byte)});
    return *this;
  }
  // Keys without a character (or any keys), one for each wait.
  ScriptedKeys& type(std::initializer_list<Key> keys) { return type(std::vector<Key>(keys)); }
  ScriptedKeys& type(const std::vector<Key>& keys) {
    for (Key key : keys) bursts_.push_back({key});
    return *this;
  }
  // All the bytes in one burst: typed faster than the program reads them.
  ScriptedKeys& typeTogether(std::string_view characters) {
    std::deque<Key> burst;
    for (char byte : characters) burst.push_back(character(byte));
    bursts_.push_back(std::move(burst));
    return *this;
  }
  ScriptedKeys& typeTogether(const std::vector<Key>& keys) {
    bursts_.emplace_back(keys.begin(), keys.end());
    return *this;
  }
  // Keys waiting already, before the program next looks.
  ScriptedKeys& waitingNow(std::string_view characters) {
    for (char byte : characters) waiting_.push_back(character(byte));
    return *this;
  }
  ScriptedKeys& waitingNow(Key key) {
    waiting_.push_back(key);
    return *this;
  }

  std::optional<Key> nextKey(Timeout timeout) override {
    if (waiting_.empty() && !timeout && !bursts_.empty()) {
      waiting_ = std::move(bursts_.front());
      bursts_.pop_front();
      ++waits;
    }
    if (waiting_.empty()) return std::nullopt;  // no key in time, or the script is over
    const Key key = waiting_.front();
    waiting_.pop_front();
    return key;
  }
  bool inputEnded() const override { return redirected_ && waiting_.empty() && bursts_.empty(); }
  bool redirected() const override { return redirected_; }
  void discardTypedAhead() override { waiting_.clear(); }
  // A key wait: the next burst arrives. A keyboard script that has run out
  // would leave the program waiting for ever, so that fails the test.
  void waitForInput(Timeout) override {
    if (!waiting_.empty()) return;
    if (bursts_.empty()) {
      if (redirected_) return;
      throw std::logic_error("the key script ran out while the program waits for a key");
    }
    waiting_ = std::move(bursts_.front());
    bursts_.pop_front();
    ++waits;
  }

  bool exhausted() const { return waiting_.empty() && bursts_.empty(); }

  // The console's keyboard over this script: the line editor reading these keys.
  Keyboard& keyboard() { return keyboard_; }

  int waits = 0;  // waits that brought a burst in

 private:
  static Key character(char byte) { return Key::ofCharacter(static_cast<std::uint8_t>(byte)); }

  bool redirected_;
  std::deque<Key> waiting_;
  std::deque<std::deque<Key>> bursts_;
  LineEditingKeyboard keyboard_{this};
};

}  // namespace lbc::testing
