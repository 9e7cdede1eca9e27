/*
 * Fires each event of ListenerAdapter once and compares the collected log lines, with level, text
 * and order, against the full expected list.
 */
#include "net/protocol/listener_adapter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/testdata/log_lines.h"

namespace Net::Adapter {
namespace {

TEST(ListenerAdapterTest, EachEventLogsItsLevelAndText) {
  Testing::LogLines lines;
  ListenerAdapter a;
  // Calling through the base reference checks that the overrides are reached by virtual dispatch.
  INetworkHandle& h = a;
  h.OnConnected();
  h.OnConnectFailed();
  h.OnConnectLost();
  h.OnDisconnect();
  h.OnTryToConnect();
  h.OnReconnect();
  h.OnCloseConnect();
  // Two different numbers, so that logging the wrong argument would show.
  h.OnWhenQueuing(120, 37);
  h.OnQueueCancellation();
  h.OnServerFull();
  EXPECT_EQ(lines.Lines(), (std::vector<std::string>{
                               "Log:成功连接服务器",
                               "Error:连接服务器失败",
                               "Error:连接中断了",
                               "Log:主动断开连接!",
                               "Log:尝试重新连接服务器!",
                               "Log:重连服务器成功!",
                               "Log:客户端关闭了连接",
                               "Log:排队:37",
                               "Log:排队结束",
                               "Log:服务器爆炸了!",
                           }));
}

}  // namespace
}  // namespace Net::Adapter
