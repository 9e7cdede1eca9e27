/*
 * Runs the creation, checking and receiving side of the two networked wrappers, with the
 * per-member code expanded from their slot tables. Creation binds the wrapped component and fills
 * the cache from it; the automatic check compares the component with that cache, and a received
 * operation updates both.
 */
#include <cstdint>
#include <string>

#include "components/wrappers/network_animation.h"
#include "components/wrappers/network_animator.h"
#include "platform/text/to_text.h"

namespace BuildComponent {

namespace detail {

void LogDropped(const std::string& wrapper, int32_t member, const std::exception_ptr& error) {
  std::string what = "unknown error";
  try {
    // Rethrowing is how the message is read from the pointer, which must not be null; an error not
    // derived from std::exception keeps the default text.
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
  }
  Net::NDebug::LogError(wrapper + "的操作" + Net::ToText(member) + "无法应用,已丢弃:" + what);
}

void LogNoComponent(const std::string& wrapper, const std::string& wrapped) {
  Net::NDebug::LogError(wrapper + "所在的物体上没有" + wrapped + "组件!");
}

}  // namespace detail

// ---- NetworkAnimator ----

void NetworkAnimator::OnCreate() {
  NetworkBehaviour::OnCreate();
  if (!FindSelf()) return;
  // Seeds the cache with the engine's current values, so setting speed to its initial 1 sends
  // nothing.
  BRENNICK_ANIMATOR_PROPERTIES(BRENNICK_WRAPPER_SNAPSHOT)
}

void NetworkAnimator::OnPropertyAutoCheck() {
  if (!autoCheck || !self) return;
  const Wrapped& engine = *self;
  uint64_t changed = 0;
  {
    // The lock covers the comparison and ends with this block, before the changed properties are
    // applied.
    auto lock = LockFields();
    BRENNICK_ANIMATOR_PROPERTIES(BRENNICK_WRAPPER_AUTO_COMPARE)
  }
  if (changed == 0) return;
  BRENNICK_ANIMATOR_PROPERTIES(BRENNICK_WRAPPER_AUTO_APPLY)
}

void NetworkAnimator::OnNetworkOperationHandler(const Net::Share::Operation& opt) {
  if (!self) return;
  switch (opt.index2) {
    // Member 9 selects speed, while 21 numbers an argument of member 20 and falls to default.
    BRENNICK_ANIMATOR_PROPERTIES(BRENNICK_WRAPPER_RECEIVE_PROPERTY)
    BRENNICK_ANIMATOR_METHODS(BRENNICK_WRAPPER_RECEIVE_METHOD)
    default:
      break;  // 0, 19, argument numbers and numbers beyond the table
  }
}

// ---- NetworkAnimation ----

void NetworkAnimation::OnCreate() {
  NetworkBehaviour::OnCreate();
  if (!FindSelf()) return;
  BRENNICK_ANIMATION_PROPERTIES(BRENNICK_WRAPPER_SNAPSHOT)
}

void NetworkAnimation::OnPropertyAutoCheck() {
  if (!autoCheck || !self) return;
  const Wrapped& engine = *self;
  uint64_t changed = 0;
  {
    auto lock = LockFields();
    BRENNICK_ANIMATION_PROPERTIES(BRENNICK_WRAPPER_AUTO_COMPARE)
  }
  if (changed == 0) return;
  BRENNICK_ANIMATION_PROPERTIES(BRENNICK_WRAPPER_AUTO_APPLY)
}

void NetworkAnimation::OnNetworkOperationHandler(const Net::Share::Operation& opt) {
  // Without an Animation the operation is dropped before its buffer is read, and nothing is cached
  // for later.
  if (!self) return;
  switch (opt.index2) {
    BRENNICK_ANIMATION_PROPERTIES(BRENNICK_WRAPPER_RECEIVE_PROPERTY)
    BRENNICK_ANIMATION_METHODS(BRENNICK_WRAPPER_RECEIVE_METHOD)
    default:
      break;  // 0, argument numbers and numbers beyond the table
  }
}

}  // namespace BuildComponent
