#pragma once
// The interfaces a client offers to game code: INetClient (the connection
// events) and ISendHandle (the eight raw and RPC send forms), the seam
// IRPCData (one queued RPC invocation, built by the RPC registry), and the
// errors of the socket layer that the network loop tells apart.

#include <cstdint>
#include <string>
#include <string_view>

#include "net/protocol/protocol_records.h"
#include "platform/core/array.h"
#include "platform/core/errors.h"
#include "platform/core/event.h"
#include "platform/reflection/type.h"
#include "serialize/rpc_model.h"

namespace Net::Client {

// A socket fault: the connection is lost.
class SocketError : public Net::IOError {
 public:
  explicit SocketError(std::string message = {}) : IOError("SocketError", std::move(message), {}) {}
};

// A call on a disposed object.
class ObjectDisposedError : public Net::InvalidOperationError {
 public:
  explicit ObjectDisposedError(std::string message = {})
      : InvalidOperationError("ObjectDisposedError", std::move(message), {}) {}
};

using VoidEvent = Net::Event<void()>;
using ModelEvent = Net::Event<void(const Share::RPCModel&)>;
using DataflowEvent = Net::Event<void(Share::Dataflow)>;

// The nine connection events, in this order. Each accessor gives the event
// itself: Add and Remove change it, assignment replaces its handlers.
class INetClient {
 public:
  virtual ~INetClient() = default;
  virtual VoidEvent& OnConnectedHandle() = 0;
  virtual VoidEvent& OnConnectFailedHandle() = 0;
  virtual VoidEvent& OnTryToConnectHandle() = 0;
  virtual VoidEvent& OnConnectLostHandle() = 0;
  virtual VoidEvent& OnDisconnectHandle() = 0;
  virtual ModelEvent& OnReceiveDataHandle() = 0;
  virtual VoidEvent& OnReconnectHandle() = 0;
  virtual VoidEvent& OnCloseConnectHandle() = 0;
  virtual DataflowEvent& OnNetworkDataTraffic() = 0;
};

// The eight send forms, in this order. Raw payloads are whole arrays.
class ISendHandle {
 public:
  virtual ~ISendHandle() = default;
  virtual void Send(Net::Array<uint8_t> buffer) = 0;
  virtual void Send(uint8_t cmd, Net::Array<uint8_t> buffer) = 0;
  virtual void Send(std::string_view func, Net::Array<Net::Object> pars) = 0;
  virtual void Send(uint8_t cmd, std::string_view func, Net::Array<Net::Object> pars) = 0;
  virtual void SendRT(std::string_view func, Net::Array<Net::Object> pars) = 0;
  virtual void SendRT(uint8_t cmd, std::string_view func, Net::Array<Net::Object> pars) = 0;
  virtual void SendRT(Net::Array<uint8_t> buffer) = 0;
  virtual void SendRT(uint8_t cmd, Net::Array<uint8_t> buffer) = 0;
};

// One RPC invocation queued for NetworkUpdate: its method, the full type
// name of its target (for the source lookup of LogRpc), and the call. A
// wrong argument count raises TargetParameterCountError.
class IRPCData {
 public:
  virtual ~IRPCData() = default;
  virtual std::string MethodName() const = 0;
  // The method's text form for the LogRpc line (its signature text).
  virtual std::string MethodText() const { return MethodName(); }
  virtual std::string TargetTypeName() const = 0;
  virtual void Invoke() = 0;
};

}  // namespace Net::Client
