#include "runtime/buffers/buffer_pool.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <string>
#include <vector>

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

// The size classes a thread cache keeps: 256 B to 64 KiB.
constexpr int32_t kCachedClasses = 9;

// One thread's cache. Its owner and the sweep lock it; lock order is the
// registry, then a cache, then SyncRoot.
struct ThreadCache {
  std::mutex lock;
  std::array<std::vector<std::shared_ptr<Segment>>, kCachedClasses> slots;
  int64_t bytes = 0;
  // Takes minus pushes made by this thread (negative for a thread that
  // pushes what others took); Outstanding sums them.
  alignas(64) std::atomic<int64_t> balance{0};
};

struct CacheRegistry {
  std::mutex lock;
  std::vector<ThreadCache*> caches;
  // The balance of threads that have exited.
  std::atomic<int64_t> retired{0};
};
CacheRegistry& registry() {
  static CacheRegistry* r = new CacheRegistry();
  return *r;
}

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

// Moves every segment out of a cache.
std::vector<std::shared_ptr<Segment>> Empty(ThreadCache& c) {
  std::vector<std::shared_ptr<Segment>> out;
  std::lock_guard<std::mutex> g(c.lock);
  for (auto& slot : c.slots) {
    for (auto& seg : slot) out.push_back(std::move(seg));
    slot.clear();
  }
  c.bytes = 0;
  return out;
}

void ToStacks(PoolState& s, std::vector<std::shared_ptr<Segment>>& segments) {
  if (segments.empty()) return;
  std::lock_guard<std::recursive_mutex> g(s.lock);
  for (auto& seg : segments) {
    const int32_t i = BufferPool::ClassIndex(seg->length);
    s.stacks[i].Push(std::move(seg));
  }
  segments.clear();
}

// The calling thread's cache, registered on first use; its exit returns
// the cached segments to the shared stacks.
struct CacheHolder {
  ThreadCache* cache = nullptr;
  ThreadCache& Get() {
    if (cache == nullptr) {
      auto fresh = std::make_unique<ThreadCache>();
      CacheRegistry& r = registry();
      std::lock_guard<std::mutex> g(r.lock);
      r.caches.push_back(fresh.get());
      cache = fresh.release();
    }
    return *cache;
  }
  ~CacheHolder() {
    if (cache == nullptr) return;
    {
      CacheRegistry& r = registry();
      std::lock_guard<std::mutex> g(r.lock);
      std::erase(r.caches, cache);
      r.retired.fetch_add(cache->balance.load());
    }
    try {
      auto segments = Empty(*cache);
      ToStacks(state(), segments);
    } catch (...) {
    }
    delete cache;
  }
};
thread_local CacheHolder t_cache;

std::shared_ptr<Segment> NewSegment(int32_t size, SegmentVersion version) {
  Net::Array<uint8_t> buffer(size);
  if (version != SegmentVersion::Version1) return Segment2::Create(std::move(buffer), 0, size, true);
  return Segment::Create(std::move(buffer), 0, size, true);
}

}  // namespace

int32_t BufferPool::ClassIndex(int32_t size) noexcept {
  if (size <= 256) return 0;
  // 2^(k-1) < size <= 2^k.
  const int k = std::bit_width(static_cast<uint32_t>(size - 1));
  if (k <= 16) return k - 8;
  if (k > 30) return -1;
  const int64_t threeQuarters = int64_t{3} << (k - 2);
  return size <= threeQuarters ? 9 + 2 * (k - 17) : 10 + 2 * (k - 17);
}

