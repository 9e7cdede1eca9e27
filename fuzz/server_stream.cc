// Arbitrary bytes into the TCP reassembly of a logged-in player, in
// arbitrary chunkings: the first byte seeds the chunk lengths (1 to 64
// bytes, or the whole rest when it is 0). The frames then run through the
// frame check, the entry walk and the command table.
//
// Checks: nothing crashes or throws out of the path; every pooled segment
// goes back to the pool (the pool's leak report aborts).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/server_fuzz_support.h"

namespace {

using Net::Testing::FuzzServer;

FuzzServer& S() {
  static FuzzServer* s = [] {
    Net::Testing::QuietAndStrict();
    return Net::Testing::StartFuzzServer(Net::Testing::MemoryFlavour::Stream, "fuzz_server_stream", 9100).release();
  }();
  return *s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 70000) return 0;
  FuzzServer& s = S();
  s.PackageSize = 65536;
  // No fake socket: a player needs none here, and none piles up in the factory.
  auto p = s.AcceptHander(nullptr, Net::EndPoint::Loopback(4001));
  s.UnLoginRequest(p, Net::Share::RPCModel(100, Net::Array<uint8_t>(0)));
  uint32_t seed = data[0];
  size_t at = 1;
  while (at < size) {
    size_t n = size - at;
    if (seed != 0) {
      seed = seed * 1103515245u + 12345u;
      n = std::min<size_t>(n, 1 + (seed >> 16) % 64);
    }
    s.FeedStream(p, std::vector<uint8_t>(data + at, data + at + n));
    at += n;
  }
  s.PumpAll();
  Net::Testing::Forget(s, p);
  return 0;
}
