#pragma once
// Test support: the number of descriptors this process holds open now
// (the entries of /proc/self/fd, the one the listing itself opens included,
// so two counts compare). Header-only.

#include <cstddef>
#include <filesystem>

namespace Net::Testing {

inline size_t OpenDescriptors() {
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

}  // namespace Net::Testing
