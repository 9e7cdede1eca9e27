#pragma once
// Settings of the segment buffers and the buffer pool (runtime/buffers).

#include "platform/settings/setting.h"

namespace Net::BufferSettings {

// Seconds between two sweeps of the buffer pool; read once, when the sweep
// is registered with the scheduler. A waiting buffer that nobody takes for a
// whole period is released by the next sweep.
inline Setting<float> SweepPeriodSeconds{"Buffers.SweepPeriodSeconds", 5.0f, 0.001f, 86400.0f};

// Segments each thread keeps per size class (256 B to 64 KiB) in front of
// the pool's shared stacks; 0 sends every Take and Push to the shared stacks
// under SyncRoot. At most 8.
inline Setting<int32_t> ThreadCacheSize{"Buffers.ThreadCacheSize", 4, 0, 8};
// Bytes of segments one thread's cache may hold over all classes.
inline Setting<int32_t> ThreadCacheBytes{"Buffers.ThreadCacheBytes", 1 << 20, 0, 1 << 30};

}  // namespace Net::BufferSettings
