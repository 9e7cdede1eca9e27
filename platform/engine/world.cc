/*
 * Runs one engine world: its scene objects, scripts, frame phases, routines and cross-thread
 * calls. Worlds enter a process-wide registry on construction, and the newest one answers the
 * static Application, MainThreadContext and console calls. PumpFrame drives everything: it walks
 * the frame loop's phases, then flushes queued destroys, then carries out a quit requested during
 * the frame. Scripts move through RefreshScript, which creates and enables them, then StepStart
 * and StepUpdate. Other threads reach the world through the posted queue, guarded by postMu_;
 * where both locks are needed, the registry mutex is taken before postMu_. User callbacks mostly
 * run inside Guard, so an exception is logged and the frame goes on.
 */
#include "platform/engine/world.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "platform/core/errors.h"
#include "platform/engine/curl_web.h"

namespace Engine {

// ---- process-wide state ----

namespace detail {
const std::shared_ptr<Console>& ProcessConsolePtr();
}

namespace {

// All fields are read and written under mu. Worlds form a stack: when the newest is destroyed, the
// one constructed before it runs again.
struct Registry {
  std::mutex mu;
  std::vector<World*> worlds;                     // the last one runs
  // The next world constructed takes these over, so early posts wait instead of being dropped.
  std::deque<std::function<void()>> orphanPosts;  // posted while no world ran
  std::string writable, packaged, data;
  bool foldersSet = false;
};

// The heap object is leaked on purpose of lifetime: code running during static destruction can
// still lock mu.
Registry& Reg() {
  static auto* r = new Registry();  // never destroyed
  return *r;
}

// The caller must hold r.mu, and the pointer stays good only while it does, because ~World takes
// the same mutex to unregister.
World* RunningLocked(Registry& r) { return r.worlds.empty() ? nullptr : r.worlds.back(); }

struct LoadHook {
  LoadTime when;
  std::string name;
  std::function<void(World&)> fn;
};

std::mutex& HookMu() {
  static auto* m = new std::mutex();
  return *m;
}
std::vector<LoadHook>& Hooks() {
  static auto* h = new std::vector<LoadHook>();
  return *h;
}

// The caller holds r.mu. The working directory is read once, on first need, so a later change of
// directory does not move the folders. With a directory of /app, the writable folder becomes
// /app/writable.
void DefaultFolders(Registry& r, std::string& w, std::string& p, std::string& d) {
  if (!r.foldersSet) {
    std::error_code ec;
    auto cwd = std::filesystem::current_path(ec).string();
    r.writable = cwd + "/writable";
    r.packaged = cwd + "/packaged";
    r.data = cwd + "/data";
    r.foldersSet = true;
  }
  w = r.writable;
  p = r.packaged;
  d = r.data;
}

// The order here is a contract: Default builds the loop from it and SetFrameLoop compares custom
// loops against it position by position.
const char* const kBuiltin[] = {"Engine.Time",   "Engine.PostedWork", "Engine.WebRequests", "Engine.Start",
                                "Engine.Update", "Engine.Routines",   "Engine.LateUpdate"};

bool IsBuiltin(std::string_view type) {
  for (const char* b : kBuiltin)
    if (type == b) return true;
  return false;
}

}  // namespace

// Returns shared ownership, so the console stays usable even if its world is destroyed right after
// the registry lock is released.
std::shared_ptr<Console> CurrentConsole() {
  Registry& r = Reg();
  std::lock_guard<std::mutex> g(r.mu);
  if (World* w = RunningLocked(r)) return w->ConsolePtr();
  return detail::ProcessConsolePtr();
}

// Hooks stay registered for the whole process and run for each world that reaches the given load
// time, in registration order.
void RegisterLoadHook(LoadTime when, std::string name, std::function<void(World&)> hook) {
  std::lock_guard<std::mutex> g(HookMu());
  Hooks().push_back(LoadHook{when, std::move(name), std::move(hook)});
}

// ---- clocks ----

namespace {
int64_t SteadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

RealEngineClock::RealEngineClock() : startNs_(SteadyNs()) {}

// Ignores the frame number and returns seconds since this clock was constructed; 1,500,000,000
// elapsed nanoseconds give 1.5. The steady clock keeps the result from going backwards.
double RealEngineClock::FrameTime(int64_t) { return static_cast<double>(SteadyNs() - startNs_) / 1e9; }

// ---- frame loop ----

FrameLoop FrameLoop::Default() {
  FrameLoop l;
  for (const char* b : kBuiltin) l.phases.push_back(FramePhase{b, b, {}});
  return l;
}

// Inserts next to the first phase of that type and returns false, changing nothing, when there is
// none. It must return right after the insert, which invalidates the iterator.
bool FrameLoop::InsertBefore(std::string_view type, FramePhase phase) {
  for (auto it = phases.begin(); it != phases.end(); ++it)
    if (it->type == type) {
      phases.insert(it, std::move(phase));
      return true;
    }
  return false;
}

bool FrameLoop::InsertAfter(std::string_view type, FramePhase phase) {
  for (auto it = phases.begin(); it != phases.end(); ++it)
    if (it->type == type) {
      phases.insert(it + 1, std::move(phase));
      return true;
    }
  return false;
}

// ---- application ----

namespace {
// Calls get while the registry lock is held, so the world cannot be unregistered and destroyed
// midway. The getter must therefore not touch the registry itself, as the mutex is not recursive.
// Without a world, which picks a default folder; the device values, 3 and 4, come back empty.
template <typename Get>
std::string FromRunning(Get get, int which) {
  Registry& r = Reg();
  std::lock_guard<std::mutex> g(r.mu);
  if (World* w = RunningLocked(r)) return get(*w);
  std::string wr, pk, da;
  DefaultFolders(r, wr, pk, da);
  switch (which) {
    case 0:
      return wr;
    case 1:
      return pk;
    case 2:
      return da;
    default:
      return {};
  }
}
}  // namespace

std::string Application::WritablePath() {
  return FromRunning([](World& w) { return w.WritablePath(); }, 0);
}
std::string Application::PackagedPath() {
  return FromRunning([](World& w) { return w.PackagedPath(); }, 1);
}
std::string Application::DataPath() {
  return FromRunning([](World& w) { return w.DataPath(); }, 2);
}
std::string Application::DeviceIdentifier() {
  return FromRunning([](World& w) { return w.DeviceIdentifier(); }, 3);
}
std::string Application::DeviceModel() {
  return FromRunning([](World& w) { return w.DeviceModel(); }, 4);
}

// Sets the folders used when no world runs and by worlds constructed later with empty paths. An
// existing world keeps the paths it copied at construction.
void Application::SetDefaultFolders(std::string writable, std::string packaged, std::string data) {
  Registry& r = Reg();
  std::lock_guard<std::mutex> g(r.mu);
  r.writable = std::move(writable);
  r.packaged = std::move(packaged);
  r.data = std::move(data);
  r.foldersSet = true;
}

std::string Application::FileUri(std::string_view path) {
  std::string abs = std::filesystem::absolute(std::filesystem::path(path)).lexically_normal().string();
  static const char* hex = "0123456789ABCDEF";
  std::string out = "file://";
  // The unsigned type matters: with a signed char, a byte above 127 would be negative and c >> 4
  // would index outside the digit table.
  for (unsigned char c : abs) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
                 c == '.' || c == '~' || c == '/';
    if (plain) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
  return out;
}

// ---- resources ----

void Resources::Register(std::string path, Ref<Object> object) {
  entries_.emplace_back(std::move(path), std::move(object));
}

std::vector<Ref<Object>> Resources::LoadAll(std::string_view path) const {
  std::vector<Ref<Object>> out;
  for (const auto& [p, o] : entries_) {
    // Matches whole path segments only: "ui" finds "ui" and "ui/icon" but not "uikit". An empty
    // path matches everything, and testing it first keeps path.back() from running on an empty
    // view. The size comparison likewise keeps p[path.size()] in range.
    bool under = path.empty() || p == path ||
                 (p.size() > path.size() && p.compare(0, path.size(), path) == 0 &&
                  (path.back() == '/' || p[path.size()] == '/'));
    if (under) out.push_back(o);
  }
  return out;
}

// ---- world ----

World::World(WorldConfig config)
    : clock_(config.clock ? config.clock : std::make_shared<RealEngineClock>()),
      loop_(FrameLoop::Default()),
      engineThread_(std::this_thread::get_id()),
      console_(std::make_shared<Console>()) {
  bundlePublicKey_ = config.bundlePublicKey;
  console_->EchoToStderr(config.echoConsole);
  Registry& r = Reg();
  // Filled by a swap under the registry lock, so each early post goes to exactly one world.
  std::deque<std::function<void()>> orphans;
  {
    std::lock_guard<std::mutex> g(r.mu);
    std::string w, p, d;
    DefaultFolders(r, w, p, d);
    // An empty setting in the config means "use the process default", decided per folder.
    writablePath_ = config.writablePath.empty() ? w : config.writablePath;
    packagedPath_ = config.packagedPath.empty() ? p : config.packagedPath;
    dataPath_ = config.dataPath.empty() ? d : config.dataPath;
    deviceIdentifier_ = config.deviceIdentifier;
    deviceModel_ = config.deviceModel;
    r.worlds.push_back(this);
    orphans.swap(r.orphanPosts);
  }
  posted_ = std::move(orphans);
  // With memoryPreferences set, the path stays empty and a configured preferencesPath is ignored.
  // Otherwise the file defaults to a name under the writable folder chosen above, so this must
  // follow that choice.
  std::string prefs;
  if (!config.memoryPreferences)
    prefs = config.preferencesPath.empty() ? writablePath_ + "/preferences.json" : config.preferencesPath;
  preferences_ = std::make_unique<Preferences>(std::move(prefs));
}

World::~World() {
  {
    // Unregister first, so that SendToRunning and MainThreadContext cannot find this world once
    // teardown begins. remove is used rather than a pop because the world need not be the newest
    // one.
    Registry& r = Reg();
    std::lock_guard<std::mutex> g(r.mu);
    r.worlds.erase(std::remove(r.worlds.begin(), r.worlds.end(), this), r.worlds.end());
  }
  {
    // Closing wakes threads blocked in WaitSend. They still use postMu_ and sendCv_ on their way
    // out, so destruction waits until the last one has left.
    std::unique_lock<std::mutex> g(postMu_);
    closed_ = true;
    sendCv_.notify_all();
    sendCv_.wait(g, [this] { return waiters_ == 0; });
  }
  // Routine frames first: their locals may still reach objects.
  for (auto& e : routines_)
    if (e.handle) e.handle.destroy();
  routines_.clear();
  // Objects that outlive the world read as destroyed, with empty back links.
  auto drop = [](std::vector<std::shared_ptr<SceneObject>>& list) {
    // Two passes are needed. The first marks everything destroyed and the second cuts the child
    // links; cutting them sooner would hide descendants from Subtree. No OnDisable or OnDestroy is
    // called here; those callbacks belong to DoQuit and the Destroy functions.
    for (auto& root : list) {
      for (auto& o : root->Subtree(true)) {
        for (auto& c : o->components_) {
          c->MarkDestroyed();
          c->object_.reset();
        }
        o->MarkDestroyed();
        o->world_ = nullptr;
      }
    }
    for (auto& root : list)
      for (auto& o : root->Subtree(true)) {
        auto t = std::static_pointer_cast<Transform>(o->components_.front());
        t->children_.clear();
        t->parent_.reset();
        o->components_.resize(1);
      }
    list.clear();
  };
  drop(roots_);
  drop(kept_);
  drop(templates_);
  scripts_.clear();
}

World* World::Running() {
  Registry& r = Reg();
  std::lock_guard<std::mutex> g(r.mu);
  return RunningLocked(r);
}

// Returns false if fn threw, after logging the exception to this world's console. ArmWait uses the
// result to stop a routine whose condition failed.
bool World::Guard(const std::function<void()>& fn) {
  try {
    fn();
    return true;
  } catch (...) {
    console_->Write(LogLevel::Error, Net::ExceptionText(std::current_exception()));
    return false;
  }
}

// This and the getters below return copies made under appMu_, so the caller holds no reference
// into the world after the lock is gone.
std::string World::WritablePath() const {
  std::lock_guard<std::mutex> g(appMu_);
  return writablePath_;
}
std::string World::PackagedPath() const {
  std::lock_guard<std::mutex> g(appMu_);
  return packagedPath_;
}
std::string World::DataPath() const {
  std::lock_guard<std::mutex> g(appMu_);
  return dataPath_;
}
std::string World::DeviceIdentifier() const {
  std::lock_guard<std::mutex> g(appMu_);
  return deviceIdentifier_;
}
std::string World::DeviceModel() const {
  std::lock_guard<std::mutex> g(appMu_);
  return deviceModel_;
}

// ---- objects ----

std::shared_ptr<SceneObject> World::NewObject(std::string name) {
  return std::make_shared<SceneObject>(SceneObject::Key{}, this, std::move(name));
}

Ref<SceneObject> World::CreateSceneObject(std::string name, const Ref<Transform>& parent) {
  if (HasQuit()) throw Net::InvalidOperationError("The world has quit.");
  auto o = NewObject(std::move(name));
  // The back link is set here because it needs the shared pointer, which does not exist while the
  // object is being constructed. Component 0 is the transform, an invariant many casts in this
  // class depend on.
  o->components_.front()->object_ = o;
  if (!parent.IsNull()) {
    if (parent->IsDestroyed()) throw Net::ArgumentError("The parent is destroyed.", "parent");
    o->GetTransform()->SetParent(parent, false);
  } else {
    // Only an object without a parent goes into roots_; a child is reached through its parent's
    // transform instead.
    o->place_ = SceneObject::Place::Scene;
    roots_.push_back(o);
  }
  return Ref<SceneObject>(o);
}

// Templates sit in their own list, which LoadScene, SceneObjects and DoQuit do not walk. They last
// until destroyed explicitly or until the world is destroyed.
Ref<SceneObject> World::CreateTemplate(std::string name) {
  auto o = NewObject(std::move(name));
  o->components_.front()->object_ = o;
  o->place_ = SceneObject::Place::Template;
  templates_.push_back(o);
  return Ref<SceneObject>(o);
}

Ref<SceneObject> World::Instantiate(const Ref<SceneObject>& original, const Ref<Transform>& parent) {
  if (original.IsNull()) throw Net::ArgumentNullError("original", "The object to instantiate is null.");
  if (original->IsDestroyed()) throw Net::ArgumentError("The object to instantiate is destroyed.", "original");
  if (HasQuit()) throw Net::InvalidOperationError("The world has quit.");
  // Records original to clone for every object and component in the subtree, so Remap can redirect
  // references from the source hierarchy to the copy.
  CloneMap map;
  std::vector<std::shared_ptr<Component>> clones;
  // Clones one node and its subtree, detached from every scene.
  std::function<std::shared_ptr<SceneObject>(const SceneObject&)> cloneNode =
      [&](const SceneObject& src) -> std::shared_ptr<SceneObject> {
    auto dst = NewObject(src.Name());
    dst->layer_ = src.layer_;
    dst->active_ = src.active_;
    // Drops the transform NewObject supplied; the loop adds a clone of the source's own, which
    // comes first because the source keeps it first.
    dst->components_.clear();
    for (const auto& c : src.components_) {
      std::shared_ptr<Component> cc = c->Clone();
      cc->cloner_ = c->cloner_;
      cc->object_ = dst;
      cc->Name(dst->Name());
      dst->components_.push_back(cc);
      map.Add(c.get(), cc);
      clones.push_back(cc);
    }
    map.Add(&src, dst);
    auto srcT = std::static_pointer_cast<Transform>(src.components_.front());
    auto dstT = std::static_pointer_cast<Transform>(dst->components_.front());
    for (const auto& child : srcT->children_) {
      auto cc = cloneNode(*child);
      std::static_pointer_cast<Transform>(cc->components_.front())->parent_ = dstT;
      dstT->children_.push_back(cc);
    }
    return dst;
  };
  auto root = cloneNode(*original);
  // Remapping waits until the whole subtree is cloned, since a component may refer to a node that
  // comes later in the walk.
  for (auto& c : clones) Guard([&] { c->Remap(map); });
  root->place_ = SceneObject::Place::Scene;
  if (!parent.IsNull() && !parent->IsDestroyed()) {
    auto pt = parent.Shared();
    std::static_pointer_cast<Transform>(root->components_.front())->parent_ = pt;
    pt->children_.push_back(root);
  } else {
    roots_.push_back(root);
  }
  // Runs last, so that OnCreate and OnEnable see a complete hierarchy already attached to its
  // parent or the scene. A destroyed parent is treated like none, and the clone becomes a root.
  Refresh(*root);
  return Ref<SceneObject>(root);
}

// Only queues the object; StepDestroys does the work at the end of the frame, so it stays usable
// until then. A null, destroyed or already queued object is ignored.
void World::Destroy(const Ref<Object>& object) {
  if (object.IsNull() || object->IsDestroyed()) return;
  if (dynamic_cast<const Transform*>(object.Get()))
    throw Net::InvalidOperationError("A transform cannot be destroyed alone; destroy its scene object.");
  auto shared = object.Shared();
  if (std::find(destroyQueue_.begin(), destroyQueue_.end(), shared) == destroyQueue_.end())
    destroyQueue_.push_back(std::move(shared));
}

// Takes effect before returning. Scene objects go down with their subtree, components run their
// script callbacks, and any other object is just marked.
void World::DestroyNow(const Ref<Object>& object) {
  if (object.IsNull() || object->IsDestroyed()) return;
  if (auto o = std::dynamic_pointer_cast<SceneObject>(object.Shared())) {
    DestroyObjectNow(o);
  } else if (auto c = std::dynamic_pointer_cast<Component>(object.Shared())) {
    DestroyComponentNow(c);
  } else {
    object->MarkDestroyed();
  }
}

void World::DetachRoot(SceneObject* object) {
  auto t = std::static_pointer_cast<Transform>(object->components_.front());
  t->DetachFromSiblings();
}

void World::DestroyObjectNow(const std::shared_ptr<SceneObject>& object) {
  if (object->IsDestroyed()) return;
  // Calls run children before their parents (post-order), all before any
  // object is marked, so a destroy call still sees its parents live.
  std::vector<std::shared_ptr<SceneObject>> post;
  {
    // Post-order from pre-order: reverse of a mirrored pre-order.
    std::vector<std::shared_ptr<SceneObject>> stack{object};
    // For A with children B and C, the stack visits A, C, B; reversed, that is B, C, A. Children
    // thus come before parents and siblings keep their order, without recursion on deep trees.
    while (!stack.empty()) {
      auto o = std::move(stack.back());
      stack.pop_back();
      post.push_back(o);
      auto t = std::static_pointer_cast<Transform>(o->components_.front());
      for (auto& c : t->children_) stack.push_back(c);
    }
    std::reverse(post.begin(), post.end());
  }
  for (auto& o : post) {
    // A copy, because a callback may destroy a component and so erase it from the list being
    // walked.
    auto comps = o->components_;
    for (auto& c : comps) {
      if (auto s = std::dynamic_pointer_cast<Script>(c)) {
        if (s->enableCalled_) {
          // Cleared before the call, so that a callback which disables or destroys things again
          // does not trigger a second OnDisable.
          s->enableCalled_ = false;
          Guard([&] { s->OnDisable(); });
        }
        // A script that was never active got no OnCreate, so it gets no OnDestroy either.
        if (s->created_) Guard([&] { s->OnDestroy(); });
      }
      StopRoutinesOf(c.get());
    }
  }
  DetachRoot(object.get());
  for (auto& o : post) {
    for (auto& c : o->components_) {
      c->MarkDestroyed();
      c->object_.reset();
    }
    o->MarkDestroyed();
    o->world_ = nullptr;
  }
  // Links are cut in a separate loop after every object is marked; the shared pointers in post
  // keep each object alive throughout.
  for (auto& o : post) {
    auto t = std::static_pointer_cast<Transform>(o->components_.front());
    t->children_.clear();
    t->parent_.reset();
    // A destroyed object keeps only its transform, so references between its
    // components cannot keep the whole hierarchy alive.
    o->components_.resize(1);
  }
}

// The single-component counterpart of DestroyObjectNow: OnDisable, then OnDestroy, then its
// routines end, and only then is it unlinked. The callbacks therefore still see it attached to its
// object.
void World::DestroyComponentNow(const std::shared_ptr<Component>& component) {
  if (component->IsDestroyed()) return;
  if (dynamic_cast<Transform*>(component.get()))
    throw Net::InvalidOperationError("A transform cannot be destroyed alone; destroy its scene object.");
  if (auto s = std::dynamic_pointer_cast<Script>(component)) {
    if (s->enableCalled_) {
      s->enableCalled_ = false;
      Guard([&] { s->OnDisable(); });
    }
    if (s->created_) Guard([&] { s->OnDestroy(); });
  }
  StopRoutinesOf(component.get());
  if (auto o = component->object_.lock()) {
    auto& list = o->components_;
    list.erase(std::remove(list.begin(), list.end(), component), list.end());
  }
  component->MarkDestroyed();
  component->object_.reset();
}

// ---- lifecycle ----

void World::RefreshScript(Script& s, bool activeInTree) {
  if (s.IsDestroyed()) return;
  if (activeInTree && !s.created_) {
    // Set before OnCreate runs, so a refresh triggered from inside it does not create the script
    // twice.
    s.created_ = true;
    s.sequence_ = nextSequence_++;
    scripts_.push_back(std::static_pointer_cast<Script>(s.shared_from_this()));
    Guard([&] { s.OnCreate(); });
    // OnCreate may destroy the script or deactivate its object, so the activity passed in is stale
    // and is worked out again.
    if (s.IsDestroyed()) return;
    auto o = s.object_.lock();
    activeInTree = o && o->IsActiveInTree();
  }
  bool want = activeInTree && s.created_ && s.Enabled();
  if (want && !s.enableCalled_) {
    s.enableCalled_ = true;
    // A script waits in the start queue at most once: disabling and re-enabling it before its
    // start keeps the first entry and its stamp.
    if (!s.started_ && !s.startQueued_) {
      s.startQueued_ = true;
      s.startStamp_ = Stamp();
      pendingStart_.push_back(std::static_pointer_cast<Script>(s.shared_from_this()));
    }
    Guard([&] { s.OnEnable(); });
  } else if (!want && s.enableCalled_) {
    s.enableCalled_ = false;
    Guard([&] { s.OnDisable(); });
  }
}

void World::Refresh(SceneObject& root) {
  // Walks a snapshot, since callbacks may reshape the tree. Activity is asked afresh for each
  // script because an earlier callback may have switched its object off.
  auto objects = root.Subtree(true);
  for (auto& o : objects) {
    if (o->IsDestroyed()) continue;
    auto comps = o->components_;
    for (auto& c : comps) {
      if (auto s = std::dynamic_pointer_cast<Script>(c)) {
        auto holder = s->object_.lock();
        RefreshScript(*s, holder && holder->IsActiveInTree());
      }
    }
  }
}

void World::OnComponentAttached(SceneObject& object, Component& component) {
  if (auto* s = dynamic_cast<Script*>(&component)) RefreshScript(*s, object.IsActiveInTree());
}

void World::OnBehaviourToggled(Behaviour& behaviour) {
  if (auto* s = dynamic_cast<Script*>(&behaviour)) {
    auto o = s->object_.lock();
    RefreshScript(*s, o && o->IsActiveInTree());
  }
}

// A component that is not a script is ignored. The callback does not depend on the script being
// created or enabled.
void World::EditorChange(const Ref<Component>& component) {
  if (auto s = RefCast<Script>(component); !s.IsNull()) Guard([&] { s->OnEditorChange(); });
}

// ---- scenes ----

void World::RunLoadHooks(LoadTime when) {
  std::vector<LoadHook> hooks;
  {
    // Hooks run from a copy with the mutex released, so a hook may register another without
    // deadlocking; the new one is not part of this run.
    std::lock_guard<std::mutex> g(HookMu());
    hooks = Hooks();
  }
  for (auto& h : hooks)
    if (h.when == when) Guard([&] { h.fn(*this); });
}

void World::LoadScene(const std::function<void(World&)>& builder) {
  if (HasQuit()) return;
  // A hook that itself calls LoadScene finds loadingFirstScene_ set, so the nested load only swaps
  // the scene and does not run the hooks again.
  bool first = !firstSceneLoaded_ && !loadingFirstScene_;
  if (first) {
    loadingFirstScene_ = true;
    RunLoadHooks(LoadTime::BeforeFirstScene);
  }
  // Iterates over a copy because destroying a root detaches it. Objects in kept_ are not in this
  // list, which is how they survive a load.
  auto old = roots_;
  for (auto& r : old) DestroyObjectNow(r);
  if (builder) Guard([&] { builder(*this); });
  if (first) {
    firstSceneLoaded_ = true;
    loadingFirstScene_ = false;
    RunLoadHooks(LoadTime::AfterFirstScene);
  }
}

void World::EnsureFirstScene() {
  // No scene was loaded: what exists is the first scene.
  if (firstSceneLoaded_ || loadingFirstScene_) return;
  loadingFirstScene_ = true;
  RunLoadHooks(LoadTime::BeforeFirstScene);
  firstSceneLoaded_ = true;
  loadingFirstScene_ = false;
  RunLoadHooks(LoadTime::AfterFirstScene);
}

void World::KeepAcrossLoads(const Ref<SceneObject>& root) {
  if (root.IsNull() || root->IsDestroyed()) return;
  auto t = root->GetTransform();
  if (!t->Parent().IsNull()) {
    console_->Write(LogLevel::Warning, "KeepAcrossLoads only works for root scene objects.");
    return;
  }
  auto o = root.Shared();
  auto it = std::find(roots_.begin(), roots_.end(), o);
  // Templates and objects already kept are not in roots_, so for them the call does nothing.
  if (it == roots_.end()) return;
  roots_.erase(it);
  kept_.push_back(o);
}

std::vector<std::shared_ptr<SceneObject>> World::SceneObjects(bool includeInactive) const {
  std::vector<std::shared_ptr<SceneObject>> out;
  for (const auto* list : {&roots_, &kept_})
    for (const auto& r : *list) {
      auto sub = r->Subtree(includeInactive);
      out.insert(out.end(), sub.begin(), sub.end());
    }
  return out;
}

// ---- frames ----

void World::SetFrameLoop(FrameLoop loop) {
  size_t next = 0;
  for (const auto& p : loop.phases) {
    if (!IsBuiltin(p.type)) continue;
    if (next >= std::size(kBuiltin) || p.type != kBuiltin[next])
      throw Net::ArgumentError("The frame loop must keep the engine's own phases once each, in order.", "loop");
    ++next;
  }
  if (next != std::size(kBuiltin))
    throw Net::ArgumentError("The frame loop must keep the engine's own phases once each, in order.", "loop");
  loop_ = std::move(loop);
}

void World::PumpFrame() {
  if (HasQuit()) return;
  // The thread that pumps becomes the main thread, so IsMainThread follows the most recent pump
  // and not just the constructing thread.
  engineThread_.store(std::this_thread::get_id(), std::memory_order_release);
  EnsureFirstScene();
  // A load hook may call Quit, which takes effect at once because inFrame_ is still false.
  if (HasQuit()) return;
  inFrame_ = true;
  // The description may be changed by a phase; the frame runs the one it began with.
  FrameLoop loop = loop_;
  for (const auto& phase : loop.phases) {
    const std::string& t = phase.type;
    if (t == kPhaseTime) {
      double now = clock_->FrameTime(frameCount_);
      // The delta must be taken before time_ is overwritten: from 1.00 to 1.02 seconds it is 0.02.
      delta_ = now - time_;
      time_ = now;
    } else if (t == kPhasePostedWork) {
      StepPosted();
    } else if (t == kPhaseWebRequests) {
      StepWeb();
    } else if (t == kPhaseStart) {
      StepStart();
    } else if (t == kPhaseUpdate) {
      StepUpdate(false);
    } else if (t == kPhaseRoutines) {
      StepRoutines();
    } else if (t == kPhaseLateUpdate) {
      StepUpdate(true);
    } else if (phase.update) {
      Guard(phase.update);
    }
  }
  StepDestroys();
  ++frameCount_;
  inFrame_ = false;
  // Quit calls made during the phases land here, once no phase is still walking the world's lists.
  if (quitRequested_) DoQuit();
}

void World::RunFrames(int64_t count) {
  for (int64_t i = 0; i < count && !HasQuit(); ++i) PumpFrame();
}

// Tests the predicate before each frame and once more after the last, so a limit of 0 pumps
// nothing and just returns the predicate's value.
bool World::RunUntil(const std::function<bool()>& predicate, int64_t limit) {
  for (int64_t i = 0; i < limit; ++i) {
    if (predicate()) return true;
    if (HasQuit()) return false;
    PumpFrame();
  }
  return predicate();
}

void World::RunPaced() {
  using clock = std::chrono::steady_clock;
  auto next = clock::now();
  const auto step = std::chrono::microseconds(16667);
  while (!HasQuit()) {
    PumpFrame();
    next += step;
    auto now = clock::now();
    // After an overrun the schedule restarts from now instead of catching up. A 40 ms frame misses
    // its 16.667 ms slot, so the next frame begins at once, with no burst of short frames after
    // it.
    if (next < now)
      next = now;
    else
      std::this_thread::sleep_until(next);
  }
}

void World::StepPosted() {
  std::deque<std::function<void()>> work;
  {
    std::lock_guard<std::mutex> g(postMu_);
    // Taking the whole queue lets the work run without the lock, so it may call Post. Anything
    // posted meanwhile waits for the next frame.
    work.swap(posted_);
  }
  for (auto& fn : work) Guard(fn);
}

void World::StepWeb() {
  int64_t frame = frameCount_;
  std::vector<std::shared_ptr<WebRequest>> due;
  // Keeps requests stamped with this frame or later at the front and moves older ones to the back,
  // both in queue order. A request stamped 7 is completed from frame 8 on. The due ones leave the
  // list before completion, as a callback may queue more.
  auto it = std::stable_partition(localRequests_.begin(), localRequests_.end(),
                                  [frame](const auto& e) { return e.first >= frame; });
  for (auto i = it; i != localRequests_.end(); ++i) due.push_back(std::move(i->second));
  localRequests_.erase(it, localRequests_.end());
  for (auto& r : due)
    if (!r->IsDisposed()) Guard([&] { r->CompleteLocal(); });
  if (auto transport = GetWebTransport()) Guard([&] { transport->Pump(); });
  if (curl_) Guard([&] { curl_->Pump(); });
}

CurlWeb& World::HttpWeb() {
  // Created on first use; until then, the count and thread id below report zero and an empty id.
  if (!curl_) curl_ = std::make_unique<CurlWeb>();
  return *curl_;
}

size_t World::ActiveWebRequests() const noexcept { return curl_ ? curl_->ActiveCount() : 0; }

std::thread::id World::WebTransferThreadId() const noexcept {
  return curl_ ? curl_->TransferThreadId() : std::thread::id();
}

void World::QueueLocalRequest(std::shared_ptr<WebRequest> request) {
  localRequests_.emplace_back(Stamp(), std::move(request));
}

void World::StepStart() {
  int64_t frame = frameCount_;
  std::vector<std::shared_ptr<Script>> due;
  std::vector<std::weak_ptr<Script>> later;
  for (auto& w : pendingStart_) {
    auto s = w.lock();
    if (!s || s->IsDestroyed()) continue;
    // Only scripts stamped in an earlier frame start now; the rest go back in the queue for a
    // later one.
    if (s->startStamp_ < frame)
      due.push_back(std::move(s));
    else
      later.push_back(w);
  }
  pendingStart_ = std::move(later);
  // Starts follow creation order, not the order in which scripts were enabled.
  std::stable_sort(due.begin(), due.end(), [](const auto& a, const auto& b) { return a->sequence_ < b->sequence_; });
  for (auto& s : due) {
    s->startQueued_ = false;
    // Checked again here because an earlier OnStart in this loop may have destroyed or disabled
    // the script.
    if (s->IsDestroyed() || s->started_) continue;
    if (!s->enableCalled_) continue;  // queued again at its next enable
    s->started_ = true;
    Guard([&] { s->OnStart(); });
  }
}

void World::StepUpdate(bool late) {
  // The copy lets callbacks create scripts, which join from a later pass. OnUpdate cannot come
  // before OnStart, since unstarted scripts are skipped.
  auto scripts = scripts_;
  for (auto& s : scripts) {
    if (s->IsDestroyed() || !s->started_ || !s->enableCalled_) continue;
    if (late)
      Guard([&] { s->OnLateUpdate(); });
    else
      Guard([&] { s->OnUpdate(); });
  }
}

void World::StepDestroys() {
  // Loops until the queue stays empty, because an OnDestroy callback may queue further objects;
  // they too go in this frame.
  while (!destroyQueue_.empty()) {
    auto queue = std::move(destroyQueue_);
    destroyQueue_.clear();
    for (auto& o : queue) Guard([&] { DestroyNow(Ref<Object>(o)); });
  }
  // Destroyed scripts are left in scripts_ until here, so earlier steps must test IsDestroyed.
  scripts_.erase(std::remove_if(scripts_.begin(), scripts_.end(), [](const auto& s) { return s->IsDestroyed(); }),
                 scripts_.end());
}

void World::Quit() {
  if (HasQuit()) return;
  if (inFrame_) {
    quitRequested_ = true;
    return;
  }
  DoQuit();
}

void World::DoQuit() {
  if (HasQuit()) return;
  // OnQuit reaches every live script before any object is destroyed, so scripts can still use one
  // another in it.
  auto scripts = scripts_;
  for (auto& s : scripts)
    if (!s->IsDestroyed()) Guard([&] { s->OnQuit(); });
  for (auto* list : {&roots_, &kept_}) {
    auto copy = *list;
    for (auto& r : copy) DestroyObjectNow(r);
  }
  for (auto& e : routines_) DestroyRoutine(e);
  routines_.clear();
  scripts_.clear();
  pendingStart_.clear();
  destroyQueue_.clear();
  // Aborts every transfer and joins the transfer thread.
  if (curl_) curl_->Stop();
  quit_.store(true, std::memory_order_release);
  std::lock_guard<std::mutex> g(postMu_);
  // From here Post drops its work, and senders still waiting wake up and get an
  // InvalidOperationError from WaitSend.
  closed_ = true;
  posted_.clear();
  sendCv_.notify_all();
}

// ---- routines ----

RoutineId World::StartRoutine(const Ref<Component>& host, Routine routine) {
  if (host.IsNull()) throw Net::ArgumentNullError("host", "A routine needs a host component.");
  if (!host || HasQuit()) return 0;  // a destroyed host runs nothing
  RoutineEntry e;
  e.id = nextRoutineId_++;
  e.host = host.Shared();
  e.hostKey = host.Get();
  // Takes the coroutine frame over from the Routine object; from now on the entry must destroy it.
  e.handle = routine.Release();
  if (!e.handle) return 0;
  routines_.push_back(std::move(e));
  // Saved before resuming, because a routine that finishes at once is erased from the list along
  // with its entry.
  RoutineId id = routines_.back().id;
  // Runs to its first wait now.
  ResumeRoutine(routines_.back());
  return id;
}

void World::ResumeRoutine(RoutineEntry& entry) {
  RoutineId id = entry.id;
  Routine::Handle h = entry.handle;
  RoutineId outer = runningRoutine_;
  // The outer id is restored afterwards because a routine can start another while it runs.
  runningRoutine_ = id;
  // Reset so that, after the resume, None means the routine asked for no wait; it is then removed
  // as finished.
  h.promise().kind = WaitKind::None;
  h.promise().condition = nullptr;
  h.resume();
  runningRoutine_ = outer;
  // `entry` may have moved when routines started meanwhile; find it again.
  auto it = std::find_if(routines_.begin(), routines_.end(), [id](const auto& e) { return e.id == id; });
  if (it == routines_.end()) return;
  auto& p = h.promise();
  if (p.error) {
    auto err = p.error;
    p.error = nullptr;
    console_->Write(LogLevel::Error, Net::ExceptionText(err));
  }
  if (it->stop || h.done() || p.kind == WaitKind::None) {
    DestroyRoutine(*it);
    routines_.erase(it);
    return;
  }
  p.stamp = Stamp();
  // At time 10.0 a wait of 0.5 seconds sets until to 10.5, and the first later frame whose time is
  // at least that resumes it.
  if (p.kind == WaitKind::Seconds) p.until = time_ + p.seconds;
}

bool World::ArmWait(RoutineEntry& entry) {
  auto& p = entry.handle.promise();
  // A routine never resumes in the frame that stamped its wait, so even a wait of 0 seconds lasts
  // until a later frame.
  if (p.stamp >= frameCount_) return false;
  switch (p.kind) {
    case WaitKind::NextFrame:
      return true;
    case WaitKind::Seconds:
      return time_ >= p.until;
    case WaitKind::Condition: {
      bool ready = false;
      // An empty condition counts as ready. One that throws is logged by Guard and marks the
      // routine to be stopped by StepRoutines.
      if (!Guard([&] { ready = !p.condition || p.condition(); })) entry.stop = true;
      return ready;
    }
    default:
      return true;
  }
}

void World::StepRoutines() {
  // Walks ids rather than entries, since resuming can add or erase entries and move the vector's
  // storage. Routines started during this step are not in the list.
  std::vector<RoutineId> ids;
  ids.reserve(routines_.size());
  for (auto& e : routines_) ids.push_back(e.id);
  for (RoutineId id : ids) {
    auto it = std::find_if(routines_.begin(), routines_.end(), [id](const auto& e) { return e.id == id; });
    if (it == routines_.end()) continue;
    auto host = it->host.lock();
    // The entry holds its host weakly, so a routine does not keep its host alive; it ends here
    // once the host is gone.
    if (!host || host->IsDestroyed()) {
      DestroyRoutine(*it);
      routines_.erase(it);
      continue;
    }
    bool ready = ArmWait(*it);
    if (it->stop) {
      DestroyRoutine(*it);
      routines_.erase(it);
      continue;
    }
    if (ready) ResumeRoutine(*it);
  }
}

void World::DestroyRoutine(RoutineEntry& entry) {
  if (!entry.handle) return;
  // A coroutine frame must not be destroyed while it executes, so the current routine is only
  // flagged and ResumeRoutine removes it on return.
  if (entry.id == runningRoutine_) {
    entry.stop = true;  // destroyed once it suspends
    return;
  }
  auto h = std::exchange(entry.handle, {});
  h.destroy();
}

void World::StopRoutine(RoutineId id) {
  auto it = std::find_if(routines_.begin(), routines_.end(), [id](const auto& e) { return e.id == id; });
  if (it == routines_.end()) return;
  if (it->id == runningRoutine_) {
    it->stop = true;
    return;
  }
  DestroyRoutine(*it);
  routines_.erase(it);
}

// Compares the raw host pointer without following it. The index advances only when nothing is
// erased, as an erase shifts the next entry into the same slot.
void World::StopRoutinesOf(const Component* host) {
  for (size_t i = 0; i < routines_.size();) {
    if (routines_[i].hostKey == host) {
      if (routines_[i].id == runningRoutine_) {
        routines_[i].stop = true;
        ++i;
        continue;
      }
      DestroyRoutine(routines_[i]);
      routines_.erase(routines_.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
}

void World::StopAllRoutines(const Ref<Component>& host) {
  if (!host.IsNull()) StopRoutinesOf(host.Get());
}

// ---- synchronization ----

struct World::SendState {
  std::function<void()> fn;
  bool done = false;
  std::exception_ptr error;
};

void World::Post(std::function<void()> fn) {
  std::lock_guard<std::mutex> g(postMu_);
  if (closed_) return;
  posted_.push_back(std::move(fn));
}

bool World::IsMainThread() const { return engineThread_.load(std::memory_order_acquire) == std::this_thread::get_id(); }

std::shared_ptr<World::SendState> World::BeginSendLocked(std::function<void()> fn) {
  // Caller holds postMu_.
  auto state = std::make_shared<SendState>();
  state->fn = std::move(fn);
  // Counted under the same lock hold that queues the call, so ~World cannot slip between the two
  // and finish early.
  ++waiters_;
  posted_.push_back([this, state] {
    // Catches here rather than leaving it to Guard, so the exception is rethrown on the sending
    // thread instead of being logged.
    try {
      state->fn();
    } catch (...) {
      state->error = std::current_exception();
    }
    std::lock_guard<std::mutex> g(postMu_);
    state->done = true;
    sendCv_.notify_all();
  });
  return state;
}

void World::WaitSend(const std::shared_ptr<SendState>& state) {
  std::unique_lock<std::mutex> g(postMu_);
  sendCv_.wait(g, [&] { return state->done || closed_; });
  // Read while still locked: a call that completed just before the world closed counts as done and
  // does not throw the quit error.
  bool done = state->done;
  --waiters_;
  sendCv_.notify_all();
  g.unlock();
  if (!done) throw Net::InvalidOperationError("The engine world quit before the call ran.");
  if (state->error) std::rethrow_exception(state->error);
}

void World::SendErased(std::function<void()> fn) {
  // The main thread runs fn directly; waiting for a queue that it alone pumps would block forever.
  if (IsMainThread()) {
    fn();
    return;
  }
  std::shared_ptr<SendState> state;
  {
    std::lock_guard<std::mutex> g(postMu_);
    if (closed_) throw Net::InvalidOperationError("The engine world quit before the call ran.");
    state = BeginSendLocked(std::move(fn));
  }
  WaitSend(state);
}

void SendToRunning(std::function<void()> fn) {
  Registry& r = Reg();
  std::unique_lock<std::mutex> rg(r.mu);
  World* w = RunningLocked(r);
  if (!w || w->IsMainThread()) {
    // Released before fn runs, because fn may call functions that lock the registry, and the mutex
    // is not recursive.
    rg.unlock();
    fn();
    return;
  }
  // The registry lock stays held until the waiter is counted, since ~World needs that lock before
  // it can go on to tear the world down.
  std::shared_ptr<World::SendState> state;
  {
    std::lock_guard<std::mutex> g(w->postMu_);
    if (w->closed_) throw Net::InvalidOperationError("The engine world quit before the call ran.");
    state = w->BeginSendLocked(std::move(fn));
  }
  // The world cannot end while it counts this waiter.
  rg.unlock();
  w->WaitSend(state);
}

void MainThreadContext::Post(std::function<void()> fn) {
  Registry& r = Reg();
  std::lock_guard<std::mutex> g(r.mu);
  if (World* w = RunningLocked(r))
    w->Post(std::move(fn));
  else
    r.orphanPosts.push_back(std::move(fn));
}

// With no world running, the answer is false on every thread.
bool MainThreadContext::IsMainThread() {
  Registry& r = Reg();
  std::lock_guard<std::mutex> g(r.mu);
  World* w = RunningLocked(r);
  return w && w->IsMainThread();
}

}  // namespace Engine
