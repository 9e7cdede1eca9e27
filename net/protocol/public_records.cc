/*
 * Renders a send buffer as text, counting a null buffer as length 0 and reading byte 6 only when
 * at least seven bytes exist.
 */
#include "net/protocol/public_records.h"

#include "platform/text/format.h"
#include "serialize/net_cmd.h"

namespace Net::Share {

std::string SendDataBuffer::ToString() const {
  const int32_t length = buffer.IsNull() ? 0 : buffer.Length();
  const std::string_view name = length > 6 ? NetCmdName(buffer[6]) : std::string_view();
  return Format("{0} - buffer:{1} - reliable:{2} - cmd:{3}", client, length, reliable, name);
}

}  // namespace Net::Share
