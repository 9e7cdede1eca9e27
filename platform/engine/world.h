#pragma once
// The headless engine: a World holds the scenes, the clock, input, the
// console, preferences, folders and device settings, and runs frames.
//
// Frame order (PumpFrame), fixed:
//   1. advance the clock;            2. posted work, in posting order;
//   3. early phases (web step);      4. pending OnStart calls, creation order;
//   5. OnUpdate of active, enabled scripts, creation order;
//   6. routines whose wait is over, start order;   7. OnLateUpdate;
//   8. appended phases, in order;    9. deferred destroys;  10. frame count + 1.
// A component created during a frame starts and first updates in the next.
// Every call the world makes (lifecycle calls, routine steps, posted work,
// phases) runs inside a guard: an escaping exception becomes an error line
// on the console with its full text and the frame goes on.
//
// One process-wide running world (the most recently made one that still
// exists) serves the console, the folders and Post from any thread.
//
// This layer stands where the device build binds the real engine.

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <vector>

#include "platform/engine/console.h"
#include "platform/engine/input.h"
#include "platform/engine/object.h"
#include "platform/engine/preferences.h"
#include "platform/engine/routine.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/value_types.h"
#include "platform/engine/web_request.h"

namespace Engine {

// ---- clocks ----

class EngineClock {
 public:
  virtual ~EngineClock() = default;
  // Engine seconds reached by the frame with this index (0 for the first).
  virtual double FrameTime(int64_t frameIndex) = 0;
};

// Seconds of a monotonic clock since the clock was made.
class RealEngineClock final : public EngineClock {
 public:
  RealEngineClock();
  double FrameTime(int64_t frameIndex) override;

 private:
  int64_t startNs_;
};

// A fixed step per frame: frame i reaches (i + 1) x step, computed in double
// (and read as float), so test schedules are exact.
class ManualEngineClock final : public EngineClock {
 public:
  explicit ManualEngineClock(double step = 1.0 / 60.0) : step_(step) {}
  double FrameTime(int64_t frameIndex) override { return static_cast<double>(frameIndex + 1) * step_; }
  double Step() const noexcept { return step_; }

 private:
  double step_;
};

// ---- frame loop description ----

// Type tags of the world's own steps. Early phases are those placed between
// the posted work and the start calls; appended ones follow the late update.
inline constexpr std::string_view kPhaseTime = "Engine.Time";
inline constexpr std::string_view kPhasePostedWork = "Engine.PostedWork";
inline constexpr std::string_view kPhaseWebRequests = "Engine.WebRequests";
inline constexpr std::string_view kPhaseStart = "Engine.Start";
inline constexpr std::string_view kPhaseUpdate = "Engine.Update";
inline constexpr std::string_view kPhaseRoutines = "Engine.Routines";
inline constexpr std::string_view kPhaseLateUpdate = "Engine.LateUpdate";

struct FramePhase {
  std::string type;  // type tag
  std::string name;
  std::function<void()> update;  // ignored for the world's own steps
};

// An ordered list of phases that code reads, changes and installs again.
struct FrameLoop {
  std::vector<FramePhase> phases;

