#include "runtime/buffers/buffer_pool.h"

#include <cstdio>
#include <string>

#include "runtime/buffers/buffer_settings.h"
#include "runtime/buffers/segment2.h"

namespace Net::System {

namespace {

constexpr std::array<int32_t, BufferPool::kClassCount> MakeTable() {
  std::array<int32_t, BufferPool::kClassCount> t{};
  int i = 0;
  for (int64_t p = 256; p <= 65536; p *= 2) t[i++] = static_cast<int32_t>(p);
  // From 2^15 * 3 on: three times a power of two, then the next power of two.
  for (int64_t p = 32768; p <= (int64_t{1} << 28); p *= 2) {
    t[i++] = static_cast<int32_t>(p * 3);
    t[i++] = static_cast<int32_t>(p * 4);
  }
  return t;
}
constexpr std::array<int32_t, BufferPool::kClassCount> kTable = MakeTable();
static_assert(kTable[8] == 65536 && kTable[9] == 98304 && kTable[36] == 1073741824);

struct PoolState {
  std::recursive_mutex lock;
  BufferPool::Stacks stacks;
  std::atomic<int32_t> size{65536};
  std::atomic<bool> log{false};
  std::atomic<SegmentVersion> version{SegmentVersion::Version1};
  std::atomic<bool> used{false};
};

// The seams, apart from the pool's state so that installing them does not
// count as a use of the pool.
struct Seams {
  std::mutex lock;
  BufferPool::Scheduler scheduler = nullptr;
  bool registered = false;
  bool poolUsed = false;
  std::atomic<BufferPool::ErrorLog> log{nullptr};
};
Seams& seams() {
  static Seams* s = new Seams();
  return *s;
}

// Registers the sweep once, when the pool has been used and a scheduler is
// installed; `firstUse` marks the pool as used.
void TryRegister(bool firstUse) {
  Seams& sm = seams();
  BufferPool::Scheduler fn = nullptr;
  {
    std::lock_guard<std::mutex> g(sm.lock);
    if (firstUse) sm.poolUsed = true;
    if (!sm.poolUsed || sm.registered || sm.scheduler == nullptr) return;
    sm.registered = true;
    fn = sm.scheduler;
  }
  try {
    fn("BufferPool", BufferSettings::SweepPeriodSeconds.Get(), &BufferPool::Sweep, true);
  } catch (...) {
    BufferPool::LogError("BufferPool: the sweep could not be registered.");
  }
}

PoolState& state() {
  static PoolState* s = new PoolState();
  if (!s->used.load(std::memory_order_acquire) && !s->used.exchange(true)) TryRegister(true);
  return *s;
}

std::shared_ptr<Segment> NewSegment(int32_t size, SegmentVersion version) {
  Net::Array<uint8_t> buffer(size);
  if (version != SegmentVersion::Version1) return Segment2::Create(std::move(buffer), 0, size, true);
  return Segment::Create(std::move(buffer), 0, size, true);
}

}  // namespace

int32_t BufferPool::ClassIndex(int32_t size) noexcept {
  for (int32_t i = 0; i < kClassCount; ++i)
    if (kTable[i] >= size) return i;
  return -1;
}

std::shared_ptr<Segment> BufferPool::Take() { return Take(Size()); }

std::shared_ptr<Segment> BufferPool::Take(int32_t size) {
  PoolState& s = state();
  std::lock_guard<std::recursive_mutex> g(s.lock);
  std::shared_ptr<Segment> seg;
  const SegmentVersion version = s.version.load();
  int32_t index = ClassIndex(size);
  if (index < 0) {
    seg = NewSegment(size, version);
  } else {
    GStack<std::shared_ptr<Segment>>& stack = s.stacks[index];
    for (;;) {
      if (stack.Count() == 0) {
        seg = NewSegment(kTable[index], version);
        break;
      }
      std::shared_ptr<Segment> top = stack.Pop();
      if (top->isRecovery.load() && top->isDespose.load()) {
        seg = std::move(top);
        break;
      }
      // Closed by the sweep: dropped here.
    }
  }
  seg->isDespose.store(false);
  seg->referenceCount.fetch_add(1);
  seg->Init();
  return seg;
}

void BufferPool::Push(const std::shared_ptr<Segment>& segment) {
  if (segment == nullptr) return;
  PoolState& s = state();
  std::lock_guard<std::recursive_mutex> g(s.lock);
  if (!segment->isRecovery.load() || segment->isDespose.load()) return;
  segment->isDespose.store(true);
  for (int32_t i = 0; i < kClassCount; ++i) {
    if (kTable[i] == segment->length) {
      s.stacks[i].Push(segment);
      return;
    }
  }
  // No class of that size: released and let go.
}

bool BufferPool::Sweep() {
  try {
    PoolState& s = state();
    std::lock_guard<std::recursive_mutex> g(s.lock);
    for (auto& stack : s.stacks) {
      for (const std::shared_ptr<Segment>& seg : stack) {
        if (seg == nullptr) continue;
        if (seg->referenceCount.load() == 0) seg->Close();
        seg->referenceCount.store(0);
      }
    }
  } catch (...) {
  }
  return true;
}

int32_t BufferPool::Size() { return state().size.load(); }
void BufferPool::Size(int32_t value) { state().size.store(value); }
bool BufferPool::Log() { return state().log.load(); }
void BufferPool::Log(bool value) { state().log.store(value); }
SegmentVersion BufferPool::Version() { return state().version.load(); }
void BufferPool::Version(SegmentVersion value) { state().version.store(value); }
const std::array<int32_t, BufferPool::kClassCount>& BufferPool::TABLE() {
  state();
  return kTable;
}
BufferPool::Stacks& BufferPool::STACKS() { return state().stacks; }
std::recursive_mutex& BufferPool::SyncRoot() { return state().lock; }

void BufferPool::SetScheduler(Scheduler scheduler) {
  Seams& sm = seams();
  {
    std::lock_guard<std::mutex> g(sm.lock);
    sm.scheduler = scheduler;
  }
  // The pool may have been used before the scheduler existed.
  TryRegister(false);
}

void BufferPool::SetErrorLog(ErrorLog log) { seams().log.store(log); }

void BufferPool::LogError(std::string_view message) noexcept {
  try {
    if (ErrorLog fn = seams().log.load()) {
      fn(message);
      return;
    }
    std::string line(message);
    line += '\n';
    std::fputs(line.c_str(), stderr);
  } catch (...) {
  }
}

}  // namespace Net::System
