#pragma once
// What the host components share: the transport, log-mode and
// serialize-adapter enumerations, the client settings of a host record,
// client creation by transport name, the connect step and the console
// bindings of a log mode.
//
// Names are resolved through a seam (tests replace it); only IPv4
// addresses are kept, since the clients' sockets are IPv4.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "net/client/client_base.h"
#include "platform/threading/task.h"

namespace Net::Component {

enum class TransportProtocol : int32_t { Tcp = 0, Rlp = 1, Udx = 2, Kcp = 3, Web = 4 };
enum class LogMode : int32_t {
  None = 0,
  Default = 1,
  LogAll = 2,
  LogAndWarning = 3,
  WarnAndError = 4,
  OnlyError = 5,
  OnlyWarnAndError = 6
};
enum class SerializeAdapterType : int32_t { Default = 0, PB_JSON_FAST = 1, Binary = 2, Binary2 = 3, Binary3 = 4 };

std::string_view TransportName(TransportProtocol protocol);

// The editor fields a host record hands its client.
struct ClientSettings {
  TransportProtocol protocol = TransportProtocol::Tcp;
  std::string ip = "127.0.0.1";
  int32_t port = 9543;
  bool debugRpc = true;
  bool authorize = false;  // stored only
  bool startConnect = true;
  bool singleThread = false;
  int32_t reconnectCount = 10;
  int32_t reconnectInterval = 2000;
  uint8_t heartLimit = 5;
  int32_t heartInterval = 1000;
};

namespace Host {

// The client settings of a host record or component (the same field names).
template <typename H>
ClientSettings SettingsOf(const H& h) {
  ClientSettings s;
  s.protocol = h.protocol;
  s.ip = h.ip;
  s.port = h.port;
  s.debugRpc = h.debugRpc;
  s.authorize = h.authorize;
  s.startConnect = h.startConnect;
  s.singleThread = h.singleThread;
  s.reconnectCount = h.reconnectCount;
  s.reconnectInterval = h.reconnectInterval;
  s.heartLimit = h.heartLimit;
  s.heartInterval = h.heartInterval;
  return s;
}

// Makes the client class "Net.Client.{protocol}Client" through its public
// one-bool constructor (true: engine-thread events) and configures it.
// A class that cannot be found: "请导入:{0}协议!!!"; one that is not a client:
// NullReferenceError; one without that constructor: InvalidOperationError.
std::shared_ptr<Client::ClientBase> CreateClient(const ClientSettings& settings);
// Applies the settings to a client.
void Configure(Client::ClientBase& client, const ClientSettings& settings);

// Every address text of a host name; the default resolves IPv4 names.
using Resolver = std::function<std::vector<std::string>(const std::string& host)>;
void SetResolver(Resolver resolver);  // null: the default
// The host a connect uses: one of the IPv4 addresses of `ip`, picked at
// random, or `ip` itself when there is none.
std::string PickHost(const std::string& ip);
// Connects the client to a picked host of `ip` and `port`; after success it
// sends the one-byte payload 0 (command 12).
Net::Task<bool> Connect(const std::shared_ptr<Client::ClientBase>& client, const std::string& ip, int32_t port);

// Binds (or unbinds) the engine console to the framework log for a mode.
void BindLogMode(LogMode mode);
void RemoveLogMode(LogMode mode);

}  // namespace Host

}  // namespace Net::Component
