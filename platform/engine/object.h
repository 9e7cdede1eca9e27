#pragma once
// Engine::Object, the base of everything the engine owns (scene objects,
// components, assets), and Ref<T>, the shared handle to one. A Ref's
// operator bool is the engine's live test: not null and not destroyed. A
// destroyed object stays readable for as long as anyone holds it.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

namespace Engine {

class World;

class Object : public std::enable_shared_from_this<Object> {
 public:
  Object();
  explicit Object(std::string name);
  Object& operator=(const Object&) = delete;
  virtual ~Object();

  const std::string& Name() const noexcept { return name_; }
  void Name(std::string name) { name_ = std::move(name); }
  // Unique in the process, never 0.
  int32_t InstanceId() const noexcept { return id_; }
  // Set once, by the engine, when the object is destroyed.
  bool IsDestroyed() const noexcept { return destroyed_.load(std::memory_order_acquire); }

  // Full name of the object's type in dotted form, such as
  // "Engine.Transform"; derived from the C++ type unless overridden.
  virtual std::string TypeName() const;
  virtual std::string ToString() const;

 protected:
  // A copy (for cloning) is a new object: same name, a new id, not destroyed.
  Object(const Object& other);
  // The engine marks objects destroyed; tests and owners of assets may too.
  void MarkDestroyed() noexcept { destroyed_.store(true, std::memory_order_release); }
  friend class World;

 private:
  std::string name_;
  int32_t id_;
  std::atomic<bool> destroyed_{false};
};

// Dotted full name of a C++ type ("Net::Component::X" becomes "Net.Component.X").
std::string DottedTypeName(const std::type_info& type);

[[noreturn]] void ThrowNullRef();

template <typename T>
class Ref {
 public:
  using element_type = T;

  Ref() noexcept = default;
  Ref(std::nullptr_t) noexcept {}                           // NOLINT: null converts implicitly
  Ref(std::shared_ptr<T> p) noexcept : p_(std::move(p)) {}  // NOLINT
  template <typename U>
  requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other)
  noexcept : p_(other.Shared()) {}  // NOLINT
  template <typename U>
  requires std::is_convertible_v<U*, T*> Ref(std::shared_ptr<U> p)
  noexcept : p_(std::move(p)) {}  // NOLINT

  // The live test: held and not destroyed.
  explicit operator bool() const noexcept { return p_ && !p_->IsDestroyed(); }
  bool IsNull() const noexcept { return p_ == nullptr; }

  // A destroyed object is still readable; a null Ref raises NullReferenceError.
  T* operator->() const {
    if (!p_) ThrowNullRef();
    return p_.get();
  }
  T& operator*() const {
    if (!p_) ThrowNullRef();
    return *p_;
  }
  T* Get() const noexcept { return p_.get(); }
  const std::shared_ptr<T>& Shared() const noexcept { return p_; }
  void Reset() noexcept { p_.reset(); }

  // Identity.
  template <typename U>
  bool operator==(const Ref<U>& other) const noexcept {
    const Object* a = p_.get();
    const Object* b = other.Get();
    return a == b;
  }

 private:
  std::shared_ptr<T> p_;
};

// Checked downcast; null when the object is not a U.
template <typename U, typename T>
Ref<U> RefCast(const Ref<T>& r) {
  return Ref<U>(std::dynamic_pointer_cast<U>(r.Shared()));
}

// A Ref to an object that is already held by one (such as `*this` inside a
// component).
template <typename T>
Ref<T> RefOf(T& object) {
  return Ref<T>(std::static_pointer_cast<T>(object.shared_from_this()));
}

// A new engine object held by a Ref.
template <typename T, typename... Args>
Ref<T> MakeRef(Args&&... args) {
  return Ref<T>(std::make_shared<T>(std::forward<Args>(args)...));
}

}  // namespace Engine
