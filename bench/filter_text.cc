// FilterTextHelper::FilterText with 1000 words on texts of 100 B, 1 KiB and
// 10 KiB, with and without a match: the cost grows with the square of the
// text length (every start position searches to the end). No peer.

#include <benchmark/benchmark.h>

#include <string>

#include "runtime/util/filter_text.h"

namespace {

void Fill() {
  static const bool done = [] {
    // Words over 'a'..'p' of length 3 to 6.
    for (int i = 0; i < 1000; ++i) {
      std::u16string w;
      int x = i * 7919 + 13;
      const int len = 3 + i % 4;
      for (int k = 0; k < len; ++k, x /= 16) w.push_back(static_cast<char16_t>(u'a' + x % 16));
      if (w.find_first_not_of(u'a') == std::u16string::npos) continue;  // keep "aaa..." clean
      Net::FilterTextHelper::AddText(std::u16string_view(w));
    }
    return true;
  }();
  (void)done;
}

// Matching text: a mix of the list's letters (a word completes near the
// start). Clean text: one letter that starts words but forms none, so every
// start position searches to the end: the quadratic worst case.
std::u16string Text(size_t units, bool matching) {
  std::u16string t;
  for (size_t i = 0; i < units; ++i) t.push_back(matching ? static_cast<char16_t>(u'a' + i % 8) : u'a');
  return t;
}

void BM_FilterText(benchmark::State& state) {
  Fill();
  const auto text = Text(static_cast<size_t>(state.range(0)) / 2, state.range(1) != 0);
  for (auto _ : state) {
    int32_t len = 0;
    benchmark::DoNotOptimize(Net::FilterTextHelper::FilterText(std::u16string_view(text), 0, len));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

BENCHMARK(BM_FilterText)->ArgsProduct({{100, 1024, 10240}, {0, 1}});

}  // namespace

BENCHMARK_MAIN();
