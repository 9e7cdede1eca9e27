#pragma once
// Where runtime/util and runtime/config send their error lines until the
// framework log (NDebug) lands: a process-wide function pointer. The logging
// code calls SetErrorLog once with its LogError; until then lines go to
// standard error.

#include <string_view>

namespace Net::Util {

using ErrorLogFn = void (*)(std::string_view text);

// Installs the error sink (null restores standard error). Any thread.
void SetErrorLog(ErrorLogFn fn) noexcept;
// Writes one error line through the installed sink.
void LogError(std::string_view text);

}  // namespace Net::Util
