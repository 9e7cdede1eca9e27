#pragma once
// The framework's serialize adapters (ISerializeAdapter). Each picks the
// codec of RPC payloads; all four encode operation lists with the
// bind-table codec (NetConvertFast2):
//
//   Net.Adapter.SerializeAdapter      RPC: NetConvertBinary (no type indices)
//   Net.Adapter.SerializeAdapter2     RPC: as SerializeAdapter
//   Net.Adapter.SerializeFastAdapter  RPC: NetConvertFast (no type indices)
//   Net.Adapter.SerializeAdapter3     RPC: NetConvertFast2
//
// They pass their codec's result on unchanged: an empty payload is a failed
// encode, which the send path skips. Decoders read exactly the window
// (buffer, index, count), through an unpooled segment. IsEncrypt and
// Password are stored only (Password defaults to
// UtilSettings::ScramblerPassword and appears in no text): no byte on the
// wire changes with them. The four are the only wire-constructible adapters,
// so they are all a server can name in its identify reply.
//
// Stateless apart from the two stored values (atomics); any thread.

#include <atomic>
#include <cstdint>

#include "net/protocol/adapter_interfaces.h"

namespace Net::Adapter {

// The stored values and the operation-list handling the four share.
class SerializeAdapterBase : public ISerializeAdapter {
 public:
  bool IsEncrypt() const override { return isEncrypt_.load(std::memory_order_relaxed); }
  void IsEncrypt(bool value) override { isEncrypt_.store(value, std::memory_order_relaxed); }
  int32_t Password() const override { return password_.load(std::memory_order_relaxed); }
  void Password(int32_t value) override { password_.store(value, std::memory_order_relaxed); }

  // NetConvertFast2 into a pooled segment, copied out; the segment always
  // returns to the pool. Empty after a failed encode.
  Net::Array<uint8_t> OnSerializeOpt(const Share::OperationList& list) override;
  // NetConvertFast2 over an unpooled window of the bytes.
  Share::OperationList OnDeserializeOpt(const Net::Array<uint8_t>& buffer, int32_t index, int32_t count) override;

 protected:
  SerializeAdapterBase();

 private:
  std::atomic<bool> isEncrypt_{false};
  std::atomic<int32_t> password_;
};

class SerializeAdapter : public SerializeAdapterBase {
 public:
  Net::Array<uint8_t> OnSerializeRpc(const Share::RPCModel& model) override;
  Share::FuncData OnDeserializeRpc(const Net::Array<uint8_t>& buffer, int32_t index, int32_t count) override;
};

class SerializeAdapter2 : public SerializeAdapter {};

class SerializeFastAdapter : public SerializeAdapterBase {
 public:
  Net::Array<uint8_t> OnSerializeRpc(const Share::RPCModel& model) override;
  Share::FuncData OnDeserializeRpc(const Net::Array<uint8_t>& buffer, int32_t index, int32_t count) override;
};

class SerializeAdapter3 : public SerializeAdapterBase {
 public:
  Net::Array<uint8_t> OnSerializeRpc(const Share::RPCModel& model) override;
  Share::FuncData OnDeserializeRpc(const Net::Array<uint8_t>& buffer, int32_t index, int32_t count) override;
};

}  // namespace Net::Adapter