namespace {

// Counts a Take (+1) or a Push (-1) on the calling thread's balance: no
// shared counter line for the threads to fight over.
void CountTake(int64_t delta) {
  std::atomic<int64_t>& b = t_cache.Get().balance;
  b.store(b.load(std::memory_order_relaxed) + delta, std::memory_order_relaxed);
}

// Pops the next live segment of a class from the shared stack (closed ones
// are dropped); null when empty. The caller holds SyncRoot.
std::shared_ptr<Segment> PopLive(GStack<std::shared_ptr<Segment>>& stack) {
  while (stack.Count() > 0) {
    std::shared_ptr<Segment> top = stack.Pop();
    if (top->isRecovery.load() && top->isDespose.load()) return top;
    // Closed by the sweep: dropped here.
  }
  return nullptr;
}

// A waiting segment of class `index` from the thread cache, refilled in a
// batch from the shared stack when empty; null when both are empty.
std::shared_ptr<Segment> TakeCached(PoolState& s, int32_t index, int32_t cacheSize) {
  ThreadCache& c = t_cache.Get();
  std::lock_guard<std::mutex> g(c.lock);
  auto& slot = c.slots[static_cast<size_t>(index)];
  for (;;) {
    while (!slot.empty()) {
      std::shared_ptr<Segment> seg = std::move(slot.back());
      slot.pop_back();
      c.bytes -= kTable[index];
      if (seg->isRecovery.load()) return seg;
    }
    // Refill: up to half the cache, leaving room for pushes.
    const int32_t batch = std::max(1, cacheSize / 2);
    std::lock_guard<std::recursive_mutex> pool(s.lock);
    auto& stack = s.stacks[index];
    for (int32_t i = 0; i < batch; ++i) {
      std::shared_ptr<Segment> seg = PopLive(stack);
      if (seg == nullptr) break;
      slot.push_back(std::move(seg));
      c.bytes += kTable[index];
    }
    if (slot.empty()) return nullptr;
  }
}

// Caches a released segment of class `index`; false when the cache cannot
// hold it (the caller pushes it to the shared stack).
bool PushCached(PoolState& s, int32_t index, int32_t cacheSize, const std::shared_ptr<Segment>& segment) {
  const int64_t budget = BufferSettings::ThreadCacheBytes.Get();
  const int32_t size = kTable[index];
  if (size > budget) return false;
  ThreadCache& c = t_cache.Get();
  std::lock_guard<std::mutex> g(c.lock);
  auto& slot = c.slots[static_cast<size_t>(index)];
  if (static_cast<int32_t>(slot.size()) >= cacheSize || c.bytes + size > budget) {
    // Drain half of this class to the shared stack.
    const size_t keep = slot.size() / 2;
    std::lock_guard<std::recursive_mutex> pool(s.lock);
    while (slot.size() > keep) {
      s.stacks[index].Push(std::move(slot.back()));
      slot.pop_back();
      c.bytes -= size;
    }
    if (c.bytes + size > budget) {
      s.stacks[index].Push(segment);
      return true;
    }
  }
  slot.push_back(segment);
  c.bytes += size;
  return true;
}

}  // namespace

std::shared_ptr<Segment> BufferPool::Take() { return Take(Size()); }

std::shared_ptr<Segment> BufferPool::Take(int32_t size) {
  PoolState& s = state();
  const SegmentVersion version = s.version.load(std::memory_order_relaxed);
  const int32_t index = ClassIndex(size);
  std::shared_ptr<Segment> seg;
  if (index >= 0) {
    const int32_t cacheSize = BufferSettings::ThreadCacheSize.Get();
    if (index < kCachedClasses && cacheSize > 0) {
      seg = TakeCached(s, index, cacheSize);
    } else {
      std::lock_guard<std::recursive_mutex> g(s.lock);
      seg = PopLive(s.stacks[index]);
    }
  }
  if (seg == nullptr) seg = NewSegment(index < 0 ? size : kTable[index], version);
  // The segment left every container under its lock: this thread alone
  // holds it, so plain atomic stores do (no read-modify-write).
  seg->isDespose.store(false);
  seg->referenceCount.store(seg->referenceCount.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  seg->taken_.store(true, std::memory_order_relaxed);
  CountTake(1);
  seg->Init();
  return seg;
}

int32_t BufferPool::Release(Segment& segment) {
  if (!segment.isRecovery.load() || segment.isDespose.exchange(true)) return -1;
  if (segment.taken_.load(std::memory_order_relaxed)) {  // the releasing Push alone gets here
    segment.taken_.store(false, std::memory_order_relaxed);
    CountTake(-1);
  }
  const int32_t index = ClassIndex(segment.length);
  return index >= 0 && kTable[index] == segment.length ? index : -1;
}

void BufferPool::Push(const std::shared_ptr<Segment>& segment) {
  if (segment == nullptr) return;
  PoolState& s = state();
  const int32_t index = Release(*segment);
  if (index < 0) return;
  const int32_t cacheSize = BufferSettings::ThreadCacheSize.Get();
  if (index < kCachedClasses && cacheSize > 0 && PushCached(s, index, cacheSize, segment)) return;
  std::lock_guard<std::recursive_mutex> g(s.lock);
  s.stacks[index].Push(segment);
}

void BufferPool::PushShared(const std::shared_ptr<Segment>& segment) {
  if (segment == nullptr) return;
  PoolState& s = state();
  const int32_t index = Release(*segment);
  if (index < 0) return;
  std::lock_guard<std::recursive_mutex> g(s.lock);
  s.stacks[index].Push(segment);
}

int64_t BufferPool::Outstanding() noexcept {
  CacheRegistry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  int64_t n = r.retired.load();
  for (const ThreadCache* c : r.caches) n += c->balance.load();
  return n;
}

bool BufferPool::Sweep() {
  try {
    PoolState& s = state();
    // The caches first, so that a segment waiting in an idle thread's cache
    // is swept like any other.
    std::vector<std::shared_ptr<Segment>> drained;
    {
      CacheRegistry& r = registry();
      std::lock_guard<std::mutex> g(r.lock);
      for (ThreadCache* c : r.caches) {
        auto part = Empty(*c);
        for (auto& seg : part) drained.push_back(std::move(seg));
      }
    }
    std::lock_guard<std::recursive_mutex> g(s.lock);
    ToStacks(s, drained);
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
