#pragma once
// What the module-host test's probe module sees of the process-wide state,
// as addresses and values read from inside the module. The host defines
// ProbeReport (exported); the probe's entry calls it once.

#include <cstdint>

struct ProbeSeen {
  const void* hostType = nullptr;        // Registry::FindType of the host's type
  const void* clientInstance = nullptr;  // ClientBase::Instance()
  const void* typesTable = nullptr;      // &NetConvertFast2::Types()
  int32_t typesCount = -1;               // NetConvertFast2::Types().Count()
  const void* timer = nullptr;           // ThreadManager::Event()
  uint32_t timerInterval = 0;            // ThreadManager::Interval()
  const void* setting = nullptr;         // &ProcessSettings::StopGraceMilliseconds
  int32_t settingValue = -1;             // its Get()
  int32_t logMax = -1;                   // NDebug::LogMax()
};

extern "C" void ProbeReport(const ProbeSeen* seen);
