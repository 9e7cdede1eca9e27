// The bytes that ResourceManager::SaveVersion writes during a first install
// of 2,000 bundles (the writable list is rewritten after every finished
// bundle) against the size of the final list; and the time of the 2,000
// saves against writing the final list once.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/ratio_reporter.h"
#include "launcher/local_assets_manager.h"
#include "launcher/resource_manager.h"
#include "platform/engine/world.h"

namespace {

namespace fs = std::filesystem;
constexpr int kBundles = 2000;

// Names differ by index, so each bundle gets its own entry, while the hash text is the same for
// all. Bundle 3 is game/download/bundle_3.respack with size 3 * 977 = 2,931.
Main::ResPackInfoEntity Bundle(int i) {
  std::string name = "game/download/bundle_" + std::to_string(i) + ".respack";
  return Main::ResPackInfoEntity{name, "0123456789abcdef0123456789abcdef", static_cast<uint64_t>(i) * 977, true, false};
}

// The process id keeps simultaneous runs apart. Removal uses an error code so that a failed
// cleanup does not throw from the destructor.
struct Folder {
  Folder() : path(fs::temp_directory_path() / ("brennick_bench_save_" + std::to_string(::getpid()))) {
    fs::create_directories(path);
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  fs::path path;
};

// Callers create the Folder first and hold the world until they return, so the world is destroyed
// before its writable directory is removed.
std::unique_ptr<Engine::World> MakeWorld(const Folder& f) {
  Engine::WorldConfig c;
  c.clock = std::make_shared<Engine::ManualEngineClock>(1.0);
  c.writablePath = f.path.string();
  c.memoryPreferences = true;
  c.echoConsole = false;
  return std::make_unique<Engine::World>(c);
}

void BM_SaveVersionFirstInstall(benchmark::State& state) {
  Folder f;
  auto world = MakeWorld(f);
  uint64_t written = 0, finalSize = 0;
  for (auto _ : state) {
    // Starts each iteration without a list, as on a first install.
    fs::remove(Main::LocalAssetsManager::LocalVersionFilePath());
    Main::ResourceManager rm;
    written = 0;
    for (int i = 0; i < kBundles; ++i) {
      rm.SaveVersion(Bundle(i));
      // Adds the full file size after every save, since each save rewrites the list. Sizes of 100,
      // 200 and 300 would give 600 bytes written against a final 300, a ratio of 2.
      written += fs::file_size(Main::LocalAssetsManager::LocalVersionFilePath());
    }
    finalSize = fs::file_size(Main::LocalAssetsManager::LocalVersionFilePath());
  }
  state.counters["bytes_written"] = static_cast<double>(written);
  state.counters["final_list_bytes"] = static_cast<double>(finalSize);
  state.counters["written_per_final"] = finalSize ? static_cast<double>(written) / static_cast<double>(finalSize) : 0;
}
BENCHMARK(BM_SaveVersionFirstInstall)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SaveFinalListOnce(benchmark::State& state) {
  Folder f;
  auto world = MakeWorld(f);
  Main::ResPackMap map;
  // The map is filled outside the timed loop, so the timing covers the file save alone.
  for (int i = 0; i < kBundles; ++i) map.Set(Bundle(i).ResPackName, Bundle(i));
  for (auto _ : state) Main::LocalAssetsManager::SaveVersionFile(map);
}
BENCHMARK(BM_SaveFinalListOnce)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

// The fixed iteration count becomes part of each benchmark's name, so the pair must carry
// /iterations:1.
int main(int argc, char** argv) {
  return brennick_bench::RunWithRatios(
      argc, argv, {{"BM_SaveVersionFirstInstall/iterations:1", "BM_SaveFinalListOnce/iterations:1"}});
}
