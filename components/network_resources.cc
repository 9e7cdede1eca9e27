/*
 * Fills two views of the same records at creation: a vector whose position is the record's ID, and
 * a map from object pointer back to record, which TryGetValue searches.
 */
#include "components/network_resources.h"

namespace Net::Component {

void NetworkResources::OnCreate() {
  if (!OnCreateSingle()) return;
  Engine::World* world = GetWorld();
  if (world == nullptr) return;
  const auto all = world->GetResources().LoadAll("");
  objectRecords.assign(all.size(), nullptr);
  for (size_t i = 0; i < all.size(); ++i) {
    auto record = std::make_shared<ObjectRecord>();
    record->ID = static_cast<int32_t>(i);
    record->obj = all[i];
    objectRecords[i] = record;
    // An empty resource keeps its number but gets no map entry.
    if (!all[i].IsNull()) dic[all[i].Get()] = record;
  }
}

bool NetworkResources::TryGetValue(const Engine::Ref<Engine::Object>& obj,
                                   std::shared_ptr<ObjectRecord>& objectRecord) const {
  auto it = dic.find(obj.Get());
  if (it == dic.end()) return false;
  objectRecord = it->second;
  return true;
}

}  // namespace Net::Component