  // The world's own steps in their order.
  static FrameLoop Default();
  void Append(FramePhase phase) { phases.push_back(std::move(phase)); }
  // False when no phase has the tag.
  bool InsertBefore(std::string_view type, FramePhase phase);
  bool InsertAfter(std::string_view type, FramePhase phase);
};

// ---- load-time hooks ----

enum class LoadTime { BeforeFirstScene = 0, AfterFirstScene = 1 };

// Process-wide, run in registration order by every world at its first scene
// load (LoadScene, or the first frame when no scene was loaded).
void RegisterLoadHook(LoadTime when, std::string name, std::function<void(World&)> hook);

// ---- application and device ----

inline constexpr int32_t kSleepNever = -1;
inline constexpr int32_t kSleepSystem = -2;

struct WorldConfig {
  // Empty: the process defaults (Application::SetDefaultFolders).
  std::string writablePath;
  std::string packagedPath;
  std::string dataPath;
  std::string deviceIdentifier = "headless-device";
  std::string deviceModel = "Headless";
  // Null: a RealEngineClock.
  std::shared_ptr<EngineClock> clock;
  // Empty: "preferences.json" in the writable folder.
  std::string preferencesPath;
  // Preferences kept in memory only.
  bool memoryPreferences = false;
  // The console also writes to stderr.
  bool echoConsole = true;
  // The Ed25519 public key that resource bundles must be signed with; none:
  // every bundle is refused until one is set.
  std::optional<std::array<uint8_t, 32>> bundlePublicKey;
};

// Folders and device values of the running world, readable from any thread,
// with process defaults when no world runs.
struct Application {
  static std::string WritablePath();
  static std::string PackagedPath();
  static std::string DataPath();
  static std::string DeviceIdentifier();
  static std::string DeviceModel();
  static void SetDefaultFolders(std::string writable, std::string packaged, std::string data);
  // "file://" and the absolute path, percent-encoded.
  static std::string FileUri(std::string_view path);
};

// ---- resources ----

class Resources {
 public:
  void Register(std::string path, Ref<Object> object);
  // In registration order: everything under `path` (the path itself or
  // below it); "" for all.
  std::vector<Ref<Object>> LoadAll(std::string_view path = {}) const;

 private:
  std::vector<std::pair<std::string, Ref<Object>>> entries_;
};

// ---- the world ----

class World {
 public:
  explicit World(WorldConfig config = {});
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // The process-wide running world, or null.
  static World* Running();

  // Objects.
  // A new object under `parent`, or a root of the active scene.
  Ref<SceneObject> CreateSceneObject(std::string name, const Ref<Transform>& parent = nullptr);
  // A new template root: an asset outside every scene.
  Ref<SceneObject> CreateTemplate(std::string name);
  // A deep clone of `original` (template or scene object) and its
  // components, re-pointed at the clones, placed under `parent` or as a
  // root of the active scene; the creation and enable calls of its active
  // components run before it returns.
  Ref<SceneObject> Instantiate(const Ref<SceneObject>& original, const Ref<Transform>& parent = nullptr);
  // Destroys a scene object (with its children) or one component at the end
  // of the frame; a transform cannot be destroyed alone.
  void Destroy(const Ref<Object>& object);
  // The same at once.
  void DestroyNow(const Ref<Object>& object);

  // Scenes: destroys every root not kept, then builds the next scene.
  void LoadScene(const std::function<void(World&)>& builder);
  void KeepAcrossLoads(const Ref<SceneObject>& root);

  // Over the loaded scenes, kept objects included; templates never.
  template <typename T>
  Ref<T> FindInScenes(bool includeInactive = false) const;
  template <typename T>
  std::vector<Ref<T>> FindAllInScenes(bool includeInactive = false) const;
  // Every loaded object in scene order (pre-order per root).
  std::vector<std::shared_ptr<SceneObject>> SceneObjects(bool includeInactive) const;

  // Raises OnEditorChange of a script component.
  void EditorChange(const Ref<Component>& component);

  Resources& GetResources() noexcept { return resources_; }

  // The key resource bundles are checked against (the launcher sets it
  // from its settings).
  const std::optional<std::array<uint8_t, 32>>& BundlePublicKey() const noexcept { return bundlePublicKey_; }
  void SetBundlePublicKey(std::optional<std::array<uint8_t, 32>> key) { bundlePublicKey_ = key; }
  // http(s) requests of this world still in flight.
  size_t ActiveWebRequests() const noexcept;
  // The web layer's transfer thread; a default id before the first http(s)
  // request and after the quit.
  std::thread::id WebTransferThreadId() const noexcept;

  // Frames.
  void PumpFrame();
  void RunFrames(int64_t count);
  // Pumps until the predicate holds (checked before each frame and at the
  // end); false when `limit` frames passed without it.
  bool RunUntil(const std::function<bool()>& predicate, int64_t limit);
  // Frames at about 60 per second until Quit.
  void RunPaced();
  // OnQuit of every script, then every object destroyed with its calls and
  // every routine stopped. Inside a frame it happens at the frame's end.
  void Quit();
  bool HasQuit() const noexcept { return quit_.load(std::memory_order_acquire); }
  bool InFrame() const noexcept { return inFrame_; }

