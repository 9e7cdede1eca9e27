/*
 * Pins exact results, failure behaviour and log text for the checked arithmetic, the decimal
 * operators and the fixed-step float helpers. The MathExtTest fixture points the process-wide math
 * log at one static list, so its tests can count the lines their calls produce or compare the last
 * one. The plain TEST cases use no log and check values or thrown errors directly. Because handler
 * and list are shared, fixture tests have to run one after another within a process.
 */
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/errors.h"
#include "runtime/math/decimal_math.h"
#include "runtime/math/fp_extend.h"
#include "runtime/math/math_ext.h"
#include "runtime/math/math_log.h"

namespace Net {
namespace {

// Static storage, because the log handler is a plain function pointer and has no way to carry a
// reference to the fixture.
std::vector<std::string>& Lines() {
  static std::vector<std::string> lines;
  return lines;
}

class MathExtTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The list outlives each test, so the counts checked later would include lines from earlier
    // tests without this.
    Lines().clear();
    // The lambda must stay captureless to convert to MathLogHandler. It copies the line into a
    // string, since a view need not outlive the call.
    SetMathLogError([](std::string_view line) { Lines().emplace_back(line); });
  }
  void TearDown() override { SetMathLogError(nullptr); }
};

// Prefix, error name and message are compared as one text, so a change to any of them breaks these
// tests.
constexpr const char* kOverflowLine = "算术溢出:OverflowError: Arithmetic operation resulted in an overflow.";
constexpr const char* kUnknownLine = "算术溢出:GeneralError: 没有这个操作数";

TEST_F(MathExtTest, ByteAndSixteenBitKinds) {
  struct Case {
    int self, value, oper;
    bool ok;
    int result;
  };
  // A failed row expects its starting value back. 15 xor 256 is 271 and 7 / -1 is -7, both outside
  // a byte, while 7 / 0 succeeds with 0.
  const Case bytes[] = {
      {250, 10, 0, false, 250}, {5, 10, 1, false, 5}, {250, 5, 0, true, 255}, {7, 0, 3, true, 0},
      {7, 0, 4, true, 7},       {7, 2, 4, true, 1},   {7, 2, 3, true, 3},     {15, 256, 5, false, 15},
      {15, 6, 5, true, 9},      {15, 6, 6, true, 6},  {7, -1, 3, false, 7},   {100, 3, 2, true, 44 + 256},
  };
  for (const auto& c : bytes) {
    uint8_t v = static_cast<uint8_t>(c.self);
    // A result above 255 marks a row that must fail: 100 * 3 is 300, or 44 + 256, and a cut to
    // eight bits would leave 44. This branch decides the row without reading ok.
    if (c.result > 255) {
      EXPECT_FALSE(MathExt::Calc(v, c.value, static_cast<uint8_t>(c.oper)));
      EXPECT_EQ(v, c.self);
      continue;
    }
    EXPECT_EQ(MathExt::Calc(v, c.value, static_cast<uint8_t>(c.oper)), c.ok) << c.self << " " << c.oper;
    EXPECT_EQ(v, c.result) << c.self << " " << c.oper;
  }
  int8_t sb = -100;
  EXPECT_FALSE(MathExt::Calc(sb, -100, 0));
  EXPECT_EQ(sb, -100);
  // The failed division leaves -128 in place, so the remainder below starts from the same minimum
  // and succeeds with 0.
  sb = -128;
  EXPECT_FALSE(MathExt::Calc(sb, -1, 3));  // 128 does not fit
  EXPECT_TRUE(MathExt::Calc(sb, -1, 4));
  EXPECT_EQ(sb, 0);
  int16_t s = 30000;
  EXPECT_FALSE(MathExt::Calc(s, 2, 2));
  EXPECT_EQ(s, 30000);
  // 65535 and 65535 keeps every bit, which leaves the variable at its maximum for the add that
  // must overflow.
  uint16_t us = 65535;
  EXPECT_TRUE(MathExt::Calc(us, 65535, 6));
  EXPECT_FALSE(MathExt::Calc(us, 1, 0));
  uint8_t big = 200;
  EXPECT_FALSE(MathExt::Calc(big, INT32_MAX, 2));  // overflows the int32 step itself
  // Stops the test on an empty list, as back() on an empty vector is undefined.
  ASSERT_FALSE(Lines().empty());
  EXPECT_EQ(Lines().back(), kOverflowLine);
}

