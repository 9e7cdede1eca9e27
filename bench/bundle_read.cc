// Opening a large signed bundle and reading every asset with its digest
// check, against reading the same bytes from a plain file with pread, in
// one process. Prints the time ratio of the bundle to the plain file.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "bench/ratio_reporter.h"
#include "platform/crypto/ed25519.h"
#include "platform/engine/bundle_format.h"
#include "platform/engine/resource_bundle.h"
#include "platform/engine/world.h"

namespace {

namespace fs = std::filesystem;
// With the size below this makes 64 x 1,048,576 = 67,108,864 bytes of asset data, which both
// benchmarks read in full.
constexpr int kAssets = 64;
constexpr size_t kAssetSize = 1u << 20;

// Members are initialised in the order they are declared, so dir has to stay above the two paths
// built from it. The process id in the name keeps runs at the same time apart.
struct Files {
  Net::Ed25519KeyPair keys = Net::Ed25519GenerateKeyPair();
  fs::path dir = fs::temp_directory_path() / ("bench_bundle_read_" + std::to_string(::getpid()));
  fs::path bundle = dir / "large.respack";
  fs::path plain = dir / "large.bin";
  Files() {
    fs::create_directories(dir);
    Engine::BundleWriter w;
    std::vector<uint8_t> all;
    for (int i = 0; i < kAssets; ++i) {
      std::vector<uint8_t> a(kAssetSize);
      // Each asset's pattern is shifted by its index, so no two are equal: asset 2 holds (10 * 31
      // + 2) mod 256 = 56 at byte 10.
      for (size_t j = 0; j < a.size(); ++j) a[j] = static_cast<uint8_t>(j * 31 + static_cast<size_t>(i));
      // Copied before the move below, which gives the vector away.
      all.insert(all.end(), a.begin(), a.end());
      w.AddDataAsset("asset" + std::to_string(i) + ".bytes", std::move(a));
    }
    w.WriteFile(bundle, keys.PrivateKey);
    std::ofstream(plain, std::ios::binary)
        .write(reinterpret_cast<const char*>(all.data()), static_cast<std::streamsize>(all.size()));
  }
  ~Files() {
    // The error_code overload reports a failed removal without throwing, which a destructor must
    // not do.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

Files& F() {
  static Files f;
  return f;
}

void BM_BundleOpenAndReadAll(benchmark::State& state) {
  Engine::WorldConfig c;
  c.memoryPreferences = true;
  c.echoConsole = false;
  // The public half of the key pair that signed the bundle.
  c.bundlePublicKey = F().keys.PublicKey;
  Engine::World world(c);
  for (auto _ : state) {
    // Opening is inside the loop, so each pass pays for it along with the reads.
    auto b = Engine::ResourceBundle::LoadFromFile(F().bundle.string());
    size_t total = 0;
    for (int i = 0; i < kAssets; ++i) total += b->LoadDataAsset("asset" + std::to_string(i) + ".bytes")->size();
    if (total != kAssets * kAssetSize) state.SkipWithError("short read");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kAssets * kAssetSize));
}
BENCHMARK(BM_BundleOpenAndReadAll)->Unit(benchmark::kMillisecond);

void BM_PlainFileRead(benchmark::State& state) {
  for (auto _ : state) {
    int fd = ::open(F().plain.c_str(), O_RDONLY);
    size_t total = 0;
    for (int i = 0; i < kAssets; ++i) {
      std::vector<uint8_t> a(kAssetSize);
      // A failed pread returns -1, which wraps when cast to size_t; the total then misses the
      // expected sum and the row ends with an error.
      total += static_cast<size_t>(::pread(fd, a.data(), a.size(), static_cast<off_t>(i * kAssetSize)));
      benchmark::DoNotOptimize(a.data());
    }
    ::close(fd);
    if (total != kAssets * kAssetSize) state.SkipWithError("short read");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kAssets * kAssetSize));
}
BENCHMARK(BM_PlainFileRead)->Unit(benchmark::kMillisecond);

}  // namespace

BRENNICK_BENCH_MAIN({{"BM_BundleOpenAndReadAll", "BM_PlainFileRead"}})
