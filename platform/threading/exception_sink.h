#pragma once
// The process-wide sink for exceptions caught where nothing else may see
// them: thread bodies, pool work items, timer and engine callbacks. It writes
// to stderr until the logger installs itself.

#include <exception>
#include <functional>
#include <string>
#include <string_view>

namespace Net {

// Receives the full name of the thread that caught the exception and the
// exception's text (FullText() for our kinds).
using ThreadExceptionSink = std::function<void(std::string_view threadName, const std::string& text)>;

// Installs `sink` for the whole process; null restores the stderr default.
void SetThreadExceptionSink(ThreadExceptionSink sink);

// Hands a caught exception, or a ready text, to the sink. Never throws: a
// sink that throws is reported on stderr instead.
void ReportThreadException(std::string_view threadName, const std::exception_ptr& error) noexcept;
void ReportThreadException(std::string_view threadName, const std::string& text) noexcept;

}  // namespace Net
