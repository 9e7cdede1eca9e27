#include "server/udp_server.h"

namespace Net::Server {

void UdpTransport::CheckMTU(int32_t mtu) {
  if (mtu < 1 || mtu > Net::Share::RlpKernel::MaxMTU)
    throw Net::ArgumentOutOfRangeError("MTU", Net::Format("The MTU must be 1 to {0}.", Net::Share::RlpKernel::MaxMTU));
}

void UdpTransport::SendKernelSegment(Net::ISocket& socket, Net::Adapter::IPackageAdapter& adapter,
                                     const Net::EndPoint& to, const Net::Array<uint8_t>& segment) {
  if (segment.IsNull()) return;
  auto frame = Net::System::SegmentGuard::Take(segment.Length() + 64);
  Net::Share::FrameCodec::Begin(*frame, adapter.HeadCount());
  Net::Share::FrameCodec::WriteEntry(*frame, false, Net::Share::NetCmd::ReliableTransport,
                                     std::span<const uint8_t>(segment.data(), static_cast<size_t>(segment.Length())));
  const Net::Array<uint8_t> bytes = Net::Share::FrameCodec::Seal(*frame, adapter);
  socket.SendTo(std::span<const uint8_t>(bytes.data(), static_cast<size_t>(bytes.Length())), to);
}

}  // namespace Net::Server
