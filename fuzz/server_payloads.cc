// The payload readers of commands 25, 28, 30 and 31 on a logged-in player,
// each payload placed inside a larger frame: byte 0 picks the command,
// byte 1 where the payload ends; the bytes after it form a following raw
// entry, which would complete a payload read past its end.
//
// Checks: nothing crashes or throws out of the path; every pooled segment
// goes back to the pool (the pool's leak report aborts); each input's
// player and files are removed.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/server_fuzz_support.h"
#include "serialize/net_cmd.h"

namespace {

using Net::Share::NetCmd;
using Net::Testing::FuzzServer;
using Net::Testing::SentRecord;

FuzzServer& S() {
  static FuzzServer* s = [] {
    Net::Testing::QuietAndStrict();
    return Net::Testing::StartFuzzServer(Net::Testing::MemoryFlavour::Datagram, "fuzz_server_payloads", 9400).release();
  }();
  return *s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 60000) return 0;
  static constexpr uint8_t kCommands[] = {NetCmd::PingCallback, NetCmd::P2P, NetCmd::SendFile, NetCmd::Download};
  const uint8_t cmd = kCommands[data[0] % 4];
  const size_t rest = size - 2;
  const size_t split = rest == 0 ? 0 : data[1] % (rest + 1);
  SentRecord payload{cmd, std::vector<uint8_t>(data + 2, data + 2 + split), false};
  SentRecord after{12, std::vector<uint8_t>(data + 2 + split, data + size), false};
  FuzzServer& s = S();
  auto p = s.AcceptHander(nullptr, Net::EndPoint::Loopback(4001));
  s.UnLoginRequest(p, Net::Share::RPCModel(100, Net::Array<uint8_t>(0)));
  s.FeedDatagram(4001, Net::Testing::MakeFrame({payload, after}));
  s.PumpAll();
  s.PumpAll();
  Net::Testing::Forget(s, p);
  return 0;
}
