// Arbitrary datagrams into the server over the in-memory transport: the
// queued intake, the frame check, the entry walk and the command handler,
// file chunks and acknowledgements included. The first byte picks the
// player: a logged-in one, one not logged in (the login gate), one waiting
// in the queue (a second server whose OnlineLimit is held full), or an
// unknown end point (the first-datagram checks). The commands with payload
// readers (25, 28, 30, 31) read entry windows that end inside the frame,
// with the next entry's bytes behind them.
//
// Checks: nothing crashes or throws out of the path; every pooled segment
// goes back to the pool (the pool's leak report aborts); nothing piles up:
// each input's player is removed, taken out of the waiting queue and its
// files deleted.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/server_fuzz_support.h"

namespace {

using Net::Testing::FuzzServer;
using Net::Testing::MemoryFlavour;

struct Servers {
  std::unique_ptr<FuzzServer> open, full;
  Net::Server::PlayerPtr holder;
  Servers() {
    Net::Testing::QuietAndStrict();
    open = Net::Testing::StartFuzzServer(MemoryFlavour::Datagram, "fuzz_server_datagram", 9200);
    full = Net::Testing::StartFuzzServer(MemoryFlavour::Datagram, "fuzz_server_datagram_full", 9201);
    full->OnlineLimit = 1;
    holder = full->AcceptHander(nullptr, Net::EndPoint::Loopback(3999));  // holds the one place
  }
};

Servers& S() {
  static Servers* s = new Servers();
  return *s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 70000) return 0;
  Servers& s = S();
  const uint8_t kind = data[0] % 4;
  FuzzServer& server = kind == 2 ? *s.full : *s.open;
  const std::vector<uint8_t> datagram(data + 1, data + size);
  Net::Server::PlayerPtr p;
  if (kind != 3) {
    p = server.AcceptHander(nullptr, Net::EndPoint::Loopback(4001));
    if (kind == 0) server.UnLoginRequest(p, Net::Share::RPCModel(100, Net::Array<uint8_t>(0)));
  }
  server.FeedDatagram(4001, datagram);
  server.PumpAll();
  server.PumpAll();
  if (!p) {
    Net::Server::PlayerPtr made;
    if (server.AllClients.TryGetValue(Net::EndPoint::Loopback(4001), made)) p = made;
  }
  if (p) Net::Testing::Forget(server, p);
  server.TakeRaw();
  return 0;
}
