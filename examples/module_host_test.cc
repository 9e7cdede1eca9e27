// A host linked by brennick_module_host loads the probe module: what the
// probe reads of the process-wide state is the host's one copy.

#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "examples/testdata/module_probe.h"
#include "net/testdata/test_client.h"
#include "platform/hotupdate/hot_update_runtime.h"
#include "platform/reflection/registry.h"
#include "platform/settings/process_settings.h"
#include "platform/threading/executor.h"
#include "platform/time/clock.h"
#include "runtime/logging/n_debug.h"
#include "runtime/threading/thread_manager.h"
#include "serialize/net_convert_fast2.h"
#include "server/server_types.h"

namespace {

// The probe's record is copied here, so the checks don't depend on how long the reported pointer
// stays valid.
ProbeSeen g_seen;
int g_reports = 0;

struct HostThing {};

}  // namespace

// C linkage gives this function an unmangled name and default visibility keeps it exported, so the
// loaded module can bind to it in the host. The report has to arrive before LoadModule returns,
// because the test reads it right after.
extern "C" __attribute__((visibility("default"))) void ProbeReport(const ProbeSeen* seen) {
  g_seen = *seen;
  ++g_reports;
}

namespace Net {
namespace {

TEST(ModuleHost, TheProbeSeesTheHostsSingleCopies) {
  Server::ServerTypesModule();
  Serialize::NetConvertFast2::Init();
  const Module& host = Registry::LoadModule("Probe.Host", [](ModuleBuilder& m) {
    m.Type<HostThing>("Probe.HostThing").DefaultCtor();
  });
  (void)host;
  ManualTickClock clock{5000};
  ManualExecutor executor;
  auto client = Testing::TestClient::Create(clock, executor);
  client->Connect("127.0.0.1", 9543, [](bool) {});
  ASSERT_EQ(Client::ClientBase::Instance(), client);
  ThreadManager::Interval(7);
  ScopedSetting grace(ProcessSettings::StopGraceMilliseconds, 1234);
  // LogMax reads the limit when called without an argument and sets it when given one. The old
  // value is kept for the end of the test, since no scoped guard covers this setting as one does
  // for the grace time.
  const int32_t logMax = NDebug::LogMax();
  NDebug::LogMax(4321);

  std::ifstream in(BRENNICK_MODULE_PROBE, std::ios::binary);
  ASSERT_TRUE(in) << BRENNICK_MODULE_PROBE;
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  HotUpdate::HotUpdateRuntime::LoadModule(bytes, "Probe.dll");

  // If no report came, g_seen would still be all zeros and the comparisons below would mean
  // nothing, so the test stops here.
  ASSERT_EQ(g_reports, 1);
  EXPECT_EQ(g_seen.hostType, Registry::FindType("Probe.HostThing"));
  // Two failed lookups would also compare equal, so the pointer must be non-null as well.
  EXPECT_NE(g_seen.hostType, nullptr);
  EXPECT_EQ(g_seen.clientInstance, client.get());
  EXPECT_EQ(g_seen.typesTable, &Serialize::NetConvertFast2::Types());
  EXPECT_EQ(g_seen.typesCount, Serialize::NetConvertFast2::Types().Count());
  EXPECT_GT(g_seen.typesCount, 0);
  EXPECT_EQ(g_seen.timer, ThreadManager::Event().get());
  EXPECT_NE(g_seen.timer, nullptr);
  EXPECT_EQ(g_seen.timerInterval, 7u);
  EXPECT_EQ(g_seen.setting, &ProcessSettings::StopGraceMilliseconds);
  EXPECT_EQ(g_seen.settingValue, 1234);
  EXPECT_EQ(g_seen.logMax, 4321);

  NDebug::LogMax(logMax);
  ThreadManager::Interval(1);
  client->Close(false, 0);
}

}  // namespace
}  // namespace Net
