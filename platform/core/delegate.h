#pragma once
// Net::Delegate<R(Args...)>: a nullable callable with identity, as the
// peers' delegates are. Two delegates of the same free function, or of the
// same member function on the same target object, are equal; a delegate
// built from any other callable (a lambda, a functor) equals only its own
// copies. Delegates are immutable, so copies may be read from any thread.

#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "platform/core/errors.h"

namespace Net {

namespace detail {
[[noreturn]] void ThrowNullDelegate();

// A function pointer that a Delegate<R(Args...)> can call.
template <typename Fn, typename R, typename... Args>
concept DelegateFunction =
    std::is_pointer_v<Fn> && std::is_function_v<std::remove_pointer_t<Fn>> && std::is_invocable_r_v<R, Fn, Args...>;

// A member function pointer callable on a T.
template <typename Method, typename T, typename R, typename... Args>
concept DelegateMethod = std::is_member_function_pointer_v<Method> && std::is_invocable_r_v<R, Method, T&, Args...>;

// Any other callable object; `Self` is the delegate type itself.
template <typename F, typename Self, typename R, typename... Args>
concept DelegateFunctor = !std::is_same_v<std::decay_t<F>, Self> && !std::is_same_v<std::decay_t<F>, std::nullptr_t> &&
                          !std::is_pointer_v<std::decay_t<F>> && !std::is_function_v<std::remove_reference_t<F>> &&
                          std::is_invocable_r_v<R, std::decay_t<F>&, Args...>;
}  // namespace detail

template <typename Signature>
class Delegate;

template <typename R, typename... Args>
class Delegate<R(Args...)> {
  struct Callable {
    virtual ~Callable() = default;
    virtual R Invoke(Args... args) const = 0;
    virtual bool SameAs(const Callable& other) const noexcept = 0;
  };

  // A free function (or a static member function).
  template <typename Fn>
  struct FreeFunction final : Callable {
    explicit FreeFunction(Fn f) : fn(f) {}
    R Invoke(Args... args) const override { return std::invoke(fn, std::forward<Args>(args)...); }
    bool SameAs(const Callable& other) const noexcept override {
      return typeid(other) == typeid(*this) && static_cast<const FreeFunction&>(other).fn == fn;
    }
    Fn fn;
  };

  // A member function bound to a target. `keepAlive` holds a shared target;
  // it is empty for one the caller keeps alive, and plays no part in
  // equality.
  template <typename T, typename Method>
  struct MemberFunction final : Callable {
    MemberFunction(T* t, Method m, std::shared_ptr<const void> keep)
        : target(t), method(m), keepAlive(std::move(keep)) {}
    R Invoke(Args... args) const override { return std::invoke(method, *target, std::forward<Args>(args)...); }
    bool SameAs(const Callable& other) const noexcept override {
      if (typeid(other) != typeid(*this)) return false;
      const auto& o = static_cast<const MemberFunction&>(other);
      return o.target == target && o.method == method;
    }
    T* target;
    Method method;
    std::shared_ptr<const void> keepAlive;
  };

  // Any other callable: equal only to itself, so to copies of its delegate.
  template <typename F>
  struct Functor final : Callable {
    explicit Functor(F f) : fn(std::move(f)) {}
    R Invoke(Args... args) const override { return std::invoke(fn, std::forward<Args>(args)...); }
    bool SameAs(const Callable& other) const noexcept override { return &other == this; }
    mutable F fn;
  };

 public:
  using result_type = R;

  // Null.
  Delegate() noexcept = default;
  Delegate(std::nullptr_t) noexcept {}  // NOLINT: null converts implicitly, as in the peers

  // A free function; a null function pointer gives a null delegate.
  template <detail::DelegateFunction<R, Args...> Fn>
  Delegate(Fn fn) {  // NOLINT: functions convert implicitly, as in the peers
    if (fn) impl_ = std::make_shared<const FreeFunction<Fn>>(fn);
  }

  // A member function on a target the caller keeps alive. A null target or
  // method gives a null delegate.
  template <typename T, detail::DelegateMethod<T, R, Args...> Method>
  Delegate(T* target, Method method) {
    if (target && method) impl_ = std::make_shared<const MemberFunction<T, Method>>(target, method, nullptr);
  }

  // A member function on a target that the delegate keeps alive.
  template <typename T, detail::DelegateMethod<T, R, Args...> Method>
  Delegate(std::shared_ptr<T> target, Method method) {
    if (target && method) {
      T* raw = target.get();
      impl_ = std::make_shared<const MemberFunction<T, Method>>(raw, method,
                                                                std::shared_ptr<const void>(std::move(target)));
    }
  }

  // Any other callable: a lambda, a functor, a std::function (an empty
  // std::function gives a null delegate).
  template <detail::DelegateFunctor<Delegate, R, Args...> F>
  Delegate(F&& f) {  // NOLINT: callables convert implicitly, as in the peers
    using D = std::decay_t<F>;
    if constexpr (std::is_constructible_v<bool, const D&>) {
      if (!static_cast<bool>(f)) return;
    }
    impl_ = std::make_shared<const Functor<D>>(std::forward<F>(f));
  }

  bool IsNull() const noexcept { return impl_ == nullptr; }
  explicit operator bool() const noexcept { return impl_ != nullptr; }

  // Calls the target; a null delegate raises NullReferenceError.
  R operator()(Args... args) const {
    if (!impl_) detail::ThrowNullDelegate();
    return impl_->Invoke(std::forward<Args>(args)...);
  }
  R Invoke(Args... args) const { return (*this)(std::forward<Args>(args)...); }

  friend bool operator==(const Delegate& a, const Delegate& b) noexcept {
    if (a.impl_ == b.impl_) return true;
    if (!a.impl_ || !b.impl_) return false;
    return a.impl_->SameAs(*b.impl_);
  }
  friend bool operator==(const Delegate& a, std::nullptr_t) noexcept { return a.impl_ == nullptr; }

 private:
  std::shared_ptr<const Callable> impl_;
};

}  // namespace Net
