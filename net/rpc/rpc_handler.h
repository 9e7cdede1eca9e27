#pragma once
// IRpcHandler: the RPC tables of one handler (a client, a server or a
// server player) and the lock that guards their changes. RpcHelper works
// on these tables.
//
// Threads: registration, removal, body creation and the dispatch's lookup
// and wait-queue pass run under RpcSyncRoot(), a recursive mutex; the
// dispatch runs the entries after releasing it. The two queues take
// producers on any thread.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "collections/my_dictionary.h"
#include "collections/queue_safe.h"
#include "net/client/client_interfaces.h"
#include "net/rpc/rpc_method.h"

namespace Net::Share {

using RpcNameTable = System::MyDictionary<std::string, std::shared_ptr<RPCMethodBody>>;
using RpcHashTable = System::MyDictionary<uint16_t, std::shared_ptr<RPCMethodBody>>;
using MemberInfoTable = System::MyDictionary<const Type*, std::shared_ptr<const std::vector<MemberData>>>;
using RpcTargetTable = System::MyDictionary<Net::Object, MemberDataList>;
using SyncVarTable = System::MyDictionary<uint16_t, std::shared_ptr<SyncVarInfo>>;
using RpcDataQueue = System::QueueSafe<std::shared_ptr<Client::IRPCData>>;

class IRpcHandler {
 public:
  virtual ~IRpcHandler() = default;
  virtual RpcNameTable& RpcDic() = 0;
  virtual RpcHashTable& RpcHashDic() = 0;
  virtual MemberInfoTable& MemberInfos() = 0;
  virtual RpcTargetTable& RpcTargetHash() = 0;
  virtual SyncVarTable& SyncVarDic() = 0;
  virtual RpcDataQueue& RpcWorkQueue() = 0;
  virtual void RemoveRpc(const Net::Object& target) = 0;
  // The lock of the tables (not the server's user-id SyncRoot).
  virtual std::recursive_mutex& RpcSyncRoot() = 0;
  // The 32-bit millisecond tick that call deadlines use.
  virtual uint32_t RpcTick() const = 0;
};

}  // namespace Net::Share
