#include "net/net_types.h"

#include <atomic>

#include "net/client/client_types.h"
#include "net/protocol/protocol_types.h"
#include "net/rpc/sync_var.h"
#include "platform/engine/world.h"
#include "platform/reflection/registry.h"
#include "serialize/serialize_types.h"

namespace Net {

namespace {

std::atomic<void (*)()> g_probe{nullptr};

void Build(ModuleBuilder& m) {
  Share::RegisterProtocolTypes(m);
  Share::RegisterRpcTypes(m);
  Client::RegisterClientTypes(m);
  if (auto probe = g_probe.load(std::memory_order_acquire)) probe();
}

}  // namespace

const Module& NetTypesModule() {
  Serialize::SerializeTypesModule();
  static const Module& module = [] () -> const Module& {
    const Module& loaded = Registry::LoadModule("Brennick.Net", &Build);
    // The accessor templates of generated handlers, once the first scene is up.
    Engine::RegisterLoadHook(Engine::LoadTime::AfterFirstScene, "SyncVarGetSetHelper.Init",
                             [](Engine::World&) { Share::SyncVarGetSetHelper::Init(); });
    return loaded;
  }();
  return module;
}

namespace detail {
void SetNetTypesBuildProbe(void (*probe)()) { g_probe.store(probe, std::memory_order_release); }
}  // namespace detail

}  // namespace Net
