#pragma once
// Test support: the cross-build emulator's command (BRENNICK_EMULATOR, its
// words separated by "|"; empty for a native build).

#include <string>
#include <vector>

namespace DemoTesting {

// BRENNICK_EMULATOR's words ("|" between them).
inline std::vector<std::string> EmulatorWords() {
  std::vector<std::string> words;
  const std::string e = BRENNICK_EMULATOR;
  for (size_t b = 0; !e.empty() && b <= e.size();) {
    size_t end = e.find('|', b);
    if (end == std::string::npos) end = e.size();
    if (end > b) words.push_back(e.substr(b, end - b));
    b = end + 1;
  }
  return words;
}

}  // namespace DemoTesting
