/*
 * Turns each connection event into one NDebug line, as an error when connecting failed or the
 * connection was lost and as a plain log otherwise.
 */
#include "net/protocol/listener_adapter.h"

#include <string>

#include "platform/text/to_text.h"
#include "runtime/logging/n_debug.h"

namespace Net::Adapter {

void ListenerAdapter::OnConnected() { NDebug::Log("成功连接服务器"); }
void ListenerAdapter::OnConnectFailed() { NDebug::LogError("连接服务器失败"); }
void ListenerAdapter::OnConnectLost() { NDebug::LogError("连接中断了"); }
void ListenerAdapter::OnDisconnect() { NDebug::Log("主动断开连接!"); }
void ListenerAdapter::OnTryToConnect() { NDebug::Log("尝试重新连接服务器!"); }
void ListenerAdapter::OnReconnect() { NDebug::Log("重连服务器成功!"); }
void ListenerAdapter::OnCloseConnect() { NDebug::Log("客户端关闭了连接"); }
// The first argument is ignored, so a call with (120, 37) logs only the 37.
void ListenerAdapter::OnWhenQueuing(int32_t, int32_t count) { NDebug::Log("排队:" + ToText(count)); }
void ListenerAdapter::OnQueueCancellation() { NDebug::Log("排队结束"); }
void ListenerAdapter::OnServerFull() { NDebug::Log("服务器爆炸了!"); }

}  // namespace Net::Adapter
