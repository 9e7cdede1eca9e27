#pragma once
// Settings of the segment buffers and the buffer pool (runtime/buffers).

#include "platform/settings/setting.h"

namespace Net::BufferSettings {

// Seconds between two sweeps of the buffer pool; read once, when the sweep
// is registered with the scheduler. A waiting buffer that nobody takes for a
// whole period is released by the next sweep.
inline Setting<float> SweepPeriodSeconds{"Buffers.SweepPeriodSeconds", 5.0f, 0.001f, 86400.0f};

}  // namespace Net::BufferSettings
