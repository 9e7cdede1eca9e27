#pragma once
// Records of the framework's public surface that neither the client nor the
// server uses: send and receive buffers, reliable-transfer bookkeeping,
// server-list lines and the scene switch. Plain values; no locks.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>

#include "platform/core/array.h"
#include "platform/core/list.h"
#include "platform/net/end_point.h"
#include "platform/reflection/registry.h"
#include "platform/time/date_time.h"
#include "serialize/rpc_model.h"

namespace Net::Server {
class NetPlayer;
}

namespace Net::Share {

// Bytes for one client, with whether they go reliably.
struct SendDataBuffer {
  Net::Object client;
  Net::Array<uint8_t> buffer;
  bool reliable = false;

  SendDataBuffer() = default;
  SendDataBuffer(Net::Object client_, Net::Array<uint8_t> buffer_, bool reliable_ = false)
      : client(std::move(client_)), buffer(std::move(buffer_)), reliable(reliable_) {}
  // "{0} - buffer:{1} - reliable:{2} - cmd:{3}": the client, the buffer's
  // length, the flag, and the NetCmd name of the command of the buffer's
  // first entry, read as a frame without a package head (the byte at 6;
  // "" when the buffer is shorter or the number has no name).
  std::string ToString() const;
};

struct ReceiveBuffer {
  Net::Array<uint8_t> buffer;
  int32_t count = 0;
  EndPoint remotePoint;
  std::shared_ptr<Net::Server::NetPlayer> client;  // empty on the client

  ReceiveBuffer() = default;
  ReceiveBuffer(Net::Array<uint8_t> buffer_, int32_t count_) : buffer(std::move(buffer_)), count(count_) {}
  ReceiveBuffer(Net::Array<uint8_t> buffer_, int32_t count_, EndPoint remotePoint_)
      : buffer(std::move(buffer_)), count(count_), remotePoint(remotePoint_) {}
  ReceiveBuffer(Net::Array<uint8_t> buffer_, int32_t count_, std::shared_ptr<Net::Server::NetPlayer> client_)
      : buffer(std::move(buffer_)), count(count_), client(std::move(client_)) {}
};

class SendBuffer {
 public:
  uint8_t cmd = 0;
  std::optional<std::string> func;
  Net::Array<Net::Object> pars;
  Net::Array<uint8_t> buffer;
  bool kernel = false;

  // A kernel message.
  SendBuffer(uint8_t cmd_, std::optional<std::string> func_, Net::Array<Net::Object> pars_)
      : cmd(cmd_), func(std::move(func_)), pars(std::move(pars_)), kernel(true) {}
  // A raw message; a command below 5 becomes 12 (OtherCmd).
  SendBuffer(uint8_t cmd_, Net::Array<uint8_t> buffer_) : cmd(cmd_ < 5 ? 12 : cmd_), buffer(std::move(buffer_)) {}
};

class DataModel {
 public:
  Net::List<RPCModel> buffers = Net::List<RPCModel>::New();
  int32_t count = 0;
};

class AckQueue {
 public:
  uint32_t frame = 0;
  uint16_t index = 0;
};

class RevdAck {
 public:
  Net::DateTime time;
  // Now plus `seconds`.
  explicit RevdAck(double seconds, const WallClock& clock = RealWallClock())
      : time(Net::DateTime::Now(clock).AddSeconds(seconds)) {}
};

class RTBuffer {
 public:
  Net::DateTime time;
  Net::Array<uint8_t> buffer;
};

// The fragments of one reliable frame received so far.
class FrameList {
 public:
  int32_t frameLen = 0;
  std::unordered_set<uint16_t> datas;
  int64_t streamPos = 0;
  int32_t dataCount = 0;
  Net::DateTime time;
  uint32_t frame = 0;

  FrameList() = default;
  explicit FrameList(uint16_t frameLen_) : frameLen(frameLen_) {}
  int32_t Count() const noexcept { return static_cast<int32_t>(datas.size()); }
  bool ContainsKey(uint16_t index) const { return datas.contains(index); }
  // Whether the index was new.
  bool Add(uint16_t index) { return datas.insert(index).second; }
};

// One server line of a server list.
class Constituency {
 public:
  std::string name;
  int32_t online = 0;
  std::string status;
  std::string ip;
  uint16_t port = 0;

  Constituency(std::string name_, int32_t online_, std::string status_)
      : name(std::move(name_)), online(online_), status(std::move(status_)) {}
  Constituency(std::string name_, std::string ip_, uint16_t port_)
      : name(std::move(name_)), ip(std::move(ip_)), port(port_) {}
};

class ReliableTemp {
 public:
  bool hasData = false;
  Net::Array<uint8_t> buffer;
};

class NetSystem {
 public:
  static inline std::atomic<bool> CreateScene{true};
};

// The load-time mark; the registry's own, which App::Collect and Init read.
using RuntimeInitializeOnLoadMethod = Net::LoadTimeMethod;

}  // namespace Net::Share
