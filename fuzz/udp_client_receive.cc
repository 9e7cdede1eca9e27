// Arbitrary kernel segments reaching a connected client's datagram receive
// path as command-15 entries: the frame walk feeds them to a real
// RlpKernel, and each message the kernel completes is resolved as a frame.
//
// Input: chunks of one length byte n and n bytes, each one raw command-15
// entry; the chunks of one input make one datagram. Checks: nothing
// crashes or escapes the tick; every pooled segment goes back to the pool
// (the pool's leak report aborts).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "net/net_types.h"
#include "net/rlp/rlp_kernel.h"
#include "net/testdata/test_client.h"
#include "runtime/buffers/buffer_pool.h"
#include "runtime/logging/n_debug.h"
#include "runtime/util/log_seam.h"
#include "serialize/net_cmd.h"

namespace {

using Net::Testing::TestClient;

void Quiet(std::string_view) {}
void Abort(std::string_view) { std::abort(); }

struct Harness {
  Net::ManualTickClock clock{1000};
  Net::ManualExecutor executor;
  std::shared_ptr<TestClient> client;
  std::shared_ptr<Net::Share::RlpKernel> kernel;

  Harness() {
    Net::Util::SetErrorLog(&Quiet);
    Net::NDebug::LogMax(0);
    Net::NDebug::LogWarningMax(0);
    Net::NDebug::LogErrorMax(0);
    Net::System::BufferPool::Log(true);
    Net::System::BufferPool::SetErrorLog(&Abort);
    Net::NetTypesModule();
    client = TestClient::Create(clock, executor);
    client->OnSwitchPortHandle().Add([](const std::string&, uint16_t) {});
    client->OnReceiveDataHandle().Add([](const Net::Share::RPCModel&) {});
    client->OnDeserializeOPT(TestClient::DeserializeOptHook(
        [](const Net::Array<uint8_t>&, int32_t, int32_t) { return Net::Share::OperationList(); }));
    if (!client->ConnectAndIdentify()) std::abort();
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
    const size_t n = std::min<size_t>(data[at++], size - at);
    entries.push_back({false, Net::Share::NetCmd::ReliableTransport, std::vector<uint8_t>(data + at, data + at + n)});
    at += n;
  }
  h.client->Receive(entries);
  h.client->Link()->TakeWritten();
  h.client->OnSerializeRPC(TestClient::SerializeRpcHook(&Net::Testing::TestRpcCodec::Serialize));
  h.client->OnDeserializeRPC(TestClient::DeserializeRpcHook(&Net::Testing::TestRpcCodec::Deserialize));
  h.clock.Advance(100);
  // Now and then the kernel starts afresh, as at a reconnection.
  if (data[0] == 0xFF) h.kernel->Dispose();
  return 0;
}
