/*
 * Renders an error's full text once, at construction, and turns any exception, held directly or by
 * pointer, into text for a log line.
 */
#include "platform/core/errors.h"

namespace Net {

GeneralError::GeneralError(std::string_view kind, std::string message, std::string param_name)
    : kind_(kind), message_(std::move(message)), param_(std::move(param_name)) {
  // The 16 covers the optional space and the 14 fixed characters around the parameter name.
  full_.reserve(kind_.size() + 2 + message_.size() + param_.size() + 16);
  full_.append(kind_).append(": ").append(message_);
  if (!param_.empty()) {
    if (!message_.empty()) full_.push_back(' ');
    full_.append("(Parameter '").append(param_).append("')");
  }
}

std::string ExceptionText(const std::exception& e) {
  if (auto* g = dynamic_cast<const GeneralError*>(&e)) return g->FullText();
  return e.what();
}

std::string ExceptionText(const std::exception_ptr& e) {
  if (!e) return {};
  try {
    // An exception_ptr gives no direct access, so rethrowing exposes the type.
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    return ExceptionText(ex);
  } catch (...) {
    return "unknown exception";
  }
}

}  // namespace Net
