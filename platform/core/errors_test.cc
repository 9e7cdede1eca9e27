/*
 * Checks the texts, the catch behaviour and the log rendering of the error kinds. A table first
 * compares kind, message and full text for the kinds built from a message alone, then separate
 * cases add the parameter name. The catch tests rely on the class hierarchy, and the last test
 * feeds ExceptionText both our kinds and foreign exceptions.
 */
#include "platform/core/errors.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <typeinfo>

namespace Net {
namespace {

TEST(ErrorsTest, MessageKindAndFullText) {
  struct Case {
    // Held by value as the base class, so one table can mix kinds. The texts live in
    // GeneralError's own fields and are copied with it.
    GeneralError error;
    std::string_view kind;
    std::string message;
    std::string full;
  };
  // Sliced copies keep the kind's texts, which is all that is checked here.
  const Case cases[] = {
      {GeneralError("boom"), "GeneralError", "boom", "GeneralError: boom"},
      {GeneralError(), "GeneralError", "", "GeneralError: "},
      {InvalidOperationError("InvalidOperation_EmptyQueue"), "InvalidOperationError", "InvalidOperation_EmptyQueue",
       "InvalidOperationError: InvalidOperation_EmptyQueue"},
      {NotSupportedError("x"), "NotSupportedError", "x", "NotSupportedError: x"},
      {KeyNotFoundError(), "KeyNotFoundError", "", "KeyNotFoundError: "},
      {IndexOutOfRangeError("i"), "IndexOutOfRangeError", "i", "IndexOutOfRangeError: i"},
      {InvalidCastError("c"), "InvalidCastError", "c", "InvalidCastError: c"},
      {NullReferenceError("n"), "NullReferenceError", "n", "NullReferenceError: n"},
      {FormatError("格式错误"), "FormatError", "格式错误", "FormatError: 格式错误"},
      {OverflowError("o"), "OverflowError", "o", "OverflowError: o"},
      {IOError("io"), "IOError", "io", "IOError: io"},
      {SerializationError("s"), "SerializationError", "s", "SerializationError: s"},
      {TargetParameterCountError("t"), "TargetParameterCountError", "t", "TargetParameterCountError: t"},
      {DllNotFoundError("d"), "DllNotFoundError", "d", "DllNotFoundError: d"},
      {DivideByZeroError("z"), "DivideByZeroError", "z", "DivideByZeroError: z"},
      {ArgumentError("Arg_WrongType"), "ArgumentError", "Arg_WrongType", "ArgumentError: Arg_WrongType"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.full);
    EXPECT_EQ(c.error.KindName(), c.kind);
    EXPECT_EQ(c.error.Message(), c.message);
    EXPECT_EQ(c.error.FullText(), c.full);
    // what() must give the same text as FullText(), so code that knows only std::exception still
    // logs the kind.
    EXPECT_STREQ(c.error.what(), c.full.c_str());
  }
}

TEST(ErrorsTest, ArgumentKindsCarryParamName) {
  // The first argument here is the parameter name; for ArgumentError it is the message.
  ArgumentNullError null("key");
  EXPECT_EQ(null.ParamName(), "key");
  EXPECT_EQ(null.Message(), "");
  // With no message, the space after the colon is the only separator; a second one is added only
  // when a message stands before the parameter.
  EXPECT_EQ(null.FullText(), "ArgumentNullError: (Parameter 'key')");

  ArgumentOutOfRangeError range("index", "too big");
  EXPECT_EQ(range.ParamName(), "index");
  EXPECT_EQ(range.Message(), "too big");
  EXPECT_EQ(range.FullText(), "ArgumentOutOfRangeError: too big (Parameter 'index')");

  ArgumentError arg("Arg_HTCapacityOverflow");
  EXPECT_EQ(arg.ParamName(), "");
  EXPECT_EQ(arg.FullText(), "ArgumentError: Arg_HTCapacityOverflow");

  ArgumentOutOfRangeError empty;
  EXPECT_EQ(empty.ParamName(), "");
  EXPECT_EQ(empty.FullText(), "ArgumentOutOfRangeError: ");
}

// Each kind is caught as itself, the argument kinds also as ArgumentError,
// all as GeneralError and std::exception; no kind is caught as a sibling.
TEST(ErrorsTest, CatchingByKind) {
  // The derived handler has to come first, since the GeneralError one would also take argument
  // errors. A thrower that returns normally gives false too.
  auto caughtAsArgument = [](auto thrower) {
    try {
      thrower();
    } catch (const ArgumentError&) {
      return true;
    } catch (const GeneralError&) {
      return false;
    }
    return false;
  };
  EXPECT_TRUE(caughtAsArgument([] { throw ArgumentNullError("a"); }));
  EXPECT_TRUE(caughtAsArgument([] { throw ArgumentOutOfRangeError("a"); }));
  EXPECT_TRUE(caughtAsArgument([] { throw ArgumentError("a"); }));
  EXPECT_FALSE(caughtAsArgument([] { throw InvalidOperationError("a"); }));
  EXPECT_FALSE(caughtAsArgument([] { throw KeyNotFoundError(); }));

  EXPECT_THROW(throw ArgumentNullError("a"), ArgumentNullError);
  EXPECT_THROW(throw DivideByZeroError(), GeneralError);
  EXPECT_THROW(throw IOError(), std::exception);
  // The sibling handler is listed first to show that the exception passes it by and reaches its
  // own kind.
  try {
    throw ArgumentNullError("a");
  } catch (const ArgumentOutOfRangeError&) {
    FAIL() << "caught as a sibling kind";
  } catch (const ArgumentNullError& e) {
    EXPECT_EQ(e.ParamName(), "a");
  }
  try {
    throw NotSupportedError("x");
  } catch (const InvalidOperationError&) {
    FAIL() << "caught as a sibling kind";
  } catch (const GeneralError& e) {
    EXPECT_EQ(e.KindName(), "NotSupportedError");
  }
}

TEST(ErrorsTest, ExceptionTextOfAnyException) {
  EXPECT_EQ(ExceptionText(FormatError("bad")), "FormatError: bad");
  // A standard exception has no kind name, so its what() is returned unchanged.
  EXPECT_EQ(ExceptionText(std::runtime_error("plain")), "plain");
  EXPECT_EQ(ExceptionText(std::make_exception_ptr(KeyNotFoundError())), "KeyNotFoundError: ");
  // A thrown int does not derive from std::exception and ends in the catch-all branch.
  EXPECT_EQ(ExceptionText(std::make_exception_ptr(42)), "unknown exception");
  // A null pointer must be answered before any rethrow, as rethrowing null is undefined.
  EXPECT_EQ(ExceptionText(std::exception_ptr()), "");
}

}  // namespace
}  // namespace Net
