#pragma once
// Checks that several math tests share.

#include <gtest/gtest.h>

#include <string>

#include "platform/core/errors.h"
#include "runtime/math/vector3.h"

namespace Net::MathTest {

inline void ExpectNear(const Vector3& a, const Vector3& b, float tol = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

// The message of the IndexOutOfRangeError that fn throws, or "none".
template <typename Fn>
std::string IndexErrorMessage(Fn&& fn) {
  try {
    fn();
  } catch (const IndexOutOfRangeError& e) {
    return e.Message();
  }
  return std::string("none");
}

}  // namespace Net::MathTest
