#pragma once
// Where the math helpers send their error lines. Process-wide; the framework
// log installs its error writer here. Without one, lines go to standard error.

#include <string_view>

namespace Net {

using MathLogHandler = void (*)(std::string_view line);

// Null restores the standard-error writer. Safe from any thread.
void SetMathLogError(MathLogHandler handler) noexcept;
void MathLogError(std::string_view line);

}  // namespace Net
