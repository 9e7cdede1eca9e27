// The module-host test's probe: a module that links no library and reads
// the process-wide state through the host's exported definitions, the
// inline variables and static inline members of the headers included.

#include "examples/testdata/module_probe.h"

#include "net/client/client_base.h"
#include "platform/hotupdate/module_abi.h"
#include "platform/reflection/registry.h"
#include "platform/settings/process_settings.h"
#include "runtime/logging/n_debug.h"
#include "runtime/threading/thread_manager.h"
#include "serialize/net_convert_fast2.h"

BRENNICK_MODULE_ENTRY(moduleName) {
  (void)moduleName;
  ProbeSeen seen;
  seen.hostType = Net::Registry::FindType("Probe.HostThing");
  seen.clientInstance = Net::Client::ClientBase::Instance().get();
  seen.typesTable = &Net::Serialize::NetConvertFast2::Types();
  seen.typesCount = static_cast<int32_t>(Net::Serialize::NetConvertFast2::Types().Count());
  seen.timer = Net::ThreadManager::Event().get();
  seen.timerInterval = Net::ThreadManager::Interval();
  seen.setting = &Net::ProcessSettings::StopGraceMilliseconds;
  seen.settingValue = Net::ProcessSettings::StopGraceMilliseconds.Get();
  seen.logMax = Net::NDebug::LogMax();
  ProbeReport(&seen);
}
