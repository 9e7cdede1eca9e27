#pragma once
// BufferPool: the process-wide pool of segments, filed by 37 size classes
// (powers of two from 256 to 2^30 and three times the powers of two from
// 3 * 2^15 to 3 * 2^28). Take hands out the smallest class that holds a
// request; pushed buffers are reused as they are, without clearing. A sweep
// closes the buffers that waited through a whole sweep period untaken.
// Created on first use, never destroyed. Any thread may call any member.
//
// Thread cache: in front of the shared class stacks each thread keeps up to
// BufferSettings::ThreadCacheSize segments per class up to 64 KiB (within
// ThreadCacheBytes), refilled and drained in batches under SyncRoot; each
// cache has its own mutex, uncontended outside the sweep. The sweep drains
// every cache into the shared stacks before it closes, and a thread's exit
// returns its cache. With ThreadCacheSize 0 every Take and Push runs on the
// shared stacks under SyncRoot. STACKS() shows the shared stacks only.
//
// A segment's flip from in use to released (Push) and back (Take) is one
// atomic exchange of isDespose: a second Push of the same segment, from any
// thread, is ignored, so a buffer never has two owners.
//
// Two seams reach services that live elsewhere:
// - the scheduler: at first use the pool registers its sweep as
//   scheduler("BufferPool", period seconds, &BufferPool::Sweep, true), the
//   float-seconds, asynchronous form of the shared timer's Invoke; if no
//   scheduler is installed yet, the registration is made when one is.
// - the error log: the leak message goes to it (standard error until one
//   is installed).

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>

#include "collections/g_stack.h"
#include "runtime/buffers/segment.h"

namespace Net::System {

enum class SegmentVersion : int32_t {
  Version1 = 0,  // plain Segment
  Version2 = 1,  // packed Segment2
};

class BufferPool {
 public:
  static constexpr int32_t kClassCount = 37;
  using Stacks = std::array<GStack<std::shared_ptr<Segment>>, kClassCount>;

  // Returns a function's event id; `isAsync` runs each call as a pool work item.
  using Scheduler = int32_t (*)(const char* name, float seconds, bool (*ptr)(), bool isAsync);
  using ErrorLog = void (*)(std::string_view message);

  BufferPool() = delete;

  // Take(Size()).
  static std::shared_ptr<Segment> Take();
  // A segment in use whose buffer holds at least `size` bytes, with Offset,
  // Count and Position 0. Above the largest class: a new buffer of exactly
  // `size` bytes that no class keeps.
  static std::shared_ptr<Segment> Take(int32_t size);
  // Gives a pooled segment in use back; anything else is ignored.
  static void Push(const std::shared_ptr<Segment>& segment);

  // Segments handed out by Take and not yet pushed back (exact; atomic).
  static int64_t Outstanding() noexcept;

  // The request size of Take(); default 65536.
  static int32_t Size();
  static void Size(int32_t value);
  // Report leaked segments; default false.
  static bool Log();
  static void Log(bool value);
  // The kind of segment Take makes new; default Version1.
  static SegmentVersion Version();
  static void Version(SegmentVersion value);

  // The class sizes, ascending.
  static const std::array<int32_t, kClassCount>& TABLE();
  // The waiting segments of each class; hold SyncRoot while touching them.
  static Stacks& STACKS();
  static std::recursive_mutex& SyncRoot();

  // The index in TABLE of the class that serves a request; -1 above the largest.
  static int32_t ClassIndex(int32_t size) noexcept;

  // Closes every waiting segment that was not handed out since the previous
  // sweep and resets the counts of the others. Swallows errors; returns true
  // so that the scheduler repeats it.
  static bool Sweep();

  // Installs the scheduler seam (see above). Only the first registration counts.
  static void SetScheduler(Scheduler scheduler);
  // Installs the error-log seam; null goes back to standard error.
  static void SetErrorLog(ErrorLog log);
  // Writes one error line through the seam.
  static void LogError(std::string_view message) noexcept;

 private:
  friend class Segment;
  // Push straight to the shared stacks (a segment's deleter, which may run
  // inside any lock of the pool).
  static void PushShared(const std::shared_ptr<Segment>& segment);
  // The flip to released, with one exchange: a segment that is not pooled
  // or already released (a second Push) gives -1; otherwise the class it
  // goes back to, or -1 for a size no class keeps (let go).
  static int32_t Release(Segment& segment);
};

}  // namespace Net::System