TEST_F(MathExtTest, ThirtyTwoAndSixtyFourBitKinds) {
  EXPECT_EQ(MathExt::Calc(INT32_MAX, 1, 0), INT32_MAX);  // the old value on failure
  EXPECT_EQ(Lines().size(), 1u);
  // The true quotient 2147483648 has no int32 form, and a plain C++ division here would be
  // undefined.
  EXPECT_EQ(MathExt::Calc(INT32_MIN, -1, 3), INT32_MIN);  // no trap, stays the minimum
  EXPECT_EQ(MathExt::Calc(INT32_MIN, -1, 4), 0);
  EXPECT_EQ(MathExt::Calc(-7, 2, 4), -1);
  EXPECT_EQ(MathExt::Calc(9, 0, 3), 0);
  EXPECT_EQ(MathExt::Calc(9, 0, 4), 9);
  // In bits, 110 xor 011 is 101, which is 5.
  EXPECT_EQ(MathExt::Calc(6, 3, 5), 5);
  int32_t r = 40;
  EXPECT_EQ(MathExt::CalcRef(r, 2, 0), 42);
  EXPECT_EQ(r, 42);
  // CalcRef has no success flag: 42 + INT32_MAX overflows, and the caller just gets 42 back.
  EXPECT_EQ(MathExt::CalcRef(r, INT32_MAX, 0), 42);
  EXPECT_EQ(r, 42);

  uint32_t u = 3;
  EXPECT_FALSE(MathExt::Calc(u, 5u, 1));
  EXPECT_EQ(u, 3u);
  // 0xFFFFFFFF / 2 is 0x7FFFFFFF when unsigned; read as signed it would be -1 / 2, which is 0.
  u = 0xFFFFFFFFu;
  EXPECT_TRUE(MathExt::Calc(u, 2u, 3));  // unsigned division
  EXPECT_EQ(u, 0x7FFFFFFFu);
  // Differs from the int8_t case, where the quotient 128 is rejected: the 64-bit minimum divided
  // by -1 counts as success and stays the minimum.
  int64_t l = INT64_MIN;
  EXPECT_TRUE(MathExt::Calc(l, -1, 3));
  EXPECT_EQ(l, INT64_MIN);
  l = INT64_MAX;
  EXPECT_FALSE(MathExt::Calc(l, 1, 0));
  l = 10;
  EXPECT_TRUE(MathExt::Calc(l, -1, 4));
  EXPECT_EQ(l, 0);
  // Doubling 2^63 gives 2^64, one past the largest uint64_t.
  uint64_t ul = uint64_t{1} << 63;
  EXPECT_FALSE(MathExt::Calc(ul, 2u, 2));
  EXPECT_EQ(ul, uint64_t{1} << 63);
  EXPECT_TRUE(MathExt::Calc(ul, 0u, 4));
  EXPECT_EQ(ul, uint64_t{1} << 63);
}

// For float and double a division by zero is a success that yields infinity or NaN. The bit
// operations, codes 5 and 6, are unknown codes for the non-integer kinds.
TEST_F(MathExtTest, FloatingKindsAndUnknownCodes) {
  float f = 7;
  EXPECT_TRUE(MathExt::Calc(f, 0.0f, 3));
  EXPECT_TRUE(std::isinf(f));
  f = -7.5f;
  EXPECT_TRUE(MathExt::Calc(f, 2.0f, 4));
  EXPECT_EQ(f, -1.5f);  // sign of the dividend
  f = 1;
  EXPECT_FALSE(MathExt::Calc(f, 2.0f, 5));
  EXPECT_EQ(f, 1.0f);
  double d = 0;
  EXPECT_TRUE(MathExt::Calc(d, 0.0, 3));
  EXPECT_TRUE(std::isnan(d));
  d = 2;
  EXPECT_FALSE(MathExt::Calc(d, 1.0, 6));
  Decimal m(5);
  EXPECT_FALSE(MathExt::Calc(m, Decimal(1), 5));
  uint8_t b = 1;
  EXPECT_FALSE(MathExt::Calc(b, 1, 7));
  int64_t l = 1;
  EXPECT_FALSE(MathExt::Calc(l, 1, -1));
  // One line for each refused call: float 5, double 6, Decimal 5, byte 7 and int64_t -1. The
  // divisions by zero above must add none.
  EXPECT_EQ(Lines().size(), 5u);
  for (const auto& line : Lines()) EXPECT_EQ(line, kUnknownLine);
}

