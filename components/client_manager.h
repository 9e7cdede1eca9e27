#pragma once
// ClientManager: the host component of one client. It creates the client of
// the chosen transport on first use, connects it at start (when
// startConnect), pumps it every frame on the engine thread and closes it at
// its destruction; it registers itself as its client's RPC target at
// connect and takes itself out again before the close, so neither keeps
// the other alive. Static shortcuts reach the single instance's client.
//
// Only the single instance (SingleCase) runs the creation, start and
// destruction steps: a duplicate destroys its own object and touches
// neither the log bindings nor mainInstance.
//
// Engine thread only, except CallStage (any thread).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "components/host_types.h"
#include "components/single_case.h"
#include "net/client/client_base.h"
#include "net/client/client_interfaces.h"
#include "serialize/operation.h"

namespace Net::Component {

class ClientManager : public SingleCase<ClientManager>, public Client::ISendHandle {
 public:
  using Action = std::function<void()>;

  ClientManager() = default;
  ClientManager(const ClientManager& other);

  bool mainInstance = false;
  TransportProtocol protocol = TransportProtocol::Tcp;
  std::string ip = "127.0.0.1";
  int32_t port = 9543;
  LogMode logMode = LogMode::Default;
  bool debugRpc = true;
  bool authorize = false;
  bool startConnect = true;
  bool singleThread = false;
  int32_t reconnectCount = 10;
  int32_t reconnectInterval = 2000;
  uint8_t heartLimit = 5;
  int32_t heartInterval = 1000;
  bool dontDestroyOnLoad = true;

  // The client, made on first use; set replaces it without configuring it.
  std::shared_ptr<Client::ClientBase> client();
  void client(std::shared_ptr<Client::ClientBase> value) { _client = std::move(value); }
  // The stored client, without making one.
  const std::shared_ptr<Client::ClientBase>& StoredClient() const noexcept { return _client; }

  Net::Task<bool> Connect();

  // ISendHandle: forwards to the stored client; NullReferenceError when none.
  void Send(Net::Array<uint8_t> buffer) override;
  void Send(uint8_t cmd, Net::Array<uint8_t> buffer) override;
  void Send(std::string_view func, Net::Array<Net::Object> pars) override;
  void Send(uint8_t cmd, std::string_view func, Net::Array<Net::Object> pars) override;
  void SendRT(std::string_view func, Net::Array<Net::Object> pars) override;
  void SendRT(uint8_t cmd, std::string_view func, Net::Array<Net::Object> pars) override;
  void SendRT(Net::Array<uint8_t> buffer) override;
  void SendRT(uint8_t cmd, Net::Array<uint8_t> buffer) override;

  // Statics over the single instance's client (made when missing);
  // NullReferenceError without an instance.
  static std::optional<std::string> Identify();
  static int32_t UID();
  static void AddOperation(const Share::Operation& operation);
  static void AddRpc(const Net::Object& target);
  static void RemoveRpc(const Net::Object& target);
  // False without an instance; else compares with the stored client
  // (NullReferenceError when none was made).
  static bool IsLocal(std::string_view name);
  static bool IsLocal(int32_t uid);
  static void CallStage(Action action);

  ClientSettings Settings() const;

  std::string TypeName() const override { return "Net.Component.ClientManager"; }
  std::shared_ptr<Engine::Component> Clone() const override { return std::make_shared<ClientManager>(*this); }

 protected:
  void OnCreate() override;
  void OnStart() override;
  void OnUpdate() override;
  void OnDestroy() override;

 private:
  static Engine::Ref<ClientManager> Require();
  Client::ClientBase& Stored() const;

  std::shared_ptr<Client::ClientBase> _client;
};

}  // namespace Net::Component
