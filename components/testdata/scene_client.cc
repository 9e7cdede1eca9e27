/*
 * Builds clients that count as connected without a socket and hands back what was queued on them.
 * Connected picks the uid and calls Connect, and ConnectResult then stands in for the network
 * exchange. Tests read the result through TakeOperations, which empties the queue.
 */
#include "components/testdata/scene_client.h"

#include "components/component_types.h"
#include "platform/reflection/registry.h"

namespace Net::Component::Testing {

namespace {
void RegisterTestTypes() {
  ComponentTypesModule();
  static const Net::Module& module = Net::Registry::LoadModule("Brennick.Components.Testing", [](ModuleBuilder& m) {
    m.Type<SceneClient>("Net.Component.Testing.SceneClient").Base<Client::ClientBase>();
  });
  (void)module;
}
}  // namespace

SceneClient::SceneClient(bool useStageThread)
    : Client::ClientBase(useStageThread, Client::ClientServices{&clock, &executor, nullptr}) {
  IsMultiThread(false);
}

// Closing here, not in the base destructor, means the empty CloseWait override still applies.
SceneClient::~SceneClient() { Close(false, 0); }

std::shared_ptr<SceneClient> SceneClient::Create(bool useStageThread) {
  RegisterTestTypes();
  return std::make_shared<SceneClient>(useStageThread);
}

std::shared_ptr<SceneClient> SceneClient::Connected(int32_t uid) {
  auto client = Create();
  client->NextUid(uid);
  client->Connect("127.0.0.1", 9543);
  return client;
}

Net::Task<bool> SceneClient::ConnectResult(const std::string&, int32_t, int32_t, std::function<void(bool)> callback) {
  // Uid, connected flag and state are set before the callback, so it already sees a connected
  // client.
  UID(nextUid_);
  SetConnected(true);
  SetState(Share::NetworkState::Connected);
  if (callback) callback(true);
  Net::Task<bool> done;
  done.SetResult(true);
  return done;
}

std::vector<Share::Operation> SceneClient::TakeOperations() {
  Net::Array<Share::Operation> all = Operations().ToArray();
  Operations().Clear();
  return std::vector<Share::Operation>(all.begin(), all.end());
}

std::vector<Share::Operation> SceneClient::TakeOperations(uint8_t cmd) {
  std::vector<Share::Operation> out;
  // The full take empties the queue, so operations with other commands are discarded too.
  for (auto& o : TakeOperations())
    if (o.cmd == cmd) out.push_back(std::move(o));
  return out;
}

}  // namespace Net::Component::Testing
