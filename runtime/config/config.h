#pragma once
// Config: the framework's process-wide settings from "network.config" among
// the packaged files, and the engine's folders (fetched on the engine thread
// through StageSynchronizationContext).
//
// The file is read once, on the engine thread, after the first getter call;
// until then every setting has its default. A file that cannot be read is
// written anew with the current values. Settings are atomics, readable from
// any thread.

#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Net {

class Config {
 public:
  static bool UseMemoryStream();
  // Stores and saves, also when unchanged.
  static void UseMemoryStream(bool value);
  static int32_t BaseCapacity();
  // Stores and saves when changed; ArgumentOutOfRangeError below 1 or above
  // ConfigSettings::BaseCapacityMax.
  static void BaseCapacity(int32_t value);
  static bool MainThreadTick();
  static void MainThreadTick(bool value);

  // The writable data area, the packaged files, the app data folder.
  static std::string BasePath();
  static std::string ConfigPath();
  static std::string DataPath();

  // The first call posts the load of ConfigPath + "/network.config" to the
  // engine thread; later calls do nothing.
  static void Init();
  // The load routine (engine thread): GET the file, yield frames until it
  // is done, then parse it, or log the failure and Save.
  static void LoadConfigFile(std::string configPath);
  // Parses the lines into the settings. A line without "=" or a bad
  // `basecapacity` stops the parse with a FormatError; earlier lines keep
  // their effect.
  static void Init(std::span<const std::string> textRows);
  // Splits file text at LF or CR LF.
  static std::vector<std::string> SplitRows(std::string_view text);
  // Writes the three lines (CR LF, UTF-8) to ConfigPath + "/network.config".
  static void Save();
  // The file text Save writes.
  static std::string SaveText();

  // True once the load has finished (parsed, or saved after a failure).
  static bool Loaded() noexcept { return loaded_.load(std::memory_order_acquire); }
  // Tests: the defaults; `initialised` marks the load as started, so getters
  // start none.
  static void ResetForTest(bool initialised = false);

 private:
  friend struct ConfigLoader;
  static inline std::atomic<bool> init_{false};
  static inline std::atomic<bool> loaded_{false};
  static inline std::atomic<bool> useMemoryStream_{true};
  static inline std::atomic<int32_t> baseCapacity_{1024};
  static inline std::atomic<bool> mainThreadTick_{false};
};

}  // namespace Net
