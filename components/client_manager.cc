/*
 * Ties a network client to the component's hooks. The first client() call builds it from the
 * settings and stores it; connecting, the frame pump, the sends and the shutdown then work on that
 * stored pointer. OnCreate sets mainInstance, which OnStart and OnDestroy test before doing
 * anything. Instance sends go through Stored and refuse to run without a client, while the statics
 * other than IsLocal go through Require and client(), creating one if needed.
 */
#include "components/client_manager.h"

#include "platform/core/errors.h"
#include "platform/reflection/registry.h"

namespace Net::Component {

namespace {
constexpr const char* kNullRef = "Object reference not set to an instance of an object.";
}

// Copies the settings only. mainInstance stays false and the client pointer null, so a clone
// neither shares the connection nor closes it. A new setting must be added here too, or clones get
// its default.
ClientManager::ClientManager(const ClientManager& other)
    : SingleCase(other),
      Client::ISendHandle(other),
      protocol(other.protocol),
      ip(other.ip),
      port(other.port),
      logMode(other.logMode),
      debugRpc(other.debugRpc),
      authorize(other.authorize),
      startConnect(other.startConnect),
      singleThread(other.singleThread),
      reconnectCount(other.reconnectCount),
      reconnectInterval(other.reconnectInterval),
      heartLimit(other.heartLimit),
      heartInterval(other.heartInterval),
      dontDestroyOnLoad(other.dontDestroyOnLoad) {}

ClientSettings ClientManager::Settings() const { return Host::SettingsOf(*this); }

std::shared_ptr<Client::ClientBase> ClientManager::client() {
  // Settings are read once, at creation; later changes to those fields don't reach a stored client
  // from here. Connect, however, passes the current ip and port on every call.
  if (!_client) _client = Host::CreateClient(Settings());
  return _client;
}

Net::Task<bool> ClientManager::Connect() {
  auto c = client();
  // Registered before connecting, so the target is already in place when the connection starts.
  // shared_from_this requires that a shared_ptr owns this component.
  c->AddRpcHandle(Net::Object::Box(std::static_pointer_cast<ClientManager>(shared_from_this())));
  return Host::Connect(c, ip, port);
}

// ---- hooks ----

void ClientManager::OnCreate() {
  // On a false result mainInstance stays false, which turns OnStart and OnDestroy into no-ops.
  if (!OnCreateSingle()) return;
  if (Engine::World* world = GetWorld()) {
    if (dontDestroyOnLoad) world->KeepAcrossLoads(GetSceneObject());
    world->RunInBackground(true);
  }
  mainInstance = true;
}

void ClientManager::OnStart() {
  if (!mainInstance) return;
  Host::BindLogMode(logMode);
  if (startConnect) Connect();
}

void ClientManager::OnUpdate() {
  // Tests the pointer instead of calling client(), so pumping never creates a client.
  if (_client) _client->NetworkUpdate();
}

void ClientManager::OnDestroy() {
  if (!mainInstance) return;
  if (_client) {
    _client->RemoveRpc(Net::Object::Box(std::static_pointer_cast<ClientManager>(shared_from_this())));
    _client->Close(true, 1000);
  }
  // Outside the client test, because OnStart binds the log mode even when startConnect is false.
  Host::RemoveLogMode(logMode);
}

// ---- send forms ----

Client::ClientBase& ClientManager::Stored() const {
  if (!_client) throw NullReferenceError(kNullRef);
  return *_client;
}

void ClientManager::Send(Net::Array<uint8_t> buffer) { Stored().Send(std::move(buffer)); }
void ClientManager::Send(uint8_t cmd, Net::Array<uint8_t> buffer) { Stored().Send(cmd, std::move(buffer)); }
void ClientManager::Send(std::string_view func, Net::Array<Net::Object> pars) { Stored().Send(func, std::move(pars)); }
void ClientManager::Send(uint8_t cmd, std::string_view func, Net::Array<Net::Object> pars) {
  Stored().Send(cmd, func, std::move(pars));
}
void ClientManager::SendRT(std::string_view func, Net::Array<Net::Object> pars) {
  Stored().SendRT(func, std::move(pars));
}
void ClientManager::SendRT(uint8_t cmd, std::string_view func, Net::Array<Net::Object> pars) {
  Stored().SendRT(cmd, func, std::move(pars));
}
void ClientManager::SendRT(Net::Array<uint8_t> buffer) { Stored().SendRT(std::move(buffer)); }
void ClientManager::SendRT(uint8_t cmd, Net::Array<uint8_t> buffer) { Stored().SendRT(cmd, std::move(buffer)); }

// ---- statics ----

Engine::Ref<ClientManager> ClientManager::Require() {
  Engine::Ref<ClientManager> i = Instance();
  if (!i) throw NullReferenceError(kNullRef);
  return i;
}

std::optional<std::string> ClientManager::Identify() { return Require()->client()->Identify(); }
int32_t ClientManager::UID() { return Require()->client()->UID(); }
void ClientManager::AddOperation(const Share::Operation& operation) { Require()->client()->AddOperation(operation); }
void ClientManager::AddRpc(const Net::Object& target) { Require()->client()->AddRpcHandle(target); }
void ClientManager::RemoveRpc(const Net::Object& target) { Require()->client()->RemoveRpc(target); }
// Only queues the action; it isn't run here.
void ClientManager::CallStage(Action action) { Require()->client()->WorkerQueue().Enqueue(std::move(action)); }

bool ClientManager::IsLocal(std::string_view name) {
  Engine::Ref<ClientManager> i = Instance();
  if (!i) return false;
  // Uses Stored, so asking never creates a client. A missing identity matches no name, not even an
  // empty one.
  const auto identify = i->Stored().Identify();
  return identify.has_value() && *identify == name;
}

bool ClientManager::IsLocal(int32_t uid) {
  Engine::Ref<ClientManager> i = Instance();
  if (!i) return false;
  return i->Stored().UID() == uid;
}

}  // namespace Net::Component
