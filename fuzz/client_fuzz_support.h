#pragma once
// Shared set-up of the client fuzz targets: the framework log quiet, a
// buffer pool whose leak report aborts, and a TestClient connected and
// identified over the fake transport, decoding 'D' entries with the default
// type-name codec as a real client does, with the switch-port, raw-data and
// operation handlers installed so no entry reaches a close or a codec the
// build lacks.
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "net/net_types.h"
#include "net/testdata/test_client.h"
#include "platform/threading/executor.h"
#include "platform/time/clock.h"
#include "runtime/buffers/buffer_pool.h"
#include "runtime/logging/n_debug.h"
#include "runtime/util/log_seam.h"

namespace Net::Testing {

// The framework's logs quiet, and a buffer pool whose leak report aborts.
inline void QuietLogsStrictPool() {
  struct Sinks {
    static void Quiet(std::string_view) {}
    static void Abort(std::string_view) { std::abort(); }
  };
  Net::Util::SetErrorLog(&Sinks::Quiet);
  Net::NDebug::LogMax(0);
  Net::NDebug::LogWarningMax(0);
  Net::NDebug::LogErrorMax(0);
  Net::System::BufferPool::Log(true);
  Net::System::BufferPool::SetErrorLog(&Sinks::Abort);
}

struct ClientFuzzHarness {

  Net::ManualTickClock clock{1000};
  Net::ManualExecutor executor;
  std::shared_ptr<TestClient> client;

  ClientFuzzHarness() {
    QuietLogsStrictPool();
    Net::NetTypesModule();
    client = TestClient::Create(clock, executor);
    client->OnSerializeRPC(nullptr);
    client->OnDeserializeRPC(nullptr);
    client->OnSwitchPortHandle().Add([](const std::string&, uint16_t) {});
    client->OnReceiveDataHandle().Add([](const Net::Share::RPCModel&) {});
    client->OnDeserializeOPT(TestClient::DeserializeOptHook(
        [](const Net::Array<uint8_t>&, int32_t, int32_t) { return Net::Share::OperationList(); }));
    if (!client->ConnectAndIdentify()) std::abort();
  }
  // The default codec again (an identify reply may have installed an adapter).
  void ResetCodec() {
    client->OnSerializeRPC(TestClient::SerializeRpcHook(client.get(), &TestClient::OnSerializeRpcInternal));
    client->OnDeserializeRPC(TestClient::DeserializeRpcHook(client.get(), &TestClient::OnDeserializeRpcInternal));
  }
};

}  // namespace Net::Testing
