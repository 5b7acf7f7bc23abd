// The renderer's traffic during a conversion: a logbook of records that all
// differ, each shown on the form as the converter shows it, and the bytes the
// renderer sends for it. Reports bytes per changed cell (the counter
// "bytes_per_changed_cell"); the aim is at most 3.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "console/screen/text_console.h"
#include "console/terminal/renderer.h"
#include "converter/converter.h"

namespace lbc {
namespace {

// The items of record n: dates, aircraft, places, numbers, all different.
DisplayItems recordItems(int n) {
  DisplayItems items;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const int value = (n * 37 + static_cast<int>(i) * 11) % 1000;
    items[i] = i == 0  ? std::to_string(10 + n % 18) + "/0" + std::to_string(1 + n % 9) + "/94"
               : i < 5 ? "Item" + std::to_string(value)
                       : std::to_string(value / 10) + "." + std::to_string(value % 10);
  }
  return items;
}

// Time moves only when slept on, so the pause after each record takes none.
class InstantClock final : public Clock {
 public:
  TimeOfDay timeOfDay() override {
    const auto hundredths =
        std::chrono::duration_cast<std::chrono::milliseconds>(now_.time_since_epoch()).count() / 10;
    return {0, 0, static_cast<int>(hundredths / 100 % 60), static_cast<int>(hundredths % 100)};
  }
  TimePoint now() override { return now_; }
  void sleepUntil(TimePoint deadline) override { now_ = std::max(now_, deadline); }

 private:
  TimePoint now_{};
};

class CountingDisplay final : public Display {
 public:
  void present(const Screen& screen) override { bytes += renderer.render(screen).size(); }
  void bell() override {}
  TerminalRenderer renderer;
  std::size_t bytes = 0;
};

void RecordTraffic(benchmark::State& state) {
  std::size_t bytes = 0;
  std::size_t changedCells = 0;
  for (auto _ : state) {
    CountingDisplay display;
    InstantClock clock;
    TextConsole console{ConsolePorts{.display = &display, .clock = &clock}};
    console.clearScreen();
    console.present();
    for (int n = 1; n <= 200; ++n) {
      const Screen before = console.screen();
      const std::size_t start = display.bytes;
      showRecord(console, recordItems(n), static_cast<float>(n));
      console.present();
      for (std::size_t i = 0; i < before.cells().size(); ++i) {
        changedCells += before.cells()[i] == console.screen().cells()[i] ? 0 : 1;
      }
      bytes += display.bytes - start;
    }
  }
  state.counters["bytes_per_changed_cell"] =
      static_cast<double>(bytes) / static_cast<double>(changedCells);
}
BENCHMARK(RecordTraffic)->Iterations(3);

}  // namespace
}  // namespace lbc