// Uses EXPECT because ASSERT cannot return from a function with a result; a bad literal records a
// failure and the test goes on.
Decimal D(std::string_view text) {
  Decimal d;
  EXPECT_TRUE(TryParseValue(text, d)) << text;
  return d;
}

TEST_F(MathExtTest, DecimalCodesReportOverflowAndDivisionByZero) {
  // This is 2^96 - 1, the largest Decimal, so adding 1 has to fail.
  Decimal max = D("79228162514264337593543950335");
  EXPECT_FALSE(MathExt::Calc(max, Decimal(1), 0));
  EXPECT_EQ(max.ToString(), "79228162514264337593543950335");
  EXPECT_EQ(Lines().back(), "算术溢出:OverflowError: Value was either too large or too small for a Decimal.");
  Decimal x = D("1.5");
  // Decimal division by zero is a failure, unlike the integer kinds. x stays 1.5, which the
  // product 1.5 * 0.25 = 0.375 below relies on.
  EXPECT_FALSE(MathExt::Calc(x, Decimal(0), 3));
  EXPECT_EQ(Lines().back(), "算术溢出:DivideByZeroError: Attempted to divide by zero.");
  EXPECT_TRUE(MathExt::Calc(x, D("0.25"), 2));
  EXPECT_EQ(x.ToString(), "0.375");
}

// Results are compared as text because the text also shows the scale: -2.5 * 4 must print -10.0,
// not -10. A quotient that does not end is cut to what the 96-bit coefficient holds, so 100 / 3
// has fewer decimal places than 1 / 3.
TEST(DecimalMath, ScalesRoundingAndErrors) {
  struct Case {
    const char *a, *b;
    char op;
    const char* expected;
  } cases[] = {
      {"1.1", "2.22", '+', "3.32"},
      {"0.1", "-0.1", '+', "0.0"},
      {"5", "7.25", '-', "-2.25"},
      {"0.1", "0.1", '*', "0.01"},
      {"-2.5", "4", '*', "-10.0"},
      {"1", "3", '/', "0.3333333333333333333333333333"},
      {"2", "3", '/', "0.6666666666666666666666666667"},
      {"100", "3", '/', "33.333333333333333333333333333"},
      {"2.50", "1", '/', "2.50"},
      {"1", "8", '/', "0.125"},
      {"10", "2", '/', "5"},
      {"1", "0.5", '/', "2"},
      {"-7", "2", '/', "-3.5"},
      {"7.5", "2", '%', "1.5"},
      {"-7.5", "2", '%', "-1.5"},
      {"10", "0.3", '%', "0.1"},
      // Ties at scale 28 round to even.
      {"0.0000000000000000000000000001", "0.5", '*', "0.0000000000000000000000000000"},
      {"0.0000000000000000000000000003", "0.5", '*', "0.0000000000000000000000000002"},
      {"0.0000000000000000000000000005", "0.5", '*', "0.0000000000000000000000000002"},
      {"1.0000000000000000000000000001", "1.0000000000000000000000000001", '*', "1.0000000000000000000000000002"},
      {"79228162514264337593543950335", "0.4", '+', "79228162514264337593543950335"},
      {"79228162514264337593543950335", "-0.5", '+', "79228162514264337593543950334"},
      {"0.00000000000001", "0.00000000000001", '*', "0.0000000000000000000000000001"},
  };
  for (const auto& c : cases) {
    Decimal a = D(c.a), b = D(c.b), r;
    // Handles just the five operators used in the table; a row with another character would leave
    // r at its default value.
    switch (c.op) {
      case '+':
        r = a + b;
        break;
      case '-':
        r = a - b;
        break;
      case '*':
        r = a * b;
        break;
      case '/':
        r = a / b;
        break;
      case '%':
        r = a % b;
        break;
    }
    EXPECT_EQ(r.ToString(), c.expected) << c.a << " " << c.op << " " << c.b;
  }
  Decimal max = D("79228162514264337593543950335");
  // The sum ends in 335.5, a tie whose even neighbour 336 is 2^96 and no longer fits. The table's
  // -0.5 row ties at 334.5 and goes to 334.
  EXPECT_THROW(max + D("0.5"), OverflowError);  // rounds up past the coefficient
  EXPECT_THROW(max * D("1.1"), OverflowError);
  EXPECT_THROW(max / D("0.1"), OverflowError);
  EXPECT_THROW(D("1") / Decimal(0), DivideByZeroError);
  // A zero written with two decimal places is still a zero divisor.
  EXPECT_THROW(D("1") % D("0.00"), DivideByZeroError);
  // Bits 16 to 23 of the first word hold the scale: 0x1D is 29, one past the largest allowed scale
  // of 28.
  EXPECT_THROW(Decimal::FromWords(0x001D0000u, 0, 1, 0) + Decimal(1), ArgumentError);  // scale 29
  EXPECT_EQ((-D("1.50")).ToString(), "-1.50");
}

