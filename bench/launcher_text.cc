// The launcher's text toolkit against std::to_chars and libfmt. The float
// texts differ by design (seven digits, no exponent): this compares cost.
#include <benchmark/benchmark.h>

#include <charconv>
#include <string>

#include "bench/ratio_reporter.h"
#include "launcher/string_builder_extension.h"
#include "launcher/string_helper.h"
#if BRENNICK_HAVE_FMT
#include <fmt/format.h>
#endif

namespace {

int32_t NextInt(int32_t& x) { return x = x * 1103515245 + 12345; }

void BM_IntToStr(benchmark::State& s) {
  int32_t x = 1;
  for (auto _ : s) benchmark::DoNotOptimize(StringHelper::IntToStr(NextInt(x)));
}
void BM_AppendInt32(benchmark::State& s) {
  StringFastBuilder b(64);
  int32_t x = 1;
  for (auto _ : s) {
    b.Clear().Append(NextInt(x));
    benchmark::DoNotOptimize(b.View().data());
  }
}
void BM_ToCharsInt32(benchmark::State& s) {
  char buf[16];
  int32_t x = 1;
  for (auto _ : s) benchmark::DoNotOptimize(std::to_chars(buf, buf + 16, NextInt(x)).ptr);
}
void BM_UlongToStr(benchmark::State& s) {
  uint64_t x = 1;
  for (auto _ : s) benchmark::DoNotOptimize(StringHelper::UlongToStr(x = x * 6364136223846793005u + 1));
}
void BM_ToCharsUInt64(benchmark::State& s) {
  char buf[24];
  uint64_t x = 1;
  for (auto _ : s) benchmark::DoNotOptimize(std::to_chars(buf, buf + 24, x = x * 6364136223846793005u + 1).ptr);
}
void BM_FloatToStr(benchmark::State& s) {
  float f = 0.001f;
  for (auto _ : s) {
    benchmark::DoNotOptimize(StringHelper::FloatToStr(f));
    f = f * 1.37f + 0.01f;
    if (f > 1e5f) f = 0.001f;
  }
}
void BM_AppendFloat(benchmark::State& s) {
  StringFastBuilder b(64);
  float f = 0.001f;
  for (auto _ : s) {
    b.Clear().Append(f);
    benchmark::DoNotOptimize(b.View().data());
    f = f * 1.37f + 0.01f;
    if (f > 1e5f) f = 0.001f;
  }
}
void BM_ToCharsFloat(benchmark::State& s) {
  char buf[64];
  float f = 0.001f;
  for (auto _ : s) {
    benchmark::DoNotOptimize(std::to_chars(buf, buf + 64, f).ptr);
    f = f * 1.37f + 0.01f;
    if (f > 1e5f) f = 0.001f;
  }
}
void BM_AppendFormatNoGC(benchmark::State& s) {
  auto sb = StringHelper::PoolNew();
  std::u16string a = u"writable/folder", b = u"game/download/hotfix.respack";
  for (auto _ : s) {
    StringBuilderExtension::AppendFormatNoGC(*sb, u"{0}/{1}", a, b);
    benchmark::DoNotOptimize(sb->data());
  }
  StringHelper::PoolDel(sb);
}
void BM_ReplaceNoGC_1000In64KiB(benchmark::State& s) {
  std::u16string text(65536, u'a');
  for (int i = 0; i < 1000; ++i) text[static_cast<size_t>(i) * 65] = u'#';
  Net::StringBuilder sb(70000);
  for (auto _ : s) {
    sb.Clear().Append(text);
    StringBuilderExtension::ReplaceNoGC(sb, u"#", u"++");
    benchmark::DoNotOptimize(sb.data());
  }
}
#if BRENNICK_HAVE_FMT
void BM_FmtFormatInt(benchmark::State& s) {
  int32_t x = 1;
  for (auto _ : s) benchmark::DoNotOptimize(fmt::format_int(NextInt(x)).data());
}
void BM_FmtFormatToInt32(benchmark::State& s) {
  fmt::memory_buffer buf;
  int32_t x = 1;
  for (auto _ : s) {
    buf.clear();
    fmt::format_to(std::back_inserter(buf), "{}", NextInt(x));
    benchmark::DoNotOptimize(buf.data());
  }
}
void BM_FmtFormatToFloat(benchmark::State& s) {
  fmt::memory_buffer buf;
  float f = 0.001f;
  for (auto _ : s) {
    buf.clear();
    fmt::format_to(std::back_inserter(buf), "{}", f);
    benchmark::DoNotOptimize(buf.data());
    f = f * 1.37f + 0.01f;
    if (f > 1e5f) f = 0.001f;
  }
}
void BM_FmtFormatToTwoTexts(benchmark::State& s) {
  fmt::memory_buffer buf;
  std::string a = "writable/folder", b = "game/download/hotfix.respack";
  for (auto _ : s) {
    buf.clear();
    fmt::format_to(std::back_inserter(buf), "{}/{}", a, b);
    benchmark::DoNotOptimize(buf.data());
  }
}
BENCHMARK(BM_FmtFormatInt);
BENCHMARK(BM_FmtFormatToInt32);
BENCHMARK(BM_FmtFormatToFloat);
BENCHMARK(BM_FmtFormatToTwoTexts);
#endif
BENCHMARK(BM_IntToStr);
BENCHMARK(BM_AppendInt32);
BENCHMARK(BM_ToCharsInt32);
BENCHMARK(BM_UlongToStr);
BENCHMARK(BM_ToCharsUInt64);
BENCHMARK(BM_FloatToStr);
BENCHMARK(BM_AppendFloat);
BENCHMARK(BM_ToCharsFloat);
BENCHMARK(BM_AppendFormatNoGC);
BENCHMARK(BM_ReplaceNoGC_1000In64KiB);

}  // namespace

BRENNICK_BENCH_MAIN({
    {"BM_IntToStr", "BM_ToCharsInt32"},
    {"BM_AppendInt32", "BM_ToCharsInt32"},
    {"BM_IntToStr", "BM_FmtFormatInt"},
    {"BM_AppendInt32", "BM_FmtFormatToInt32"},
    {"BM_UlongToStr", "BM_ToCharsUInt64"},
    {"BM_FloatToStr", "BM_ToCharsFloat"},
    {"BM_AppendFloat", "BM_ToCharsFloat"},
    {"BM_AppendFloat", "BM_FmtFormatToFloat"},
    {"BM_AppendFormatNoGC", "BM_FmtFormatToTwoTexts"},
})
