#pragma once
// The part of FastList, FastListSafe and ListSafe that is the same in all
// three: the storage core, Count, Capacity, Items, SyncRoot, TrimExcess and
// the searches. The searches take SyncRoot only for a T without lock-free
// slots (kReadsLock); the lists add their own changing operations.

#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "collections/detail/list_algorithms.h"
#include "collections/detail/list_core.h"
#include "collections/throw_helper.h"
#include "platform/core/array.h"
#include "platform/core/list.h"

namespace Net::System::detail {

template <class T, class Core>
class ListReads {
  using EA = ExceptionArgument;
  using Algo = ListAlgorithms<T, Core>;

 public:
  using Predicate = std::function<bool(const T&)>;
  using ItemsView = typename Core::Items;

  int32_t Count() const noexcept { return core_.Count(); }
  int32_t Capacity() const noexcept { return core_.Capacity(); }
  // Exclusive: no other operation may overlap it.
  void Capacity(int32_t value) {
    if (value < core_.Count()) ThrowHelper::ThrowArgumentOutOfRangeException(EA::value);
    if (value == core_.Capacity()) return;
    core_.Replace(value > 0 ? value : 0, true);
  }
  // A view over the whole backing block. For a list with kReadsLock, only
  // callers that hold SyncRoot may read through it.
  ItemsView Items() const noexcept { return core_.View(); }
  // Replaces the backing block with a copy of `value`. Exclusive. An array
  // shorter than Count is refused.
  void Items(const Net::Array<T>& value) {
    if (value.IsNull()) ThrowHelper::ThrowArgumentNullException(EA::value);
    if (value.Length() < core_.Count()) ThrowHelper::ThrowArgumentOutOfRangeException(EA::value);
    core_.ReplaceWith(value);
  }
  std::recursive_mutex& SyncRoot() const { return core_.SyncRoot(); }

  bool Contains(const T& item) const { return IndexOf(item) >= 0; }
  int32_t IndexOf(const T& item) const {
    auto g = LockRead();
    return Algo::IndexOfU(core_, item, 0, core_.Count());
  }
  int32_t IndexOf(const T& item, int32_t index) const {
    auto g = LockRead();
    const int32_t size = core_.Count();
    if (detail::Above(index, size)) ThrowHelper::ThrowArgumentOutOfRangeException(EA::index);
    return Algo::IndexOfU(core_, item, index, size - index);
  }
  int32_t IndexOf(const T& item, int32_t index, int32_t count) const {
    auto g = LockRead();
    const int32_t size = core_.Count();
    if (detail::Above(index, size)) ThrowHelper::ThrowArgumentOutOfRangeException(EA::index);
    if (count < 0 || index > size - count) ThrowHelper::ThrowArgumentOutOfRangeException(EA::count);
    return Algo::IndexOfU(core_, item, index, count);
  }
  int32_t LastIndexOf(const T& item) const {
    auto g = LockRead();
    const int32_t size = core_.Count();
    if (size == 0) return -1;
    return Algo::LastIndexOfU(core_, item, size - 1, size);
  }
  int32_t LastIndexOf(const T& item, int32_t index) const {
    auto g = LockRead();
    if (index >= core_.Count()) ThrowHelper::ThrowArgumentOutOfRangeException(EA::index);
    return Algo::LastIndexOfChecked(core_, item, index, detail::Add32(index, 1));
  }
  int32_t LastIndexOf(const T& item, int32_t index, int32_t count) const {
    auto g = LockRead();
    return Algo::LastIndexOfChecked(core_, item, index, count);
  }
  T Find(const Predicate& match) const {
    if (!match) ThrowHelper::ThrowArgumentNullException(EA::match);
    auto g = LockRead();
    T v{};
    for (int32_t i = 0; core_.TryGet(i, v); ++i) {
      if (match(v)) return v;
    }
    return T{};
  }
  // A new ordinary list of the matching elements, in order.
  Net::List<T> FindAll(const Predicate& match) const {
    if (!match) ThrowHelper::ThrowArgumentNullException(EA::match);
    auto g = LockRead();
    Net::List<T> out = Net::List<T>::New();
    T v{};
    for (int32_t i = 0; core_.TryGet(i, v); ++i) {
      if (match(v)) out.Add(v);
    }
    return out;
  }
  int32_t FindIndex(const Predicate& match) const {
    auto g = LockRead();
    return Algo::FindIndexChecked(core_, 0, core_.Count(), match);
  }
  int32_t FindIndex(int32_t startIndex, const Predicate& match) const {
    auto g = LockRead();
    return Algo::FindIndexChecked(core_, startIndex, detail::Sub32(core_.Count(), startIndex), match);
  }
  int32_t FindIndex(int32_t startIndex, int32_t count, const Predicate& match) const {
    auto g = LockRead();
    return Algo::FindIndexChecked(core_, startIndex, count, match);
  }
  T FindLast(const Predicate& match) const {
    if (!match) ThrowHelper::ThrowArgumentNullException(EA::match);
    auto g = LockRead();
    T v{};
    for (int32_t i = core_.Count() - 1; i >= 0; --i) {
      if (core_.TryGet(i, v) && match(v)) return v;
    }
    return T{};
  }
  int32_t FindLastIndex(const Predicate& match) const {
    auto g = LockRead();
    const int32_t size = core_.Count();
    return Algo::FindLastIndexChecked(core_, size - 1, size, match);
  }
  int32_t FindLastIndex(int32_t startIndex, const Predicate& match) const {
    auto g = LockRead();
    return Algo::FindLastIndexChecked(core_, startIndex, detail::Add32(startIndex, 1), match);
  }
  int32_t FindLastIndex(int32_t startIndex, int32_t count, const Predicate& match) const {
    auto g = LockRead();
    return Algo::FindLastIndexChecked(core_, startIndex, count, match);
  }
  bool Exists(const Predicate& match) const { return FindIndex(match) != -1; }
  bool TrueForAll(const Predicate& match) const {
    if (!match) ThrowHelper::ThrowArgumentNullException(EA::match);
    auto g = LockRead();
    T v{};
    for (int32_t i = 0; core_.TryGet(i, v); ++i) {
      if (!match(v)) return false;
    }
    return true;
  }
  // Exclusive: Capacity becomes Count when Count is below 90% of Capacity.
  void TrimExcess() {
    const int32_t threshold = static_cast<int32_t>(static_cast<double>(core_.Capacity()) * 0.9);
    if (core_.Count() < threshold) Capacity(core_.Count());
  }

  // Test hook: backing blocks retired by growth and not yet freed.
  size_t RetiredBlocksForTest() const noexcept { return core_.RetiredCount(); }

 protected:
  ListReads() = default;
  ListReads(const ListReads&) = delete;
  ListReads& operator=(const ListReads&) = delete;
  ListReads(ListReads&&) noexcept = default;
  ~ListReads() = default;

  MaybeLock LockRead() const { return MaybeLock(core_.RootIf(Core::kReadsLock)); }

  bool ReadAt(int32_t index, T& out) const {
    auto g = LockRead();
    return core_.TryGet(index, out);
  }
  void FillFrom(std::vector<T> items) {
    const auto n = static_cast<int32_t>(items.size());
    if (n == 0) return;
    core_.Replace(n, true);
    for (int32_t i = 0; i < n; ++i) core_.Put(i, std::move(items[static_cast<size_t>(i)]));
    core_.SetCount(n);
  }

  Core core_;
};

}  // namespace Net::System::detail