  FrameLoop GetFrameLoop() const { return loop_; }
  // ArgumentError unless each of the world's own steps appears once, in
  // order.
  void SetFrameLoop(FrameLoop loop);

  // Main-thread synchronization context.
  // Runs `fn` on the engine thread in step 2 of the next frame, in order.
  void Post(std::function<void()> fn);
  // On the engine thread: runs `fn` now. Elsewhere: posts it and waits until
  // it ran, returning its result or rethrowing its exception;
  // InvalidOperationError when the world quits first.
  template <typename F>
  auto Send(F&& fn) -> std::invoke_result_t<F&>;
  // The thread that runs the frames (the maker until the first frame).
  bool IsMainThread() const;

  // Routines.
  RoutineId StartRoutine(const Ref<Component>& host, Routine routine);
  void StopRoutine(RoutineId id);
  void StopAllRoutines(const Ref<Component>& host);
  size_t RoutineCount() const noexcept { return routines_.size(); }

  // Time. Engine seconds of the current frame (0 before the first).
  float Time() const noexcept { return static_cast<float>(time_); }
  float UnscaledTime() const noexcept { return static_cast<float>(time_); }
  double TimeAsDouble() const noexcept { return time_; }
  // The last frame's duration.
  float DeltaTime() const noexcept { return static_cast<float>(delta_); }
  int64_t FrameCount() const noexcept { return frameCount_; }

  // Services.
  Input& GetInput() noexcept { return input_; }
  Console& GetConsole() noexcept { return *console_; }
  const std::shared_ptr<Console>& ConsolePtr() const noexcept { return console_; }
  Preferences& GetPreferences() noexcept { return *preferences_; }

  // Application and device.
  std::string WritablePath() const;
  std::string PackagedPath() const;
  std::string DataPath() const;
  std::string DeviceIdentifier() const;
  std::string DeviceModel() const;
  int32_t SleepTimeout() const noexcept { return sleepTimeout_; }
  void SleepTimeout(int32_t value) noexcept { sleepTimeout_ = value; }
  bool RunInBackground() const noexcept { return runInBackground_; }
  void RunInBackground(bool value) noexcept { runInBackground_ = value; }
  bool IsPlaying() const noexcept { return !HasQuit(); }

  // Runs `fn` inside the world's guard; false when it threw (logged).
  bool Guard(const std::function<void()>& fn);

 private:
  friend class SceneObject;
  friend class Transform;
  friend class Behaviour;
  friend class WebRequest;
  friend struct Application;
  friend void SendToRunning(std::function<void()> fn);

  struct RoutineEntry {
    RoutineId id = 0;
    std::weak_ptr<Component> host;
    const Component* hostKey = nullptr;
    Routine::Handle handle;
    bool stop = false;
  };

  std::shared_ptr<SceneObject> NewObject(std::string name);

  // Lifecycle.
  void Refresh(SceneObject& root);
  void RefreshScript(Script& script, bool activeInTree);
  void OnComponentAttached(SceneObject& object, Component& component);
  void OnBehaviourToggled(Behaviour& behaviour);
  void DestroyObjectNow(const std::shared_ptr<SceneObject>& object);
  void DestroyComponentNow(const std::shared_ptr<Component>& component);
  void DetachRoot(SceneObject* object);
  void DoQuit();
  int64_t Stamp() const noexcept { return inFrame_ ? frameCount_ : frameCount_ - 1; }
  void EnsureFirstScene();
  void RunLoadHooks(LoadTime when);

  // Steps.
  void StepPosted();
  void StepWeb();
  void StepStart();
  void StepUpdate(bool late);
  void StepRoutines();
  void StepDestroys();

  // Routines.
  bool ArmWait(RoutineEntry& entry);
  void ResumeRoutine(RoutineEntry& entry);
  void StopRoutinesOf(const Component* host);
  void DestroyRoutine(RoutineEntry& entry);

