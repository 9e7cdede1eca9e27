// Arbitrary byte streams cut at input-chosen points into a TCP client's
// reassembly: each piece sits in a pooled buffer whose bytes past the piece
// hold a valid frame that must never be resolved.
//
// Input: one byte k (cuts, k mod 8), k cut bytes (each the length of one
// piece), then the stream. Checks: nothing crashes or escapes; the decoy
// frame is never dispatched; the pending state never holds more than one
// frame; every pooled segment goes back (the pool's leak report aborts).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz/client_fuzz_support.h"
#include "net/client/tcp_client.h"
#include "net/net_types.h"
#include "net/testdata/test_client.h"
#include "runtime/buffers/buffer_pool.h"
#include "runtime/buffers/segment_guard.h"
#include "runtime/logging/n_debug.h"
#include "runtime/util/log_seam.h"
#include "serialize/net_cmd.h"

namespace {

constexpr uint8_t kDecoy = 0xEE;

struct Harness {
  Net::ManualTickClock clock{1000};
  Net::ManualExecutor executor;
  std::shared_ptr<Net::Client::TcpClient> client;
  Net::Array<uint8_t> decoy;
  Harness() {
    Net::Testing::QuietLogsStrictPool();
    Net::NetTypesModule();
    client = std::make_shared<Net::Client::TcpClient>(
        false, Net::Client::ClientServices{&clock, &executor, Net::SocketFactory::Posix()});
    client->IsMultiThread(false);
    client->PackageSize(4096);
    using C = Net::Client::ClientBase;
    client->OnDeserializeRPC(C::DeserializeRpcHook(client.get(), &C::OnDeserializeRpcInternal));
    client->OnDeserializeOPT(
        C::DeserializeOptHook([](const Net::Array<uint8_t>&, int32_t, int32_t) { return Net::Share::OperationList(); }));
    client->OnSwitchPortHandle().Add([](const std::string&, uint16_t) {});
    client->OnReceiveDataHandle().Add([](const Net::Share::RPCModel& m) {
      if (m.cmd == Net::Share::NetCmd::OtherCmd && m.count == 3 && m.buffer[m.index] == kDecoy &&
          m.buffer[m.index + 1] == kDecoy && m.buffer[m.index + 2] == kDecoy)
        std::abort();  // the bytes past a piece were read
    });
    decoy = Net::Testing::BuildFrame({{false, Net::Share::NetCmd::OtherCmd, {kDecoy, kDecoy, kDecoy}}});
  }
};

Harness& H() {
  static Harness* h = new Harness();
  return *h;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Harness& h = H();
  if (size == 0 || size > 20000) return 0;
  const size_t cuts = data[0] % 8;
  if (size < 1 + cuts) return 0;
  std::vector<size_t> pieces(data + 1, data + 1 + cuts);
  const uint8_t* stream = data + 1 + cuts;
  size_t left = size - 1 - cuts, at = 0;
  for (size_t i = 0; i <= cuts && left > 0; ++i) {
    const size_t n = i < cuts ? std::min(pieces[i], left) : left;
    Net::System::SegmentGuard s = Net::System::SegmentGuard::Take(static_cast<int32_t>(n + h.decoy.Length()));
    std::memcpy(s->Buffer().data(), stream + at, n);
    std::memcpy(s->Buffer().data() + n, h.decoy.data(), static_cast<size_t>(h.decoy.Length()));
    s->Offset(0);
    s->Count(static_cast<int32_t>(n));
    s->Position(0);
    h.client->ResolveBuffer(*s, false);
    if (h.client->stackIndex() > 5 + h.client->PackageSize()) std::abort();  // more than one frame held
    at += n;
    left -= n;
  }
  h.client->NetworkUpdate();
  h.client->Close(false, 0);
  return 0;
}
