/*
 * Pins what ThrowHelper raises: the name tables at both ends and just past them, then the kind,
 * parameter name, message and full text of the exceptions. Most raiser checks go through Caught,
 * which runs a lambda and hands back a copy of the exception for inspection; EXPECT_THROW serves
 * where only the base kind matters. The numeric checks tie enum values to table positions, so a
 * member inserted in the middle of either enum makes a test fail.
 */
#include "collections/throw_helper.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/core/errors.h"

namespace Net::System {
namespace {

TEST(ThrowHelperTest, ArgumentNameTable) {
  EXPECT_EQ(ThrowHelper::GetArgumentName(ExceptionArgument::obj), "obj");
  EXPECT_EQ(ThrowHelper::GetArgumentName(ExceptionArgument::index), "index");
  EXPECT_EQ(ThrowHelper::GetArgumentName(ExceptionArgument::value), "value");
  EXPECT_EQ(ThrowHelper::GetArgumentName(ExceptionArgument::sourceBytesToCopy), "sourceBytesToCopy");
  // The last member must equal the table size less one, 24 - 1 = 23. This catches an enum that
  // grew or shrank without its table.
  EXPECT_EQ(static_cast<int32_t>(ExceptionArgument::sourceBytesToCopy), 23);
  // One past the end, the first value the upper bound must refuse.
  EXPECT_EQ(ThrowHelper::GetArgumentName(static_cast<ExceptionArgument>(24)), "");
  EXPECT_EQ(ThrowHelper::GetArgumentName(static_cast<ExceptionArgument>(-1)), "");
  // The most negative value checks that the sign is handled before the value is used as an index.
  EXPECT_EQ(ThrowHelper::GetArgumentName(static_cast<ExceptionArgument>(INT32_MIN)), "");
}

TEST(ThrowHelperTest, ResourceNameTable) {
  EXPECT_EQ(ThrowHelper::GetResourceName(ExceptionResource::Argument_ImplementIComparable),
            "Argument_ImplementIComparable");
  EXPECT_EQ(ThrowHelper::GetResourceName(ExceptionResource::Argument_AddingDuplicate), "Argument_AddingDuplicate");
  // Fixed points inside the enum, here 14 and below 34, narrow down where a member was added or
  // removed when the last value moves.
  EXPECT_EQ(static_cast<int32_t>(ExceptionResource::Argument_AddingDuplicate), 14);
  EXPECT_EQ(ThrowHelper::GetResourceName(ExceptionResource::ArgumentOutOfRange_BiggerThanCollection),
            "ArgumentOutOfRange_BiggerThanCollection");
  EXPECT_EQ(static_cast<int32_t>(ExceptionResource::ArgumentOutOfRange_BiggerThanCollection), 34);
  EXPECT_EQ(ThrowHelper::GetResourceName(ExceptionResource::Argument_InvalidRegistryViewCheck),
            "Argument_InvalidRegistryViewCheck");
  EXPECT_EQ(static_cast<int32_t>(ExceptionResource::Argument_InvalidRegistryViewCheck), 45);
  EXPECT_EQ(ThrowHelper::GetResourceName(static_cast<ExceptionResource>(46)), "");
  EXPECT_EQ(ThrowHelper::GetResourceName(static_cast<ExceptionResource>(-1)), "");
}

// Runs `raise` and returns what it threw, as the most general kind.
template <typename Kind>
Kind Caught(const std::function<void()>& raise) {
  // The handler for Kind comes first, since the std::exception one would otherwise take it. A type
  // derived from Kind also lands there and is returned as a Kind copy.
  try {
    raise();
  } catch (const Kind& e) {
    return e;
  } catch (const std::exception& e) {
    ADD_FAILURE() << "wrong kind: " << e.what();
  }
  ADD_FAILURE() << "nothing raised";
  // ADD_FAILURE records the failure without leaving the function, so a value is still needed; Kind
  // must therefore be default constructible.
  return Kind();
}

TEST(ThrowHelperTest, ArgumentRaisers) {
  auto null = Caught<ArgumentNullError>([] { ThrowHelper::ThrowArgumentNullException(ExceptionArgument::key); });
  EXPECT_EQ(null.ParamName(), "key");
  EXPECT_EQ(null.Message(), "");
  // With an empty message, the parameter suffix follows directly after the kind and colon.
  EXPECT_EQ(null.FullText(), "ArgumentNullError: (Parameter 'key')");

  auto range =
      Caught<ArgumentOutOfRangeError>([] { ThrowHelper::ThrowArgumentOutOfRangeException(ExceptionArgument::count); });
  EXPECT_EQ(range.ParamName(), "count");
  EXPECT_EQ(range.Message(), "");
  EXPECT_EQ(range.FullText(), "ArgumentOutOfRangeError: (Parameter 'count')");

  auto noArg = Caught<ArgumentOutOfRangeError>([] { ThrowHelper::ThrowArgumentOutOfRangeException(); });
  // The form without arguments has to supply "index" by itself.
  EXPECT_EQ(noArg.ParamName(), "index");

  auto arg =
      Caught<ArgumentError>([] { ThrowHelper::ThrowArgumentException(ExceptionResource::Arg_ArrayPlusOffTooSmall); });
  EXPECT_EQ(arg.KindName(), "ArgumentError");
  EXPECT_EQ(arg.Message(), "Arg_ArrayPlusOffTooSmall");
  // The resource name travels as the message, so the parameter name stays empty and the full text
  // has no parameter suffix.
  EXPECT_EQ(arg.ParamName(), "");
  EXPECT_EQ(arg.FullText(), "ArgumentError: Arg_ArrayPlusOffTooSmall");

  // Both raisers share one function type, which lets the braced list be looped over. They must
  // give the same text, so a caller can't tell a wrong key from a wrong value.
  for (auto raise :
       {&ThrowHelper::ThrowWrongKeyTypeArgumentException, &ThrowHelper::ThrowWrongValueTypeArgumentException}) {
    auto wrong = Caught<ArgumentError>(raise);
    EXPECT_EQ(wrong.KindName(), "ArgumentError");
    EXPECT_EQ(wrong.Message(), "Arg_WrongType");
    EXPECT_EQ(wrong.FullText(), "ArgumentError: Arg_WrongType");
  }

  // Argument kinds are caught as ArgumentError, every kind as GeneralError.
  EXPECT_THROW(ThrowHelper::ThrowArgumentNullException(ExceptionArgument::obj), ArgumentError);
  // EXPECT_THROW accepts derived types, so these lines prove the inheritance that handlers for the
  // base kinds rely on.
  EXPECT_THROW(ThrowHelper::ThrowArgumentOutOfRangeException(), ArgumentError);
  EXPECT_THROW(ThrowHelper::ThrowArgumentNullException(ExceptionArgument::obj), GeneralError);
}

TEST(ThrowHelperTest, OutOfRangeFormsCannotBeToldApart) {
  auto one =
      Caught<ArgumentOutOfRangeError>([] { ThrowHelper::ThrowArgumentOutOfRangeException(ExceptionArgument::index); });
  // Passes a resource that the raiser drops. If it were ever carried, the comparisons of Message
  // or FullText below would fail.
  auto two = Caught<ArgumentOutOfRangeError>([] {
    ThrowHelper::ThrowArgumentOutOfRangeException(ExceptionArgument::index,
                                                  ExceptionResource::ArgumentOutOfRange_NeedNonNegNum);
  });
  EXPECT_EQ(one.KindName(), two.KindName());
  EXPECT_EQ(one.ParamName(), "index");
  EXPECT_EQ(one.ParamName(), two.ParamName());
  EXPECT_EQ(one.Message(), "");
  EXPECT_EQ(one.Message(), two.Message());
  EXPECT_EQ(one.FullText(), two.FullText());
}

TEST(ThrowHelperTest, StateRaisers) {
  auto key = Caught<KeyNotFoundError>([] { ThrowHelper::ThrowKeyNotFoundException(); });
  EXPECT_EQ(key.Message(), "");
  // Without message or parameter, the colon and its trailing space remain.
  EXPECT_EQ(key.FullText(), "KeyNotFoundError: ");

  auto op = Caught<InvalidOperationError>(
      [] { ThrowHelper::ThrowInvalidOperationException(ExceptionResource::InvalidOperation_EmptyStack); });
  EXPECT_EQ(op.Message(), "InvalidOperation_EmptyStack");
  EXPECT_EQ(op.FullText(), "InvalidOperationError: InvalidOperation_EmptyStack");

  auto ns = Caught<NotSupportedError>(
      [] { ThrowHelper::ThrowNotSupportedException(ExceptionResource::NotSupported_ReadOnlyCollection); });
  EXPECT_EQ(ns.Message(), "NotSupported_ReadOnlyCollection");

  // Handlers for GeneralError must also receive the kinds that aren't argument errors.
  EXPECT_THROW(ThrowHelper::ThrowKeyNotFoundException(), GeneralError);
  EXPECT_THROW(ThrowHelper::ThrowNotSupportedException(ExceptionResource::NotSupported_ReadOnlyCollection),
               GeneralError);
}

TEST(ThrowHelperTest, ValuesOutsideTheTablesCarryEmptyText) {
  // 24 is one past the last argument, and 46 below is one past the last resource. The exception
  // kind must be unaffected; only its text is lost.
  auto null =
      Caught<ArgumentNullError>([] { ThrowHelper::ThrowArgumentNullException(static_cast<ExceptionArgument>(24)); });
  EXPECT_EQ(null.ParamName(), "");
  auto arg = Caught<ArgumentError>([] { ThrowHelper::ThrowArgumentException(static_cast<ExceptionResource>(46)); });
  EXPECT_EQ(arg.Message(), "");
  auto op = Caught<InvalidOperationError>(
      [] { ThrowHelper::ThrowInvalidOperationException(static_cast<ExceptionResource>(-5)); });
  // Negative values take the same path as those past the end.
  EXPECT_EQ(op.Message(), "");
}

}  // namespace
}  // namespace Net::System
