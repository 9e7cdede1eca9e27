/*
 * Passes table-wide work on to SyncVarHelper and touches the single variable directly for its id
 * and default value.
 */
#include "components/sync_var_bridge.h"

#include "net/rpc/sync_var.h"

namespace Net::Component::SyncVarBridge {

void SetId(Share::SyncVarInfo& info, uint16_t id) { info.id = id; }

Net::Array<uint8_t> Check(bool isLocal, NetworkObject::SyncVarInfos& infos) {
  return Share::SyncVarHelper::CheckSyncVar(isLocal, infos);
}

void Apply(NetworkObject::SyncVarInfos& infos, const Net::Array<uint8_t>& buffer) {
  // Check gives null when nothing changed, so such a buffer ends here and never reaches the
  // handler.
  if (buffer.IsNull()) return;
  Share::SyncVarHelper::SyncVarHandler(infos, buffer);
}

void Remove(NetworkObject::SyncVarInfos& infos, const Net::Object& target) {
  Share::SyncVarHelper::RemoveSyncVar(infos, target);
}

void SetDefaultValue(Share::SyncVarInfo& info) { info.SetDefaultValue(); }

}  // namespace Net::Component::SyncVarBridge
