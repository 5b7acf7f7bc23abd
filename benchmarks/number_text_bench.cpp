// Micro-benchmarks of the number text: the two formatters and the reader.
#include <benchmark/benchmark.h>

#include <array>
#include <string_view>

#include "core/number_text.h"

namespace {

// Typical of the converter: counts, capacities and the form's hours.
constexpr std::array<float, 6> kSingles{1.0f, 10000.0f, 2.0f / 3.0f, 123.45f, 1.2345678e7f, -0.5f};
// 99.96 carries to 100.0 at one decimal, 12345.6 fills the five places of the picture #####.#, and
// 1e20 is far too wide for it.
constexpr std::array<double, 6> kDoubles{0.0, 1.25, 99.96, 123.45, 12345.6, 1e20};
// The loops index with a literal 6: a shorter array would be read past its end, and entries added
// to a longer one would go untimed.
constexpr std::array<std::string_view, 6> kTexts{"10000", "  12.5", "1E3", "&H1F", "-.5", ""};

// The time reported is a mean over the six values, taken in turn; DoNotOptimize keeps the unused
// result from being compiled away.
void NumberTextFreeNumber(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(lbc::formatFreeNumber(kSingles[i++ % 6]));
}
BENCHMARK(NumberTextFreeNumber);

void NumberTextPictureSingle(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(lbc::formatPicture("###", kSingles[i++ % 6]));
}
BENCHMARK(NumberTextPictureSingle);

void NumberTextPictureDouble(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(lbc::formatPicture("#####.#", kDoubles[i++ % 6]));
}
BENCHMARK(NumberTextPictureDouble);

// The texts are views of literals, so the loop itself builds no string.
void NumberTextParseNumber(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(lbc::parseNumber(kTexts[i++ % 6]));
}
BENCHMARK(NumberTextParseNumber);

}  // namespace
