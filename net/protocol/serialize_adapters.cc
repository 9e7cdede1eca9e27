/*
 * Forwards each adapter call to one of three codecs and returns the codec's result without
 * checking it further. Operation lists share one path in the base class, while each RPC pair must
 * use the same codec and flags in both directions, or a peer can't decode the payload.
 */
#include "net/protocol/serialize_adapters.h"

#include <span>

#include "runtime/buffers/segment.h"
#include "runtime/buffers/segment_guard.h"
#include "runtime/util/util_settings.h"
#include "serialize/net_convert_binary.h"
#include "serialize/net_convert_fast.h"
#include "serialize/net_convert_fast2.h"
#include "serialize/operation.h"
#include "serialize/rpc_model.h"

namespace Net::Adapter {

using Serialize::NetConvertBinary;
using Serialize::NetConvertFast;
using Serialize::NetConvertFast2;

// The setting is read once, at construction; changing it later doesn't reach adapters that already
// exist.
SerializeAdapterBase::SerializeAdapterBase() : password_(UtilSettings::ScramblerPassword.Get()) {}

Net::Array<uint8_t> SerializeAdapterBase::OnSerializeOpt(const Share::OperationList& list) {
  // The guard owns the pooled segment until the function returns, so the bytes have to be copied
  // out and no view of them may escape.
  const System::SegmentGuard segment(NetConvertFast2::SerializeObject(list));
  if (!segment || segment->Count() <= 0) return Net::Array<uint8_t>::Empty();
  // The copy starts at the segment's offset: offset 4 and count 10 would take bytes 4 to 13.
  return Net::Array<uint8_t>::FromSpan(
      std::span<const uint8_t>(segment->Buffer().data() + segment->Offset(), static_cast<size_t>(segment->Count())));
}

Share::OperationList SerializeAdapterBase::OnDeserializeOpt(const Net::Array<uint8_t>& buffer, int32_t index,
                                                            int32_t count) {
  // The unpooled segment bounds the decoder to the window and keeps the caller's array out of the
  // pool.
  return NetConvertFast2::DeserializeObject<Share::OperationList>(System::UnpooledSegment(buffer, index, count), true);
}

Net::Array<uint8_t> SerializeAdapter::OnSerializeRpc(const Share::RPCModel& model) {
  return NetConvertBinary::SerializeModel(model, false);
}

Share::FuncData SerializeAdapter::OnDeserializeRpc(const Net::Array<uint8_t>& buffer, int32_t index, int32_t count) {
  return NetConvertBinary::DeserializeModel(buffer, index, count, false, false);
}

Net::Array<uint8_t> SerializeFastAdapter::OnSerializeRpc(const Share::RPCModel& model) {
  return NetConvertFast::Serialize(model, false);
}

Share::FuncData SerializeFastAdapter::OnDeserializeRpc(const Net::Array<uint8_t>& buffer, int32_t index,
                                                       int32_t count) {
  return NetConvertFast::Deserialize(buffer, index, count, false);
}

Net::Array<uint8_t> SerializeAdapter3::OnSerializeRpc(const Share::RPCModel& model) {
  return NetConvertFast2::SerializeModel(model);
}

Share::FuncData SerializeAdapter3::OnDeserializeRpc(const Net::Array<uint8_t>& buffer, int32_t index, int32_t count) {
  // This codec takes a segment, not an index and count, so the window is wrapped as for operation
  // lists.
  return NetConvertFast2::DeserializeModel(System::UnpooledSegment(buffer, index, count), true);
}

}  // namespace Net::Adapter
