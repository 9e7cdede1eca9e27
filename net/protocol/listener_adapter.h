#pragma once
// ListenerAdapter: a network-event adapter that logs each connection event
// through NDebug, at the level and with the text of its table:
//   OnConnected          log    "成功连接服务器"
//   OnConnectFailed      error  "连接服务器失败"
//   OnConnectLost        error  "连接中断了"
//   OnDisconnect         log    "主动断开连接!"
//   OnTryToConnect       log    "尝试重新连接服务器!"
//   OnReconnect          log    "重连服务器成功!"
//   OnCloseConnect       log    "客户端关闭了连接"
//   OnWhenQueuing        log    "排队:" and the position in decimal
//   OnQueueCancellation  log    "排队结束"
//   OnServerFull         log    "服务器爆炸了!"
// Stateless; safe from any thread.

#include <cstdint>

#include "net/protocol/adapter_interfaces.h"

namespace Net::Adapter {

class ListenerAdapter : public INetworkEvtAdapter {
 public:
  void OnConnected() override;
  void OnConnectFailed() override;
  void OnConnectLost() override;
  void OnDisconnect() override;
  void OnTryToConnect() override;
  void OnReconnect() override;
  void OnCloseConnect() override;
  void OnWhenQueuing(int32_t totalCount, int32_t count) override;
  void OnQueueCancellation() override;
  void OnServerFull() override;
};

}  // namespace Net::Adapter
