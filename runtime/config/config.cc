#include "runtime/config/config.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "platform/core/errors.h"
#include "platform/engine/web_request.h"
#include "platform/engine/world.h"
#include "platform/files/files.h"
#include "platform/text/parse.h"
#include "platform/text/to_text.h"
#include "platform/text/white_space.h"
#include "runtime/config/config_settings.h"
#include "runtime/config/stage_synchronization_context.h"
#include "runtime/logging/n_debug.h"

namespace Net {

namespace {

std::string LowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool CapacityAllowed(int64_t v) { return v >= 1 && v <= ConfigSettings::BaseCapacityMax.Get(); }

const char* BoolText(bool v) { return v ? "True" : "False"; }

}  // namespace

// The load routine's steps.
struct ConfigLoader {
  static void Finish(const std::shared_ptr<Engine::WebRequest>& request, const std::string& configPath);
  // One check of the load; re-posted every frame until the request is done.
  static void LoadStep(std::shared_ptr<Engine::WebRequest> request, std::string configPath);
};

void ConfigLoader::Finish(const std::shared_ptr<Engine::WebRequest>& request, const std::string& configPath) {
  try {
    if (request->Result() == Engine::WebResult::Success && request->Error().empty()) {
      std::string text = request->Text();
      if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
      const auto rows = Config::SplitRows(text);
      Config::Init(std::span<const std::string>(rows));
    } else {
      NDebug::LogError("初始化配置错误:" + request->Error() + " " + configPath);
      Config::Save();
    }
  } catch (...) {
    // A stopped parse or a failed save is reported, not lost.
    NDebug::LogError(ExceptionText(std::current_exception()));
  }
  Config::loaded_.store(true, std::memory_order_release);
}

void ConfigLoader::LoadStep(std::shared_ptr<Engine::WebRequest> request, std::string configPath) {
  for (;;) {
    if (request->IsDone()) {
      Finish(request, configPath);
      return;
    }
    Engine::World* world = Engine::World::Running();
    if (world != nullptr && world->IsMainThread()) {
      // Yield one engine frame.
      Engine::MainThreadContext::Post([request, configPath] { LoadStep(request, configPath); });
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

bool Config::UseMemoryStream() {
  Init();
  return useMemoryStream_.load(std::memory_order_relaxed);
}

void Config::UseMemoryStream(bool value) {
  useMemoryStream_.store(value, std::memory_order_relaxed);
  Save();
}

int32_t Config::BaseCapacity() {
  Init();
  return baseCapacity_.load(std::memory_order_relaxed);
}

void Config::BaseCapacity(int32_t value) {
  if (!CapacityAllowed(value))
    throw ArgumentOutOfRangeError("value",
                                  "baseCapacity必须在1到" + ToText(ConfigSettings::BaseCapacityMax.Get()) + "之间");
  if (baseCapacity_.exchange(value, std::memory_order_relaxed) != value) Save();
}

bool Config::MainThreadTick() {
  Init();
  return mainThreadTick_.load(std::memory_order_relaxed);
}

void Config::MainThreadTick(bool value) {
  if (mainThreadTick_.exchange(value, std::memory_order_relaxed) != value) Save();
}

std::string Config::BasePath() {
  return StageSynchronizationContext::Get([] { return Engine::Application::WritablePath(); });
}

std::string Config::ConfigPath() {
  return StageSynchronizationContext::Get([] { return Engine::Application::PackagedPath(); });
}

std::string Config::DataPath() {
  static auto* mu = new std::mutex();
  static auto* cached = new std::string();
  {
    std::lock_guard<std::mutex> g(*mu);
    if (!cached->empty()) return *cached;
  }
  std::string path = StageSynchronizationContext::Get([] { return Engine::Application::DataPath(); });
  std::lock_guard<std::mutex> g(*mu);
  *cached = path;
  return path;
}

void Config::Init() {
  if (init_.load(std::memory_order_relaxed) || init_.exchange(true, std::memory_order_acq_rel)) return;
  // The path is read on the engine thread, where the query runs at once.
  StageSynchronizationContext::Post([](const Object&) { LoadConfigFile(ConfigPath() + "/network.config"); }, Object());
}

void Config::LoadConfigFile(std::string configPath) {
  try {
    auto request = Engine::WebRequest::Get(configPath);
    request->Send();
    ConfigLoader::LoadStep(std::move(request), std::move(configPath));
  } catch (...) {
    NDebug::LogError(ExceptionText(std::current_exception()));
    loaded_.store(true, std::memory_order_release);
  }
}

std::vector<std::string> Config::SplitRows(std::string_view text) {
  std::vector<std::string> rows;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view row = text.substr(start, end - start);
    if (end < text.size() && !row.empty() && row.back() == '\r') row.remove_suffix(1);
    rows.emplace_back(row);
    start = end + 1;
  }
  return rows;
}

void Config::Init(std::span<const std::string> textRows) {
  for (const std::string& row : textRows) {
    if (row.empty()) continue;
    const size_t eq = row.find('=');
    if (eq == std::string::npos) throw FormatError("配置行缺少\"=\": " + row);
    const std::string key = LowerAscii(Trim(std::string_view(row).substr(0, eq)));
    std::string_view value = std::string_view(row).substr(eq + 1);
    if (size_t next = value.find('='); next != std::string_view::npos) value = value.substr(0, next);
    if (size_t hash = value.find('#'); hash != std::string_view::npos) value = value.substr(0, hash);
    value = Trim(value);
    if (key == "usememorystream" || key == "mainthreadtick") {
      bool b;
      if (TryParse<bool>(value, b)) (key == "usememorystream" ? useMemoryStream_ : mainThreadTick_).store(b);
    } else if (key == "basecapacity") {
      int32_t n;
      if (!TryParse<int32_t>(value, n) || !CapacityAllowed(n))
        throw FormatError("baseCapacity值无效: " + std::string(value));
      baseCapacity_.store(n, std::memory_order_relaxed);
    }
  }
}

std::string Config::SaveText() {
  std::string text;
  text += "useMemoryStream=";
  text += BoolText(useMemoryStream_.load(std::memory_order_relaxed));
  text += "#使用运行内存作为缓冲区? 否则使用文件流作为缓冲区\r\n";
  text += "baseCapacity=";
  text += ToText(baseCapacity_.load(std::memory_order_relaxed));
  text += "#当客户端连接时分配的初始缓冲区大小\r\n";
  text += "mainThreadTick=";
  text += BoolText(mainThreadTick_.load(std::memory_order_relaxed));
  text += "#在主线程处理所有网络功能? 否则会在多线程进行\r\n";
  return text;
}

void Config::Save() {
  const std::filesystem::path path = std::filesystem::path(ConfigPath()) / "network.config";
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  if (ec) throw IOError("无法创建文件夹:" + path.parent_path().string());
  const std::string text = SaveText();
  AtomicReplace(path, std::string_view(text));
}

void Config::ResetForTest(bool initialised) {
  init_.store(initialised);
  loaded_.store(false);
  useMemoryStream_.store(true);
  baseCapacity_.store(1024);
  mainThreadTick_.store(false);
}

}  // namespace Net
