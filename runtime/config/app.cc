#include "runtime/config/app.h"

#include <string>

#include "platform/reflection/registry.h"
#include "runtime/config/persist_helper.h"

namespace Net {

namespace {
using TextMap = Dictionary<std::string, std::string>;

const MethodInfo* LoadTimeMethodOf(const Type* t, std::string_view name) {
  for (const MethodInfo* m : t->GetStaticMethods()) {
    if (name.empty() || m->Name() == name) {
      if (m->ParameterCount() == 0 && m->GetMark<LoadTimeMethod>() != nullptr) return m;
    }
  }
  return nullptr;
}
}  // namespace

void App::Collect() {
  TextMap map = TextMap::New();
  for (const Module* module : Registry::Modules()) {
    for (const Type* t : module->Types()) {
      if (t->IsInterface()) continue;
      for (const MethodInfo* m : t->GetStaticMethods())
        if (m->GetMark<LoadTimeMethod>() != nullptr) map.Set(t->FullName(), m->Name());
    }
  }
  PersistHelper::Serialize(map, kFileName);
}

void App::Init() {
  TextMap map = PersistHelper::Deserialize<TextMap>(kFileName);
  if (map.IsNull() || map.Count() == 0) return;
  for (const Module* module : Registry::Modules()) {
    for (auto entry : map) {
      const Type* t = module->GetType(entry.first);
      if (t == nullptr || entry.second.empty()) continue;
      if (const MethodInfo* m = LoadTimeMethodOf(t, entry.second)) m->Invoke(Object(), std::span<const Object>());
    }
  }
}

}  // namespace Net
