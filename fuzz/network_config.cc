// The "network.config" parser over arbitrary text: any text ends in settings
// (within their bounds) or in the documented stop, a FormatError.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/errors.h"
#include "runtime/config/config.h"
#include "runtime/config/config_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Net::Config::ResetForTest(true);
  const std::vector<std::string> rows = Net::Config::SplitRows(text);
  try {
    Net::Config::Init(std::span<const std::string>(rows));
  } catch (const Net::FormatError&) {
    // the documented stop
  }
  const int32_t capacity = Net::Config::BaseCapacity();
  if (capacity < 1 || capacity > Net::ConfigSettings::BaseCapacityMax.Get()) std::abort();
  // What Save would write parses back to the same values.
  const bool ums = Net::Config::UseMemoryStream(), mtt = Net::Config::MainThreadTick();
  const std::vector<std::string> saved = Net::Config::SplitRows(Net::Config::SaveText());
  Net::Config::ResetForTest(true);
  Net::Config::Init(std::span<const std::string>(saved));
  if (Net::Config::BaseCapacity() != capacity || Net::Config::UseMemoryStream() != ums ||
      Net::Config::MainThreadTick() != mtt)
    std::abort();
  return 0;
}
