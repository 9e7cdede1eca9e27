#pragma once
// NetworkManager: the host component of a list of clients, each described
// by a ClientGourp record. At start it connects the records with
// startConnect, in list order; every frame it pumps the clients that exist
// (none is made there); at its destruction it closes them and unbinds its
// log mode. Static shortcuts act on the single instance's records; a record
// without a client makes one first.
//
// Only the single instance runs the creation, start and destruction steps.
// Engine thread only, except CallStage (any thread).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "components/host_types.h"
#include "components/single_case.h"
#include "net/client/client_base.h"
#include "platform/threading/task.h"
#include "serialize/rpc_model.h"

namespace Net::Component {

class ClientGourp {
 public:
  std::string name;
  std::shared_ptr<Client::ClientBase> _client;
  TransportProtocol protocol = TransportProtocol::Tcp;
  std::string ip = "127.0.0.1";
  int32_t port = 9543;
  bool debugRpc = true;
  bool authorize = false;
  bool startConnect = true;
  bool singleThread = false;
  int32_t reconnectCount = 10;
  int32_t reconnectInterval = 2000;
  uint8_t heartLimit = 5;
  int32_t heartInterval = 1000;

  // Made on first use; set replaces it without configuring it.
  std::shared_ptr<Client::ClientBase> Client();
  void Client(std::shared_ptr<Client::ClientBase> value) { _client = std::move(value); }
  Net::Task<bool> Connect();
  Net::Task<bool> Connect(std::string ip, int32_t port);

  ClientSettings Settings() const;
};

class NetworkManager : public SingleCase<NetworkManager> {
 public:
  using Action = std::function<void()>;
  using Record = std::shared_ptr<ClientGourp>;

  NetworkManager() = default;
  NetworkManager(const NetworkManager& other);

  LogMode logMode = LogMode::Default;
  bool dontDestroyOnLoad = true;
  std::vector<Record> clients;

  // The indexer: the record's client (made when missing); set stores one
  // without configuring it. ArgumentOutOfRangeError outside the list.
  std::shared_ptr<Client::ClientBase> operator[](int32_t index);
  void Set(int32_t index, std::shared_ptr<Client::ClientBase> client);

  // Statics over the single instance; NullReferenceError without one
  // (RemoveRpcTwo and RemoveRpc return), ArgumentOutOfRangeError with too
  // few records.
  static void BindNetworkAll(const std::shared_ptr<Adapter::INetworkHandle>& handle);
  static void AddRpcOne(const Net::Object& target);
  static void AddRpcTwo(const Net::Object& target);
  static void AddRpc(int32_t clientIndex, const Net::Object& target);
  static void RemoveRpcOne(const Net::Object& target);
  static void RemoveRpcTwo(const Net::Object& target);
  static void RemoveRpc(int32_t clientIndex, const Net::Object& target);
  static void Close(bool await, int32_t millisecondsTimeout);
  static void CallStage(Action action);
  static void DispatcherRpc(Share::RpcHash hash, Net::Array<Net::Object> parms);

  std::string TypeName() const override { return "Net.Component.NetworkManager"; }
  std::shared_ptr<Engine::Component> Clone() const override { return std::make_shared<NetworkManager>(*this); }

 protected:
  void OnCreate() override;
  void OnStart() override;
  void OnUpdate() override;
  void OnDestroy() override;

 private:
  static Engine::Ref<NetworkManager> Require();
  Record& At(int32_t index);
};

}  // namespace Net::Component
