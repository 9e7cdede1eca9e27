#pragma once
// The client's fixed log texts. Each is written exactly so: readers and
// tests compare them (note the full-width "！" of HeartLost).

namespace Net::Client::ClientMessages {

inline constexpr const char* Connecting = "连接服务器中,请稍等...";
inline constexpr const char* ConnectFailedReason = "连接失败原因:";
inline constexpr const char* UidFailed = "uid赋值失败!";
inline constexpr const char* ClosedByClient = "客户端调用Close!";
inline constexpr const char* ServerConnectionLost = "服务器连接中断!";
inline constexpr const char* Connected = "成功连接服务器...";
inline constexpr const char* ServerNotStarted = "服务器尚未开启或连接IP端口错误!";
inline constexpr const char* ConnectionLost = "连接中断!";
inline constexpr const char* HeartLost = "连接中断！";
inline constexpr const char* Disposed = "客户端已被释放!";
inline constexpr const char* SendReceiveError = "发送或接收异常:";
inline constexpr const char* TryReconnect = "尝试重连:{0}...";
inline constexpr const char* Reconnected = "重连成功...";
inline constexpr const char* NoTriesLeft = "连接失败!请检查网络是否异常(无重连次数)";
inline constexpr const char* ReconnectFailed = "连接失败!请检查网络是否异常";
inline constexpr const char* Closed = "客户端关闭成功!";

// The send path's refusals.
inline constexpr const char* QueueFull = "数据缓存列表超出限制!";
inline constexpr const char* TooBig = "数据太大，请分段发送!";
// AddAdapter's refusal.
inline constexpr const char* UnknownAdapter =
    "无法识别的适配器!， 注意: IRPCAdapter<Player>是服务器的RPC适配器，IRPCAdapter是客户端适配器！";

}  // namespace Net::Client::ClientMessages
