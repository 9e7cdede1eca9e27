#pragma once
// SingleCase<T>: the single-instance script base (CRTP: T derives from
// SingleCase<T>). Instance finds the component in the running world's loaded
// scenes, inactive ones included, and remembers it (without owning it)
// until it is destroyed. A
// second instance destroys its own scene object at creation; its creation
// hook reports that, so a derived type runs its own creation steps (and
// later its destruction steps) only when it became the single instance.
// Singleton<T>: a plain lazily made instance.
//
// Engine thread only; the statics take no lock.

#include <functional>
#include <memory>
#include <stack>

#include "platform/core/errors.h"
#include "platform/engine/world.h"

namespace Net::Component {

template <typename T>
class SingleCase : public Engine::Script {
 public:
  using Action = std::function<void()>;

  // Stack of back actions, pushed by Show and popped by Hide(true).
  std::stack<Action> OnBack;

  // The remembered instance, or the first T found in the loaded scenes;
  // null when there is none.
  static Engine::Ref<T> Instance() {
    Engine::Ref<T> found(instance.lock());
    if (!found) {
      found.Reset();
      if (Engine::World* world = Engine::World::Running()) found = world->template FindInScenes<T>(true);
      instance = found.Shared();
    }
    return found;
  }
  static Engine::Ref<T> I() { return Instance(); }

  // Activates the instance's object and pushes `onBack` (when given).
  static Engine::Ref<T> Show(Action onBack = {}) {
    Engine::Ref<T> i = I();
    if (!i) return {};
    i->GetSceneObject()->SetActive(true);
    if (onBack) i->OnBack.push(std::move(onBack));
    return i;
  }
  // Deactivates the instance's object; with isBack, runs the latest back
  // action.
  static void Hide(bool isBack = true) {
    Engine::Ref<T> i = I();
    if (!i) return;
    i->GetSceneObject()->SetActive(false);
    if (isBack && !i->OnBack.empty()) {
      Action back = std::move(i->OnBack.top());
      i->OnBack.pop();
      if (back) back();
    }
  }

  // Whether this component is the single instance (its creation hook said so).
  bool IsSingleInstance() const noexcept { return single_; }

 protected:
  SingleCase() = default;
  SingleCase(const SingleCase& other) : Engine::Script(other) {}

  // The creation hook: true when this component became the single instance;
  // false when another live one exists, and then this one's object is
  // destroyed. Derived hooks call it first and stop on false.
  virtual bool OnCreateSingle() {
    Engine::Ref<T> self = Engine::RefCast<T>(Engine::RefOf(static_cast<Engine::Component&>(*this)));
    Engine::Ref<T> current(instance.lock());
    if (current && !(current == self)) {
      if (Engine::World* world = GetWorld()) world->Destroy(GetSceneObject());
      return false;
    }
    instance = self.Shared();
    single_ = true;
    return true;
  }
  void OnCreate() override { OnCreateSingle(); }

 private:
  // Not owning: the scene owns the component, and no static outlives it.
  inline static std::weak_ptr<T> instance;
  bool single_ = false;
};

template <typename T>
class Singleton {
 public:
  static std::shared_ptr<T> Instance() {
    if (!instance) instance = std::make_shared<T>();
    return instance;
  }

 private:
  inline static std::shared_ptr<T> instance;
};

}  // namespace Net::Component
