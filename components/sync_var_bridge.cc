#include "components/sync_var_bridge.h"

// The synchronized-variable core is not in this tree yet: until it lands,
// ids are kept by the components alone, nothing is ever reported changed
// and received buffers are ignored.

namespace Net::Component::SyncVarBridge {

void SetId(Share::SyncVarInfo&, uint16_t) {}
Net::Array<uint8_t> Check(bool, NetworkObject::SyncVarInfos&) { return {}; }
void Apply(NetworkObject::SyncVarInfos&, const Net::Array<uint8_t>&) {}
void Remove(NetworkObject::SyncVarInfos&, const Net::Object&) {}
void SetDefaultValue(Share::SyncVarInfo&) {}

}  // namespace Net::Component::SyncVarBridge
