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
#include <cstdlib>
#include <memory>
#include <string_view>

#include "net/net_types.h"
#include "net/testdata/test_client.h"
#include "platform/threading/executor.h"
#include "platform/time/clock.h"
#include "runtime/buffers/buffer_pool.h"
#include "runtime/logging/n_debug.h"
#include "runtime/util/log_seam.h"

namespace {

using Net::Testing::TestClient;

void Quiet(std::string_view) {}
void Abort(std::string_view) { std::abort(); }

struct Harness {
  Net::ManualTickClock clock{1000};
  Net::ManualExecutor executor;
  std::shared_ptr<TestClient> client;

  Harness() {
    Net::Util::SetErrorLog(&Quiet);
    Net::NDebug::LogMax(0);
    Net::NDebug::LogWarningMax(0);
    Net::NDebug::LogErrorMax(0);
    Net::System::BufferPool::Log(true);
    Net::System::BufferPool::SetErrorLog(&Abort);
    Net::NetTypesModule();
    client = TestClient::Create(clock, executor);
    // The default type-name codec decodes 'D' entries, as in a real client.
    client->OnSerializeRPC(nullptr);
    client->OnDeserializeRPC(nullptr);
    client->OnSwitchPortHandle().Add([](const std::string&, uint16_t) {});
    client->OnReceiveDataHandle().Add([](const Net::Share::RPCModel&) {});
    client->OnDeserializeOPT(TestClient::DeserializeOptHook(
        [](const Net::Array<uint8_t>&, int32_t, int32_t) { return Net::Share::OperationList(); }));
    if (!client->ConnectAndIdentify()) std::abort();
    client->Rlp(nullptr);  // command 15 is dropped with its warning; nothing piles up
  }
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
  h.client->OnSerializeRPC(TestClient::SerializeRpcHook(h.client.get(), &TestClient::OnSerializeRpcInternal));
  h.client->OnDeserializeRPC(TestClient::DeserializeRpcHook(h.client.get(), &TestClient::OnDeserializeRpcInternal));
  h.clock.Advance(1);
  return 0;
}
