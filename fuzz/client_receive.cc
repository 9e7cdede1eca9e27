// Arbitrary datagrams into the receive path of a connected client over the
// fake transport: the frame check, the entry walk with the default
// type-name codec for 'D' entries, and the whole command
// switch (the identify reply included; the file commands have no handler
// in this build). The switch-port handler is installed, so command 17 only
// raises its event and never reaches the close-and-reconnect path.
//
// Checks: nothing crashes or escapes the tick; every pooled segment goes
// back to the pool (the pool's leak report aborts).
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz/client_fuzz_support.h"

namespace {

struct Harness : Net::Testing::ClientFuzzHarness {
  Harness() { client->Rlp(nullptr); }  // command 15 is dropped with its warning; nothing piles up
};

Harness& H() {
  static Harness* h = new Harness();
  return *h;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Harness& h = H();
  if (size > 70000) return 0;
  h.client->Link()->Feed(std::span<const uint8_t>(data, size));
  h.client->NetworkTick();
  h.client->Link()->TakeWritten();
  // An identify reply may have installed an adapter: the next input starts
  // from the default codec again.
  h.ResetCodec();
  h.clock.Advance(1);
  return 0;
}
