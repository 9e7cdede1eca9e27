// Arbitrary member numbers and buffers into the receive hooks of both
// animation wrappers, each input in a fresh stand-in world with fresh
// wrappers (so no call log, parameter map or cache grows across inputs).
// Byte 0 picks the wrapper and the uid, bytes 1-2 the member number; the
// rest is the buffer. Nothing may crash and no exception may escape.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "components/command.h"
#include "components/component_types.h"
#include "components/testdata/scene_client.h"
#include "components/testdata/scene_world.h"
#include "components/wrappers/network_animation.h"
#include "components/wrappers/network_animator.h"
#include "runtime/threading/thread_manager.h"

namespace {

std::shared_ptr<Net::Component::Testing::SceneClient>& Client() {
  static std::shared_ptr<Net::Component::Testing::SceneClient> client = [] {
    Net::Component::ComponentTypesModule();
    auto c = Net::Component::Testing::SceneClient::Connected(10000);
    Net::ThreadManager::Stop();
    Net::ThreadManager::Event(std::make_shared<Net::TimerEvent>());
    return c;
  }();
  return client;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto& client = Client();
  if (size < 3) return 0;
  Net::Component::Testing::SceneWorld s;
  auto net = s.AddObject("fuzz", 7);
  net->GetSceneObject()->AddComponent<Engine::Animator>();
  net->GetSceneObject()->AddComponent<Engine::Animation>();
  auto animator = net->GetSceneObject()->AddComponent<BuildComponent::NetworkAnimator>();
  auto animation = net->GetSceneObject()->AddComponent<BuildComponent::NetworkAnimation>();
  s.world.PumpFrame();

  Net::Share::Operation op(Net::Component::Command::BuildComponent);
  op.index2 = static_cast<int16_t>(data[1] | (data[2] << 8)) % 256;
  op.uid = (data[0] & 2) ? 10000 : 10001;
  op.buffer = Net::Array<uint8_t>(static_cast<int32_t>(size - 3));
  for (size_t i = 3; i < size; ++i) op.buffer[static_cast<int32_t>(i - 3)] = data[i];
  if (data[0] & 1)
    animator->OnNetworkOperationHandler(op);
  else
    animation->OnNetworkOperationHandler(op);
  client->TakeOperations();
  return 0;
}