  // Synchronization.
  void SendErased(std::function<void()> fn);
  struct SendState;
  std::shared_ptr<SendState> BeginSendLocked(std::function<void()> fn);
  void WaitSend(const std::shared_ptr<SendState>& state);

  void QueueLocalRequest(std::shared_ptr<WebRequest> request);
  CurlWeb& HttpWeb();

  // Scenes.
  std::vector<std::shared_ptr<SceneObject>> roots_;
  std::vector<std::shared_ptr<SceneObject>> kept_;
  std::vector<std::shared_ptr<SceneObject>> templates_;
  std::vector<std::shared_ptr<Script>> scripts_;  // creation order
  uint64_t nextSequence_ = 1;
  std::vector<std::weak_ptr<Script>> pendingStart_;
  std::vector<std::shared_ptr<Object>> destroyQueue_;
  bool firstSceneLoaded_ = false;
  bool loadingFirstScene_ = false;

  // Routines.
  std::vector<RoutineEntry> routines_;
  RoutineId nextRoutineId_ = 1;
  RoutineId runningRoutine_ = 0;

  // Frames and time.
  std::shared_ptr<EngineClock> clock_;
  FrameLoop loop_;
  int64_t frameCount_ = 0;
  double time_ = 0.0;
  double delta_ = 0.0;
  bool inFrame_ = false;
  bool quitRequested_ = false;
  std::atomic<bool> quit_{false};
  std::atomic<std::thread::id> engineThread_;

  // Posted work and Send.
  mutable std::mutex postMu_;
  std::condition_variable sendCv_;
  std::deque<std::function<void()>> posted_;
  int waiters_ = 0;
  bool closed_ = false;  // quit or being destroyed: Send waiters give up

  std::vector<std::pair<int64_t, std::shared_ptr<WebRequest>>> localRequests_;
  std::unique_ptr<CurlWeb> curl_;  // made on the first http(s) request
  std::optional<std::array<uint8_t, 32>> bundlePublicKey_;

  // Services.
  Input input_;
  std::shared_ptr<Console> console_;
  std::unique_ptr<Preferences> preferences_;
  Resources resources_;
  mutable std::mutex appMu_;
  std::string writablePath_, packagedPath_, dataPath_, deviceIdentifier_, deviceModel_;
  int32_t sleepTimeout_ = kSleepSystem;
  bool runInBackground_ = false;
};

// The main-thread synchronization context of the running world, usable
// from any thread. With no world, Post keeps the work for the next world's
// first frame and Send runs inline.
struct MainThreadContext {
  static void Post(std::function<void()> fn);
  template <typename F>
  static auto Send(F&& fn) -> std::invoke_result_t<F&>;
  static bool IsMainThread();
};

void SendToRunning(std::function<void()> fn);

// ---- templates ----

template <typename T>
Ref<T> World::FindInScenes(bool includeInactive) const {
  for (const auto& o : SceneObjects(includeInactive))
    if (auto r = o->GetComponent<T>(); !r.IsNull()) return r;
  return {};
}

template <typename T>
std::vector<Ref<T>> World::FindAllInScenes(bool includeInactive) const {
  std::vector<Ref<T>> out;
  for (const auto& o : SceneObjects(includeInactive))
    for (auto& r : o->GetComponents<T>()) out.push_back(std::move(r));
  return out;
}

template <typename F>
auto World::Send(F&& fn) -> std::invoke_result_t<F&> {
  using R = std::invoke_result_t<F&>;
  if constexpr (std::is_void_v<R>) {
    SendErased(std::function<void()>([&fn] { fn(); }));
  } else {
    std::optional<R> result;
    SendErased(std::function<void()>([&fn, &result] { result.emplace(fn()); }));
    return std::move(*result);
  }
}

template <typename F>
auto MainThreadContext::Send(F&& fn) -> std::invoke_result_t<F&> {
  using R = std::invoke_result_t<F&>;
  if constexpr (std::is_void_v<R>) {
    SendToRunning(std::function<void()>([&fn] { fn(); }));
  } else {
    std::optional<R> result;
    SendToRunning(std::function<void()>([&fn, &result] { result.emplace(fn()); }));
    return std::move(*result);
  }
}

}  // namespace Engine
