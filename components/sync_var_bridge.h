#pragma once
// The scene objects' side of the synchronized-variable helpers: the five
// calls NetworkObject and the scene manager make on a table of variables.

#include <cstdint>
#include <memory>

#include "components/network_object.h"
#include "platform/core/array.h"
#include "platform/reflection/type.h"

namespace Net::Component::SyncVarBridge {

// Stores the variable's id.
void SetId(Share::SyncVarInfo& info, uint16_t id);
// The change buffer of the table's variables; null when nothing changed.
Net::Array<uint8_t> Check(bool isLocal, NetworkObject::SyncVarInfos& infos);
// Applies a received change buffer.
void Apply(NetworkObject::SyncVarInfos& infos, const Net::Array<uint8_t>& buffer);
// Marks the target's variables disposed.
void Remove(NetworkObject::SyncVarInfos& infos, const Net::Object& target);
// Makes the owner's next check resend the variable.
void SetDefaultValue(Share::SyncVarInfo& info);

}  // namespace Net::Component::SyncVarBridge
