// The renderer's traffic during a conversion: logbooks of records that all
// differ, each record shown as the converter shows it (the form's labels,
// which never change, are left out), and the bytes the renderer sends for it.
// Reports bytes per changed cell (the counter "bytes_per_changed_cell"; the
// aim is at most 3 on records as a logbook holds them) and changed cells per
// record.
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

// The items of record n as a pilot's logbook holds them, each field unlike
// the record before's: aircraft, registrations, airfields and remarks,
// blank-filled to their widths in the record as the file gives them; the
// hours and landings as in recordItems.
DisplayItems logbookItems(int n) {
  static constexpr const char* kAircraft[] = {"Cessna 152",    "Piper PA-28", "Beech 76",
                                              "Robin DR400",   "Grob 115E",   "Cessna 172",
                                              "PA-38 Tomahawk"};
  static constexpr const char* kAirfields[] = {"EGSS", "EGTC", "EGKB", "EGLM", "EGTK", "EGHH",
                                               "EGBJ", "EGNX", "EGMC", "EGSC", "EGTF"};
  static constexpr const char* kRemarks[] = {
      "Circuits, crosswind from the left",
      "Navex to the coast and back",
      "PFL practice",
      "Night rating, lesson 3",
      "IMC rating: NDB approach, holds, partial panel",
      "Solo consolidation",
      "Check ride with the CFI",
      "Land-away, fuel stop, strong headwind home",
      "Stalls and steep turns",
  };
  DisplayItems items = recordItems(n);
  // A field of the record: its text blank-filled to its width.
  const auto field = [](std::string text, std::size_t width) {
    text.resize(width, ' ');
    return text;
  };
  const auto pick = [n](const auto& list, int stride) {
    return std::string(list[static_cast<std::size_t>(n * stride) % std::size(list)]);
  };
  items[1] = field(pick(kAircraft, 1), 15);
  items[2] = field(std::string("G-") + static_cast<char>('A' + n % 26) +
                       static_cast<char>('A' + n * 7 % 26) + static_cast<char>('A' + n * 3 % 26) +
                       static_cast<char>('A' + n * 11 % 26),
                   6);
  items[3] = field(pick(kAirfields, 1), 6);
  items[4] = field(pick(kAirfields, 3), 6);
  items[24] = field(pick(kRemarks, 1), 50);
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
  void watch(Screen& screen) override { renderer.watch(screen); }
  TerminalRenderer renderer;
  std::size_t bytes = 0;
};

void trafficOf(benchmark::State& state, DisplayItems (*itemsOf)(int)) {
  std::size_t bytes = 0;
  std::size_t changedCells = 0;
  std::size_t records = 0;
  for (auto _ : state) {
    CountingDisplay display;
    InstantClock clock;
    TextConsole console{ConsolePorts{.display = &display, .clock = &clock}};
    console.clearScreen();
    console.present();
    for (int n = 1; n <= 200; ++n) {
      ++records;
      const Screen before = console.screen();
      const std::size_t start = display.bytes;
      showRecord(console, itemsOf(n), static_cast<float>(n));
      console.present();
      for (std::size_t i = 0; i < before.cells().size(); ++i) {
        changedCells += before.cells()[i] == console.screen().cells()[i] ? 0 : 1;
      }
      bytes += display.bytes - start;
    }
  }
  state.counters["bytes_per_changed_cell"] =
      static_cast<double>(bytes) / static_cast<double>(changedCells);
  state.counters["changed_cells_per_record"] =
      static_cast<double>(changedCells) / static_cast<double>(records);
}
// Every field a number or a short made-up text, all changing each record.
void RecordTraffic(benchmark::State& state) { trafficOf(state, recordItems); }
BENCHMARK(RecordTraffic)->Iterations(3);

// Records as a logbook holds them, every field unlike the one before.
void LogbookRecordTraffic(benchmark::State& state) { trafficOf(state, logbookItems); }
BENCHMARK(LogbookRecordTraffic)->Iterations(3);

}  // namespace
}  // namespace lbc
