#include "server/thread_group.h"

#include <sstream>

#include "platform/text/format.h"

namespace Net::Server {

std::string ThreadGroup<void>::ThreadIdText() const {
  if (Thread == nullptr || !Thread->Joinable()) return "0";
  std::ostringstream out;
  out << Thread->GetId();
  return out.str();
}

std::string ThreadGroup<void>::ToString() const { return Net::Format("线程组ID:{0} 线程ID:{1}", Id, ThreadIdText()); }

std::string FormatThreadGroup(int32_t id, const std::string& threadId, int32_t players) {
  return Net::Format("线程组ID:{0} 线程ID:{1} 玩家数量:{2}", id, threadId, players);
}

}  // namespace Net::Server
