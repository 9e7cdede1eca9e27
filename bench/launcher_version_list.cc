// Reading a 10,000-entry binary version list against zlib inflate of the
// same bytes alone: the ratio is what parsing costs on top of inflating.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/ratio_reporter.h"
#include "launcher/resource_manager.h"
#include "launcher/version_list_writer.h"
#include "platform/compress/compress.h"

namespace {

const std::vector<uint8_t>& List() {
  static const std::vector<uint8_t> bytes = [] {
    Main::ResPackMap map;
    for (int i = 0; i < 10000; ++i) {
      std::string name = "game/download/bundle_" + std::to_string(i) + ".respack";
      map.Set(name, Main::ResPackInfoEntity{name, "0123456789ABCDEF0123456789ABCDEF", static_cast<uint64_t>(i) * 977,
                                            i % 3 == 0, false});
    }
    return Main::VersionListWriter::Write("1.0.0", map);
  }();
  return bytes;
}

void BM_ReadVersionList(benchmark::State& state) {
  const auto& bytes = List();
  for (auto _ : state) {
    std::string version;
    auto map = Main::ResourceManager::GetResPackVersionList(bytes, version);
    benchmark::DoNotOptimize(map);
  }
}
BENCHMARK(BM_ReadVersionList);

void BM_InflateOnly(benchmark::State& state) {
  const auto& bytes = List();
  for (auto _ : state) {
    auto plain = Net::ZlibDecompress(bytes);
    benchmark::DoNotOptimize(plain);
  }
}
BENCHMARK(BM_InflateOnly);

}  // namespace

BRENNICK_BENCH_MAIN({{"BM_ReadVersionList", "BM_InflateOnly"}})
