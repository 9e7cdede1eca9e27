#include "serialize/net_convert.h"

#include "platform/core/errors.h"

namespace Net::Serialize {

Net::Array<uint8_t> NetConvert::Serialize(const Share::RPCModel&, const Net::Array<uint8_t>&, bool) {
  throw NotSupportedError("NetConvert: not built yet");
}
Share::FuncData NetConvert::Deserialize(const Net::Array<uint8_t>&, int32_t, int32_t, bool) {
  throw NotSupportedError("NetConvert: not built yet");
}
Share::FuncData NetConvert::Deserialize(const Net::Array<uint8_t>& buffer, bool recordType) {
  return Deserialize(buffer, 0, buffer.IsNull() ? 0 : buffer.Length(), recordType);
}

}  // namespace Net::Serialize
