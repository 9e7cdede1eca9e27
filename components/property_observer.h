#pragma once
// Observable values. PropertyObserver<T> holds a value and calls
// OnValueChanged when a set changes it; GetValue and SetValue are virtual,
// so a derived class may store the value elsewhere. PropertyObserverAuto<T>
// forwards everything to its binding. Equality compares the values; the
// hash code is the observer's identity, not the value's.
//
// Engine thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "platform/core/delegate.h"
#include "platform/core/errors.h"
#include "platform/text/format.h"

namespace Net::Component {

template <typename T>
class IPropertyObserver {
 public:
  using Callback = Net::Delegate<void(T)>;
  virtual ~IPropertyObserver() = default;
  virtual T Value() = 0;
  virtual void Value(T value) = 0;
  virtual Callback OnValueChanged() = 0;
  virtual void OnValueChanged(Callback callback) = 0;
  virtual T GetValue() = 0;
  virtual void SetValue(T value, bool isNotify) = 0;
};

namespace detail {
template <typename Self, typename U>
bool ObserverEquals(Self& self, const U* obj) {
  if constexpr (std::is_polymorphic_v<U>) {
    auto* other = dynamic_cast<Self*>(const_cast<U*>(obj));
    if (other == nullptr) return false;
    return self.Value() == other->Value();
  } else {
    return false;
  }
}
}  // namespace detail

template <typename T>
class PropertyObserver : public IPropertyObserver<T> {
 public:
  using Callback = typename IPropertyObserver<T>::Callback;

  PropertyObserver() = default;
  // Also the conversion from T.
  PropertyObserver(T value) : value(std::move(value)) {}  // NOLINT: converts from its value
  PropertyObserver(T value, Callback onValueChanged) : value(std::move(value)), onValueChanged_(onValueChanged) {}

  T Value() override { return GetValue(); }
  void Value(T v) override { SetValue(std::move(v), true); }
  Callback OnValueChanged() override { return onValueChanged_; }
  void OnValueChanged(Callback callback) override { onValueChanged_ = callback; }
  T GetValue() override { return value; }
  // No effect when the value is equal; otherwise stores it and, with
  // isNotify, calls OnValueChanged with it.
  void SetValue(T v, bool isNotify) override {
    if (value == v) return;
    value = std::move(v);
    if (isNotify && !onValueChanged_.IsNull()) onValueChanged_(value);
  }

  operator T() { return Value(); }  // NOLINT: converts to its value
  std::string ToString() { return Net::Format("{0}", Value()); }
  template <typename U>
  bool Equals(const U* obj) {
    return detail::ObserverEquals(*this, obj);
  }
  bool Equals(PropertyObserver& other) { return Value() == other.Value(); }
  int32_t GetHashCode() const noexcept {
    const auto a = reinterpret_cast<uintptr_t>(this);
    return static_cast<int32_t>(static_cast<uint32_t>(a ^ (a >> 32)));
  }

 protected:
  T value{};

 private:
  Callback onValueChanged_;
};

template <typename T>
class PropertyObserverAuto : public IPropertyObserver<T> {
 public:
  using Callback = typename IPropertyObserver<T>::Callback;

  std::shared_ptr<IPropertyObserver<T>> binding;

  // Unbound: every operation is a NullReferenceError until binding is set.
  PropertyObserverAuto() = default;
  PropertyObserverAuto(std::string_view name, bool available, Callback onValueChanged)
      : PropertyObserverAuto(name, available, T{}, onValueChanged) {}
  // `name` and `available` are stored nowhere.
  PropertyObserverAuto(std::string_view, bool, T value, Callback onValueChanged)
      : binding(std::make_shared<PropertyObserver<T>>(std::move(value), onValueChanged)) {}
  // The conversion from T: name empty, available, no callback.
  static PropertyObserverAuto From(T value) { return PropertyObserverAuto("", true, std::move(value), nullptr); }

  T Value() override { return Bound().GetValue(); }
  void Value(T v) override { Bound().SetValue(std::move(v), true); }
  Callback OnValueChanged() override { return Bound().OnValueChanged(); }
  void OnValueChanged(Callback callback) override { Bound().OnValueChanged(callback); }
  T GetValue() override { return Bound().GetValue(); }
  void SetValue(T v, bool isNotify) override { Bound().SetValue(std::move(v), isNotify); }

  operator T() { return Value(); }  // NOLINT: converts to its value
  std::string ToString() { return Net::Format("{0}", Value()); }
  template <typename U>
  bool Equals(const U* obj) {
    return detail::ObserverEquals(*this, obj);
  }
  bool Equals(PropertyObserverAuto& other) { return Value() == other.Value(); }
  int32_t GetHashCode() const noexcept {
    const auto a = reinterpret_cast<uintptr_t>(this);
    return static_cast<int32_t>(static_cast<uint32_t>(a ^ (a >> 32)));
  }

 private:
  IPropertyObserver<T>& Bound() {
    if (!binding) throw NullReferenceError("Object reference not set to an instance of an object.");
    return *binding;
  }
};

}  // namespace Net::Component
