#pragma once
// Where PersistHelper finds the writable data area: a process-wide function
// pointer. Start-up wires it to Config::BasePath (runtime/config/config.h);
// until then, and in tests that set none, the working directory is used.

#include <string>

namespace Net::ConfigSeam {

using BasePathFn = std::string (*)();

// Installs the source of the writable data area (null restores the default).
void SetBasePathSource(BasePathFn fn) noexcept;
// The writable data area, without a trailing "/".
std::string BasePath();

}  // namespace Net::ConfigSeam
