/*
 * Builds the record of a received chunk by taking over the client and segment handed in, and
 * renders it as text showing the segment's capacity, not its filled count.
 */
#include "net/protocol/protocol_records.h"

#include "platform/text/format.h"
#include "runtime/buffers/segment.h"

namespace Net::Share {

RevdDataBuffer::RevdDataBuffer(Net::Object client_, std::shared_ptr<System::Segment> segment, int32_t, int32_t,
                               bool tcp_udp_)
    : client(std::move(client_)), buffer(std::move(segment)), tcp_udp(tcp_udp_) {}

std::string RevdDataBuffer::ToString() const {
  return Format("{0} - buffer:{1} - reliable:{2}", client, buffer != nullptr ? buffer->Length() : 0, tcp_udp);
}

}  // namespace Net::Share
