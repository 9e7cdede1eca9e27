#pragma once
// RpcTables: the RPC tables of one server-side handler (the server, or one
// player) and their lock, apart from any other lock of its owner.

#include <cstdint>
#include <memory>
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
  // Made on first use: a player's own calls run inline and never queue, and
  // an idle player should not carry a queue.
  Net::Share::RpcDataQueue& RpcWorkQueue() override {
    std::call_once(workQueueOnce_, [this] { rpcWorkQueue_ = std::make_unique<Net::Share::RpcDataQueue>(); });
    return *rpcWorkQueue_;
  }
  std::recursive_mutex& RpcSyncRoot() noexcept override { return rpcSyncRoot_; }

 private:
  std::recursive_mutex rpcSyncRoot_;
  Net::Share::RpcNameTable rpcDic_;
  Net::Share::RpcHashTable rpcHashDic_;
  Net::Share::MemberInfoTable memberInfos_;
  Net::Share::RpcTargetTable rpcTargetHash_;
  Net::Share::SyncVarTable syncVarDic_;
  std::once_flag workQueueOnce_;
  std::unique_ptr<Net::Share::RpcDataQueue> rpcWorkQueue_;
};

}  // namespace Net::Server
