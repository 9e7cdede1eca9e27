/*
 * Runs a list of client records through the engine's lifecycle hooks and offers static shortcuts
 * to them. The hooks read a record's _client directly and so touch just the clients already there,
 * apart from OnStart, whose Connect goes through Client() and makes one. The shortcuts reach the
 * records through Require or Instance, then At or a walk of the list that skips null records.
 */
#include "components/network_manager.h"

#include "platform/core/errors.h"

namespace Net::Component {

namespace {
constexpr const char* kNullRef = "Object reference not set to an instance of an object.";
}

// ---- ClientGourp ----

ClientSettings ClientGourp::Settings() const { return Host::SettingsOf(*this); }

std::shared_ptr<Client::ClientBase> ClientGourp::Client() {
  // Settings are read once, when the client is made; changing a field such as heartInterval later
  // does not reach an existing client from here. ip and port are the exception: Connect passes the
  // current ones each time.
  if (!_client) _client = Host::CreateClient(Settings());
  return _client;
}

Net::Task<bool> ClientGourp::Connect() { return Host::Connect(Client(), ip, port); }

Net::Task<bool> ClientGourp::Connect(std::string newIp, int32_t newPort) {
  ip = std::move(newIp);
  port = newPort;
  return Connect();
}

// ---- NetworkManager ----

NetworkManager::NetworkManager(const NetworkManager& other)
    : SingleCase(other), logMode(other.logMode), dontDestroyOnLoad(other.dontDestroyOnLoad) {
  // A copy gets the records' settings, never their clients.
  for (const auto& r : other.clients) {
    // The record's copy shares the _client pointer, hence the reset on the next line. Null records
    // are copied as null to keep every index the same as in the source.
    auto copy = r ? std::make_shared<ClientGourp>(*r) : nullptr;
    if (copy) copy->_client.reset();
    clients.push_back(std::move(copy));
  }
}

NetworkManager::Record& NetworkManager::At(int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= clients.size()) throw ArgumentOutOfRangeError("index");
  Record& r = clients[static_cast<size_t>(index)];
  if (!r) throw NullReferenceError(kNullRef);
  return r;
}

std::shared_ptr<Client::ClientBase> NetworkManager::operator[](int32_t index) { return At(index)->Client(); }
void NetworkManager::Set(int32_t index, std::shared_ptr<Client::ClientBase> client) {
  At(index)->Client(std::move(client));
}

void NetworkManager::OnCreate() {
  if (!OnCreateSingle()) return;
  if (Engine::World* world = GetWorld()) {
    if (dontDestroyOnLoad) world->KeepAcrossLoads(GetSceneObject());
    world->RunInBackground(true);
  }
}

void NetworkManager::OnStart() {
  if (!IsSingleInstance()) return;
  // Binding comes before the connects so that the mode is in force while they log.
  Host::BindLogMode(logMode);
  for (auto& r : clients)
    if (r && r->startConnect) r->Connect();
}

void NetworkManager::OnUpdate() {
  for (auto& r : clients)
    if (r && r->_client) r->_client->NetworkUpdate();
}

void NetworkManager::OnDestroy() {
  if (!IsSingleInstance()) return;
  for (auto& r : clients)
    if (r && r->_client) r->_client->Close(true, 1000);
  // logMode is read again here, so it must still hold the value OnStart bound.
  Host::RemoveLogMode(logMode);
}

Engine::Ref<NetworkManager> NetworkManager::Require() {
  Engine::Ref<NetworkManager> i = Instance();
  if (!i) throw NullReferenceError(kNullRef);
  return i;
}

void NetworkManager::BindNetworkAll(const std::shared_ptr<Adapter::INetworkHandle>& handle) {
  auto i = Require();
  for (auto& r : i->clients)
    if (r) r->Client()->BindNetworkHandle(handle);
}

void NetworkManager::AddRpcOne(const Net::Object& target) { Require()->At(0)->Client()->AddRpcHandle(target); }
void NetworkManager::AddRpcTwo(const Net::Object& target) { Require()->At(1)->Client()->AddRpcHandle(target); }

void NetworkManager::AddRpc(int32_t clientIndex, const Net::Object& target) {
  auto i = Require();
  // A negative index, such as -1, stands for every record; 0 and up picks one.
  if (clientIndex >= 0) {
    i->At(clientIndex)->Client()->AddRpcHandle(target);
    return;
  }
  for (auto& r : i->clients)
    if (r) r->Client()->AddRpcHandle(target);
}

// No instance check here, as the other removals have.
void NetworkManager::RemoveRpcOne(const Net::Object& target) { Require()->At(0)->Client()->RemoveRpc(target); }

void NetworkManager::RemoveRpcTwo(const Net::Object& target) {
  auto i = Instance();
  // With the manager already gone there is no record left to remove from, and the call just
  // returns.
  if (!i) return;
  i->At(1)->Client()->RemoveRpc(target);
}

void NetworkManager::RemoveRpc(int32_t clientIndex, const Net::Object& target) {
  auto i = Instance();
  if (!i) return;
  if (clientIndex >= 0) {
    i->At(clientIndex)->Client()->RemoveRpc(target);
    return;
  }
  for (auto& r : i->clients)
    if (r) r->Client()->RemoveRpc(target);
}

void NetworkManager::Close(bool await, int32_t millisecondsTimeout) {
  auto i = Require();
  for (auto& r : i->clients)
    if (r) r->Client()->Close(await, millisecondsTimeout);
}

void NetworkManager::CallStage(Action action) { Require()->At(0)->Client()->WorkerQueue().Enqueue(std::move(action)); }

void NetworkManager::DispatcherRpc(Share::RpcHash hash, Net::Array<Net::Object> parms) {
  Require()->At(1)->Client()->DispatchRpc(hash, std::move(parms));
}

}  // namespace Net::Component
