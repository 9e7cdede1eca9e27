#pragma once
// The adapter kinds: plug-in objects that change one aspect of a client or
// a server without subclassing it.
//   - ISerializeAdapter picks the codec of RPC payloads and operation lists;
//   - IRPCAdapter replaces the client's RPC registry hooks;
//   - INetworkEvtAdapter listens to the connection events;
//   - IPackageAdapter writes a head of its own into every frame and may
//     transform the frame's body in place.
// Every adapter is an IAdapter (a virtual base, so one object may be of
// several kinds). Clients and servers install them before connecting and
// then read them on their network threads: an adapter's operations must be
// safe to call from several threads at once.

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/core/array.h"
#include "platform/core/delegate.h"
#include "platform/reflection/type.h"

namespace Net::System {
class Segment;
}

namespace Net::Share {
struct RPCModel;
struct FuncData;
struct OperationList;
// Defined with the RPC registry.
class RPCMethodBody;
class SyncVarInfo;
}  // namespace Net::Share

namespace Net::Adapter {

class IAdapter {
 public:
  virtual ~IAdapter() = default;
};

enum class AdapterType : int32_t { Serialize = 0, RPC = 1, NetworkEvt = 2, Package = 3 };

class ISerializeAdapter : public virtual IAdapter {
 public:
  // Stored for the game's use; no codec reads them.
  virtual bool IsEncrypt() const = 0;
  virtual void IsEncrypt(bool value) = 0;
  virtual int32_t Password() const = 0;
  virtual void Password(int32_t value) = 0;
  // The payload of an RPC model; empty when the encoder failed (the send
  // path then skips the message).
  virtual Net::Array<uint8_t> OnSerializeRpc(const Share::RPCModel& model) = 0;
  // Decodes the window [index, index + count) of the buffer and nothing
  // after it; a bad payload sets the result's `error`.
  virtual Share::FuncData OnDeserializeRpc(const Net::Array<uint8_t>& buffer, int32_t index, int32_t count) = 0;
  virtual Net::Array<uint8_t> OnSerializeOpt(const Share::OperationList& list) = 0;
  virtual Share::OperationList OnDeserializeOpt(const Net::Array<uint8_t>& buffer, int32_t index, int32_t count) = 0;
};

// The frame codec calls Pack once a frame's entries are written: Position
// is at the first body byte (5 + HeadCount() from the frame's start), the
// frame ends at Offset() + Count(), and the HeadCount() bytes before
// Position are the head's. Pack may change body bytes in place, never their
// number. Unpack is called once the frame's length and checksum passed,
// with Position at the first head byte and the frame ending at
// Offset() + Count(); it leaves Position at the first entry byte, and false
// drops the frame (the adapter logs why, with `uid`).
class IPackageAdapter : public virtual IAdapter {
 public:
  virtual int32_t HeadCount() const = 0;
  virtual void HeadCount(int32_t value) = 0;
  virtual void Pack(System::Segment& stream) = 0;
  virtual bool Unpack(System::Segment& stream, int32_t frame, int32_t uid) = 0;
};

class INetworkHandle {
 public:
  virtual ~INetworkHandle() = default;
  virtual void OnConnected() = 0;
  virtual void OnConnectFailed() = 0;
  virtual void OnConnectLost() = 0;
  virtual void OnDisconnect() = 0;
  virtual void OnTryToConnect() = 0;
  virtual void OnReconnect() = 0;
  virtual void OnCloseConnect() = 0;
  virtual void OnWhenQueuing(int32_t totalCount, int32_t count) = 0;
  virtual void OnQueueCancellation() = 0;
  virtual void OnServerFull() = 0;
};

class INetworkEvtAdapter : public INetworkHandle, public virtual IAdapter {};

// The client's RPC hooks: registration, execution, removal and the lookup
// of the body that a request/response call waits on.
class IRPCAdapter : public virtual IAdapter {
 public:
  using SyncVarCollect = Net::Delegate<void(const std::shared_ptr<Share::SyncVarInfo>&)>;
  virtual void AddRpcHandle(const Net::Object& target, bool append, const SyncVarCollect& onSyncVarCollect) = 0;
  virtual void OnRpcExecute(const Share::RPCModel& model) = 0;
  virtual void RemoveRpc(const Net::Object& target) = 0;
  virtual std::shared_ptr<Share::RPCMethodBody> OnRpcTaskRegister(uint16_t methodHash,
                                                                  std::string_view callbackFunc) = 0;
};

}  // namespace Net::Adapter
