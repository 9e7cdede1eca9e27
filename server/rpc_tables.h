#pragma once
// RpcTables: the RPC tables of one server-side handler (the server, or one
// player) and their lock, apart from any other lock of its owner.

#include <cstdint>
#include <mutex>

#include "net/rpc/rpc_handler.h"

namespace Net::Server {

class RpcTables : public Net::Share::IRpcHandler {
 public:
  Net::Share::RpcNameTable& RpcDic() override { return rpcDic_; }
  Net::Share::RpcHashTable& RpcHashDic() override { return rpcHashDic_; }
  Net::Share::MemberInfoTable& MemberInfos() override { return memberInfos_; }
  Net::Share::RpcTargetTable& RpcTargetHash() override { return rpcTargetHash_; }
  Net::Share::SyncVarTable& SyncVarDic() override { return syncVarDic_; }
  Net::Share::RpcDataQueue& RpcWorkQueue() override { return rpcWorkQueue_; }
  std::recursive_mutex& RpcSyncRoot() noexcept override { return rpcSyncRoot_; }

 private:
  std::recursive_mutex rpcSyncRoot_;
  Net::Share::RpcNameTable rpcDic_;
  Net::Share::RpcHashTable rpcHashDic_;
  Net::Share::MemberInfoTable memberInfos_;
  Net::Share::RpcTargetTable rpcTargetHash_;
  Net::Share::SyncVarTable syncVarDic_;
  Net::Share::RpcDataQueue rpcWorkQueue_;
};

}  // namespace Net::Server
