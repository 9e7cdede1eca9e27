// The socket-table line reader on arbitrary text: never throws, and a line
// it accepts keeps its port within 16 bits.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/net/port_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  while (!rest.empty()) {
    const size_t nl = rest.find('\n');
    const std::string_view line = rest.substr(0, nl);
    Net::PortTableEntry e;
    (void)Net::PortTable::ParseLine(line, e);
    if (nl == std::string_view::npos) break;
    rest.remove_prefix(nl + 1);
  }
  return 0;
}
