#include "server/testdata/memory_server.h"

namespace Net::Testing {

std::vector<SentRecord> DrainRecords(Net::Server::NetPlayer& player) {
  std::vector<SentRecord> out;
  Net::Share::RPCModel m;
  while (player.RpcModels.TryDequeue(m)) {
    auto b = m.Buffer();
    out.push_back({m.cmd, std::vector<uint8_t>(b.begin(), b.end())});
  }
  return out;
}

}  // namespace Net::Testing
