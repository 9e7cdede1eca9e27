#pragma once
// Catch<E>(f): runs f and gives back the E it raised, or a default E (and a
// test failure) when it raised nothing.

#include <gtest/gtest.h>

namespace Net::System::testing {

template <typename E, typename F>
E Catch(F&& f) {
  try {
    f();
  } catch (const E& e) {
    return e;
  }
  ADD_FAILURE() << "nothing raised";
  return E();
}

}  // namespace Net::System::testing
