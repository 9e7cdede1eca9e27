#pragma once
// The one exception hierarchy of the code base. Every kind carries the
// raiser's exact message text; the argument kinds also carry the parameter
// name. FullText() is the single rendering used by every log line.

#include <exception>
#include <string>
#include <string_view>

namespace Net {

class GeneralError : public std::exception {
 public:
  explicit GeneralError(std::string message = {}) : GeneralError("GeneralError", std::move(message), {}) {}

  // The raiser's exact text; may be empty.
  const std::string& Message() const noexcept { return message_; }
  // The kind's name, such as "ArgumentError".
  std::string_view KindName() const noexcept { return kind_; }
  // Kind name, ": ", the message, and the parameter name where one is carried.
  const std::string& FullText() const noexcept { return full_; }
  const char* what() const noexcept override { return full_.c_str(); }

 protected:
  GeneralError(std::string_view kind, std::string message, std::string param_name);
  const std::string& param_name() const noexcept { return param_; }

 private:
  std::string_view kind_;
  std::string message_;
  std::string param_;
  std::string full_;
};

#define BRENNICK_ERROR_KIND(Name, Base)                                              \
  class Name : public Base {                                                         \
   public:                                                                           \
    explicit Name(std::string message = {}) : Base(#Name, std::move(message), {}) {} \
                                                                                     \
   protected:                                                                        \
    Name(std::string_view kind, std::string message, std::string param)              \
        : Base(kind, std::move(message), std::move(param)) {}                        \
  };

class ArgumentError : public GeneralError {
 public:
  explicit ArgumentError(std::string message = {}, std::string param_name = {})
      : GeneralError("ArgumentError", std::move(message), std::move(param_name)) {}
  // The name of the argument at fault; may be empty.
  const std::string& ParamName() const noexcept { return param_name(); }

 protected:
  ArgumentError(std::string_view kind, std::string message, std::string param)
      : GeneralError(kind, std::move(message), std::move(param)) {}
};

// Kinds that carry a parameter name and, optionally, a message.
class ArgumentNullError : public ArgumentError {
 public:
  explicit ArgumentNullError(std::string param_name = {}, std::string message = {})
      : ArgumentError("ArgumentNullError", std::move(message), std::move(param_name)) {}
};

class ArgumentOutOfRangeError : public ArgumentError {
 public:
  explicit ArgumentOutOfRangeError(std::string param_name = {}, std::string message = {})
      : ArgumentError("ArgumentOutOfRangeError", std::move(message), std::move(param_name)) {}
};

BRENNICK_ERROR_KIND(InvalidOperationError, GeneralError)
BRENNICK_ERROR_KIND(NotSupportedError, GeneralError)
BRENNICK_ERROR_KIND(KeyNotFoundError, GeneralError)
BRENNICK_ERROR_KIND(IndexOutOfRangeError, GeneralError)
BRENNICK_ERROR_KIND(InvalidCastError, GeneralError)
BRENNICK_ERROR_KIND(NullReferenceError, GeneralError)
BRENNICK_ERROR_KIND(FormatError, GeneralError)
BRENNICK_ERROR_KIND(OverflowError, GeneralError)
BRENNICK_ERROR_KIND(IOError, GeneralError)
BRENNICK_ERROR_KIND(SerializationError, GeneralError)
BRENNICK_ERROR_KIND(TargetParameterCountError, GeneralError)
BRENNICK_ERROR_KIND(DllNotFoundError, GeneralError)
BRENNICK_ERROR_KIND(DivideByZeroError, GeneralError)

#undef BRENNICK_ERROR_KIND

// Text of any exception for a log line: FullText() for our kinds, what()
// for others.
std::string ExceptionText(const std::exception& e);
std::string ExceptionText(const std::exception_ptr& e);

}  // namespace Net