// The helper multiplies by num, cuts to an integer and divides again: 1.239 * 100 is 123.9, cut to
// 123, giving 1.23. Negative input is cut toward zero too, so -1.239 gives -1.23 and not -1.24.
TEST(FPExtend, TruncatesTowardZeroAndSaturates) {
  EXPECT_EQ(FPExtend::ToFloat(1.239f, 100), 1.23f);
  EXPECT_EQ(FPExtend::ToFloat(-1.239f, 100), -1.23f);
  // 3e9 saturates at the int32 maximum. As a float that literal is 2^31, so the comparison still
  // holds exactly.
  EXPECT_EQ(FPExtend::ToFloat(3e9f, 1), 2147483647.0f);
  EXPECT_EQ(FPExtend::ToFloat(std::numeric_limits<float>::quiet_NaN(), 10), 0.0f);
  EXPECT_TRUE(std::isnan(FPExtend::ToFloat(1, 0)));  // num is not checked: 0 / 0
  Engine::Vector3Int i = FPExtend::ToVector3Int(Engine::Vector3(1.9f, -1.9f, -3e10f));
  EXPECT_EQ(i, Engine::Vector3Int(1, -1, INT32_MIN));
  Engine::Vector3 v = FPExtend::ToVector3(Engine::Vector3(0.129f, -0.129f, 5), 10);
  EXPECT_EQ(v.x, 0.1f);
  EXPECT_EQ(v.y, -0.1f);
}

TEST(FPExtend, TranslateAndRotateOnTheEngineTransform) {
  Engine::Transform t;
  t.Position(Engine::Vector3(0.05f, 0, 0));
  FPExtend::FPTranslate(t, 0.07f, 0, 0, 10);
  EXPECT_EQ(t.Position().x, 0.0f);  // delta cut to 0, then 0.05 cut to 0
  // 0.25 * 10 is 2.5, cut to 2, so the object moves by 0.2 from the 0 left by the step above.
  FPExtend::FPTranslate(t, Engine::Vector3(0.25f, 0, 0), 10);
  EXPECT_EQ(t.Position().x, 0.2f);
  t.Rotation(Engine::Quaternion::Euler(0, 90, 0));
  // Local forward is world +x; the turned delta 0.99999994 cuts to 0.9.
  FPExtend::FPTranslate(t, 0, 0, 1, 10);
  // The earlier 0.2 plus the cut 0.9 gives 1.1; the tiny z part left by the rotation is cut to 0.
  EXPECT_EQ(t.Position().x, 1.1f);
  EXPECT_EQ(t.Position().z, 0.0f);

  Engine::Transform r;
  // A 90 degree turn about y has y and w near 0.7071, which cut to 0.70 at step 100. Their squares
  // then sum to 0.98, so the stored rotation is not quite unit length.
  FPExtend::FPRotate(r, 0, 90, 0, 100);
  Engine::Quaternion q = r.Rotation();
  EXPECT_EQ(q.x, 0.0f);
  EXPECT_EQ(q.y, 0.7f);
  EXPECT_EQ(q.w, 0.7f);
}

}  // namespace
}  // namespace Net
