// Arbitrary kernel segments reaching a connected client's datagram receive
// path as command-15 entries: the frame walk feeds them to a real
// RlpKernel, and each message the kernel completes is resolved as a frame.
//
// Input: chunks of one length byte n and n bytes, each one raw command-15
// entry; the chunks of one input make one datagram. Checks: nothing
// crashes or escapes the tick; every pooled segment goes back to the pool
// (the pool's leak report aborts).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "fuzz/client_fuzz_support.h"
#include "net/rlp/rlp_kernel.h"
#include "serialize/net_cmd.h"

namespace {

struct Harness : Net::Testing::ClientFuzzHarness {
  std::shared_ptr<Net::Share::RlpKernel> kernel;
  Harness() {
    kernel = std::make_shared<Net::Share::RlpKernel>(clock);
    kernel->MTU(64);
    kernel->OnSender([](Net::Array<uint8_t>) {});
    client->Rlp(kernel);
  }
};

Harness& H() {
  static Harness* h = new Harness();
  return *h;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Harness& h = H();
  if (size > 60000) return 0;
  std::vector<Net::Testing::WireEntry> entries;
  size_t at = 0;
  while (at < size && entries.size() < 1000) {
    const size_t length = data[at++];
    const size_t n = std::min(length, size - at);
    entries.push_back({false, Net::Share::NetCmd::ReliableTransport, std::vector<uint8_t>(data + at, data + at + n)});
    at += n;
  }
  h.client->Receive(entries);
  h.client->Link()->TakeWritten();
  h.ResetCodec();
  h.clock.Advance(100);
  // Now and then the kernel starts afresh, as at a reconnection.
  if (data[0] == 0xFF) h.kernel->Dispose();
  return 0;
}
