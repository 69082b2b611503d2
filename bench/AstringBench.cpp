// Assignment and UTF-16 conversion of 1 MiB of mixed-script UTF-8 text;
// appending one character or a short piece at a time, from an empty string
// and at sizes from 1 KiB to 16 MiB (the time per append must stay flat).
#include <benchmark/benchmark.h>

#include <string>

#include "bench/BenchMode.h"
#include "ostrellib/core/Astring.h"

namespace {

// Latin with accents, Cyrillic, Greek, CJK and characters above U+FFFF.
const std::string& MixedText() {
  static const std::string text = [] {
    const std::string pieces[] = {
        "Stra\xC3\x9F" "e und Caf\xC3\xA9 ",               // Latin
        "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0 ",  // Cyrillic
        "\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1 ",          // Greek
        "\xE6\x9D\xB1\xE4\xBA\xAC\xE9\x83\xBD ",              // CJK
        "\xF0\x9F\x97\xBA\xF0\x9F\x9A\x97 ",                  // 4-byte characters
        "Route 66, km 12.5; ",
    };
    std::string out;
    const size_t target = size_t{1} << 20;
    for (size_t i = 0; out.size() < target; ++i) out += pieces[i % 6];
    // Cut back to a character boundary at or below 1 MiB.
    size_t end = target;
    while (end > 0 && (static_cast<unsigned char>(out[end]) & 0xC0) == 0x80) --end;
    out.resize(end);
    return out;
  }();
  return text;
}

void BM_AstringAssign(benchmark::State& state) {
  const std::string& text = MixedText();
  for (auto _ : state) {
    Astring s;
    s = text.c_str();
    benchmark::DoNotOptimize(s.Buffer());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_AstringAssign);

void BM_AstringAssignAndWStr(benchmark::State& state) {
  const std::string& text = MixedText();
  for (auto _ : state) {
    Astring s;
    s = text.c_str();
    benchmark::DoNotOptimize(s.WStr());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_AstringAssignAndWStr);

void BM_AstringWStrAfterChange(benchmark::State& state) {
  const std::string& text = MixedText();
  Astring s(text.c_str());
  for (auto _ : state) {
    s.SetAt(0, 'S');  // a change drops the kept copy
    benchmark::DoNotOptimize(s.WStr());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_AstringWStrAfterChange);

constexpr int kMillion = 1000000;

void BM_AstringAppendCharMillion(benchmark::State& state) {
  for (auto _ : state) {
    Astring s;
    for (int i = 0; i < kMillion; ++i) s.AppendChar(i % 3 == 0 ? 0x20AC : 'a' + i % 26);
    benchmark::DoNotOptimize(s.Buffer());
  }
  state.SetItemsProcessed(state.iterations() * kMillion);
}
BENCHMARK(BM_AstringAppendCharMillion)->Unit(benchmark::kMillisecond);

void BM_AstringAppendPieceMillion(benchmark::State& state) {
  const char* pieces[] = {"km", "12.5", "; ", "Stra\xC3\x9F" "e", "/"};
  for (auto _ : state) {
    Astring s;
    for (int i = 0; i < kMillion; ++i) s.Append(pieces[i % 5]);
    benchmark::DoNotOptimize(s.Buffer());
  }
  state.SetItemsProcessed(state.iterations() * kMillion);
}
BENCHMARK(BM_AstringAppendPieceMillion)->Unit(benchmark::kMillisecond);

// 64 Ki appends of one character to a string that already holds the
// argument's bytes (the text is set again outside the timing each time; the
// buffer, and freeing it, stay out of the timing too).
void BM_AstringAppendCharAtSize(benchmark::State& state) {
  constexpr int kAppends = 65536;
  const std::string base(static_cast<size_t>(state.range(0)), 'x');
  Astring s;
  for (auto _ : state) {
    state.PauseTiming();
    s = base.c_str();
    state.ResumeTiming();
    for (int i = 0; i < kAppends; ++i) s.AppendChar('y');
    benchmark::DoNotOptimize(s.Buffer());
  }
  state.SetItemsProcessed(state.iterations() * kAppends);
}
BENCHMARK(BM_AstringAppendCharAtSize)
    ->ArgsProduct({lmv::bench::Sizes({1 << 10, 1 << 14, 1 << 18, 1 << 22, 1 << 24})})
    ->Iterations(lmv::bench::Rounds(20))
    ->Unit(benchmark::kMicrosecond);

} // namespace
