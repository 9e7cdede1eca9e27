// Received bytes decoded as an OperationList by the client's own decoder and
// fed to a scene manager with templates (transforms, a multi transform with
// two children) in a fresh stand-in world for every input. Nothing may
// escape OperationSync: a bad operation is dropped alone.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>

#include "components/component_types.h"
#include "components/network_scene_manager.h"
#include "components/network_transform.h"
#include "components/testdata/scene_client.h"
#include "components/testdata/scene_world.h"
#include "runtime/logging/n_debug.h"
#include "serialize/net_convert_fast2.h"

using Net::Component::ChildTransform;
using Net::Component::NetworkTransform;
using Net::Component::NetworkTransformMulti;
using Net::Component::Testing::SceneClient;
using Net::Component::Testing::SceneWorld;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool once = [] {
    Net::NDebug::LogMax(0);
    Net::NDebug::LogWarningMax(0);
    Net::NDebug::LogErrorMax(0);
    Net::Serialize::NetConvertFast2::Init();
    Net::Component::ComponentTypesModule();
    return true;
  }();
  (void)once;

  auto client = SceneClient::Connected(10000);
  Net::Share::OperationList list;
  try {
    auto bytes = Net::Array<uint8_t>::FromSpan(std::span<const uint8_t>(data, size));
    list = client->OnDeserializeOptInternal(bytes, 0, static_cast<int32_t>(size));
  } catch (...) {
    return 0;  // refused by the decoder: the receive path logs and drops it
  }
  {
    SceneWorld s;
    s.world.GetConsole().EchoToStderr(false);
    s.world.PumpFrame();
    s.AddTemplate("plain");
    s.AddTemplate("moving")->AddComponent<NetworkTransform>();
    auto multi = s.AddTemplate("multi");
    auto m = multi->AddComponent<NetworkTransformMulti>();
    for (int i = 0; i < 2; ++i) {
      auto child = s.world.CreateSceneObject("child", multi->GetTransform());
      ChildTransform c;
      c.transform = child->GetTransform();
      m->childs.push_back(c);
    }
    try {
      s.manager->OperationSync(list);
      s.world.RunFrames(2);
      s.manager->OperationSync(list);
    } catch (const std::exception&) {
      std::abort();
    }
  }
  return 0;
}
