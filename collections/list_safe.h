#pragma once
// ListSafe<T>: the ordered growable array list whose structural changes take
// SyncRoot. Producers on any thread add; one consumer takes blocks out with
// GetRemoveRange. Removals keep order; a change counter (_version) makes
// enumeration and ForEach fail when the list changes under them.
//
// Locked: Add, Insert, InsertRange, AddRange, Remove, RemoveAt, RemoveRange,
// GetRange, GetRemoveRange. Everything else runs without the lock; a read
// that overlaps a locked change sees the list before or after it, or a
// mixture, never released storage. For a T without a lock-free
// std::atomic<T> (kReadsLock), the operations that touch slots outside that
// set take SyncRoot for their own duration, and Items() is for callers that
// hold SyncRoot. The Capacity and Items writes and TrimExcess are exclusive:
// no other operation may overlap them.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <utility>
#include <vector>

#include "collections/detail/list_algorithms.h"
#include "collections/detail/list_core.h"
#include "collections/detail/list_reads.h"
#include "collections/fast_list.h"
#include "collections/throw_helper.h"
#include "platform/core/array.h"
#include "platform/core/list.h"

namespace Net::System {

template <class T>
class ListSafe : public detail::ListReads<T, detail::ListCore<T, true>> {
  using Core = detail::ListCore<T, true>;
  using Base = detail::ListReads<T, Core>;
  using Algo = detail::ListAlgorithms<T, Core>;
  using EA = ExceptionArgument;
  using ER = ExceptionResource;

 public:
  using value_type = T;
  using Predicate = std::function<bool(const T&)>;
  using Action = std::function<void(const T&)>;
  using Comparison = std::function<int(const T&, const T&)>;
  using Comparer = SortComparer<T>;
  template <class TOutput>
  using Converter = std::function<TOutput(const T&)>;
  using ItemsView = typename Base::ItemsView;
  static constexpr bool kReadsLock = Core::kReadsLock;

  class Enumerator {
   public:
    explicit Enumerator(const ListSafe& list) : list_(&list), version_(list.Version()) {}
    bool MoveNext() {
      if (version_ == list_->Version()) {
        T v{};
        if (list_->ReadAt(index_, v)) {
          current_ = std::move(v);
          ++index_;
          return true;
        }
      }
      if (version_ != list_->Version()) {
        ThrowHelper::ThrowInvalidOperationException(ER::InvalidOperation_EnumFailedVersion);
      }
      index_ = detail::Add32(list_->Count(), 1);
      current_ = T{};
      return false;
    }
    const T& Current() const noexcept { return current_; }
    void Reset() {
      if (version_ != list_->Version()) {
        ThrowHelper::ThrowInvalidOperationException(ER::InvalidOperation_EnumFailedVersion);
      }
      index_ = 0;
      current_ = T{};
    }
    void Dispose() noexcept {}

   private:
    const ListSafe* list_;
    int32_t index_ = 0;
    int32_t version_;
    T current_{};
  };

  ListSafe() = default;
  explicit ListSafe(int32_t capacity) {
    if (capacity < 0) ThrowHelper::ThrowArgumentOutOfRangeException(EA::capacity);
    if (capacity > 0) core_.Replace(capacity, true);
  }
  explicit ListSafe(const Net::Array<T>& collection) {
    if (collection.IsNull()) ThrowHelper::ThrowArgumentNullException(EA::collection);
    FillFrom(std::vector<T>(collection.begin(), collection.end()));
  }
  template <detail::SourceRange<T> R>
  explicit ListSafe(const R& collection) {
    if constexpr (std::ranges::sized_range<const R>) {
      FillFrom(detail::CopySource<T>(collection));
    } else {
      for (auto&& v : collection) Add(static_cast<T>(v));
    }
  }
  ListSafe(std::initializer_list<T> items) { FillFrom(std::vector<T>(items)); }
  ListSafe(const ListSafe&) = delete;
  ListSafe& operator=(const ListSafe&) = delete;
  // Exclusive: nothing may use the source meanwhile.
  ListSafe(ListSafe&& o) noexcept : Base(std::move(o)), version_(o.Version()) {}

  // --- Locked operations ---

  void Add(T item) {
    auto g = Lock();
    AddU(std::move(item));
  }
  // An index above Count does nothing; a negative index raises
  // ArgumentOutOfRangeError "index".
  void Insert(int32_t index, T item) {
    auto g = Lock();
    InsertU(index, std::move(item));
  }
  void InsertRange(int32_t index, const Net::Array<T>& collection) {
    auto g = Lock();
    if (collection.IsNull() || !CheckInsertIndex(index)) return;
    InsertCountedU(index, std::vector<T>(collection.begin(), collection.end()));
  }
  void InsertRange(int32_t index, const ListSafe& collection) {
    if (&collection == this) {
      auto g = Lock();
      if (!CheckInsertIndex(index)) return;
      InsertSelfU(index);
      return;
    }
    Net::Array<T> copy = collection.ToArray();
    InsertRange(index, copy);
  }
  template <detail::SourceRange<T> R>
  void InsertRange(int32_t index, const R& collection) {
    auto g = Lock();
    if (!CheckInsertIndex(index)) return;
    if constexpr (std::ranges::sized_range<const R>) {
      InsertCountedU(index, detail::CopySource<T>(collection));
    } else {
      for (auto&& v : collection) InsertU(index++, static_cast<T>(v));
      BumpVersion();
    }
  }
  // Appends after everything present when the lock is taken.
  void AddRange(const Net::Array<T>& collection) {
    auto g = Lock();
    InsertRange(core_.Count(), collection);
  }
  void AddRange(const ListSafe& collection) {
    if (&collection == this) {
      auto g = Lock();
      InsertSelfU(core_.Count());
      return;
    }
    Net::Array<T> copy = collection.ToArray();
    AddRange(copy);
  }
  template <detail::SourceRange<T> R>
  void AddRange(const R& collection) {
    auto g = Lock();
    InsertRange(core_.Count(), collection);
  }
  // Grows a full array first, as Add would, then removes the first equal
  // element, keeping order.
  bool Remove(const T& item) {
    auto g = Lock();
    const int32_t size = core_.Count();
    if (size == core_.Capacity()) core_.EnsureCapacity(detail::Add32(size, 1));
    const int32_t i = Algo::IndexOfU(core_, item, 0, size);
    if (i < 0) return false;
    RemoveAtU(i);
    return true;
  }
  // An index at or past Count does nothing; a negative index raises
  // ArgumentOutOfRangeError "index".
  void RemoveAt(int32_t index) {
    auto g = Lock();
    if (index >= core_.Count()) return;
    if (index < 0) ThrowHelper::ThrowArgumentOutOfRangeException(EA::index);
    RemoveAtU(index);
  }
  // Does nothing unless the block lies inside the list and is not empty.
  void RemoveRange(int32_t index, int32_t count) {
    auto g = Lock();
    const int32_t size = core_.Count();
    if (index < 0 || count <= 0 || size - index < count) return;
    const int32_t rest = size - count;
    core_.Move(index + count, index, rest - index);
    core_.SetCount(rest);
    core_.Reset(rest, count);
    BumpVersion();
  }
  // Null for a negative index or count; OverflowError for an index past Count.
  Net::Array<T> GetRange(int32_t index, int32_t count) const {
    auto g = Lock();
    return Algo::GetRangeU(core_, index, count);
  }
  // Copies and removes min(count, Count - index) elements from index under
  // one lock: an empty block gives an empty array (and raises _version);
  // a negative index or count gives null; an index past Count raises
  // OverflowError before anything changes.
  Net::Array<T> GetRemoveRange(int32_t index, int32_t count) {
    auto g = Lock();
    if (index < 0 || count < 0) return nullptr;
    const int32_t n = std::min(count, detail::Sub32(core_.Count(), index));
    Net::Array<T> r = Algo::TakeRangeU(core_, index, n);
    BumpVersion();
    return r;
  }

  // --- Without the lock ---

  // ArgumentOutOfRangeError "index" at or past Count; IndexOutOfRangeError
  // for a negative index.
  T operator[](int32_t index) const {
    if (index < 0) Net::detail::ThrowArrayIndex();
    T v{};
    if (!ReadAt(index, v)) ThrowHelper::ThrowArgumentOutOfRangeException(EA::index);
    return v;
  }
  // The indexer write; raises _version.
  void Set(int32_t index, T value) {
    auto g = LockRead();
    if (index < 0) Net::detail::ThrowArrayIndex();
    if (index >= core_.Count()) ThrowHelper::ThrowArgumentOutOfRangeException(EA::index);
    core_.Put(index, std::move(value));
    BumpVersion();
  }
  void Clear() {
    auto g = LockRead();
    Algo::ClearU(core_);
    BumpVersion();
  }
  int32_t RemoveAll(const Predicate& match) {
    if (!match) ThrowHelper::ThrowArgumentNullException(EA::match);
    auto g = LockRead();
    bool any;
    const int32_t removed = Algo::RemoveAllU(core_, match, any);
    if (any) BumpVersion();
    return removed;
  }
  void Reverse() {
    auto g = LockRead();
    Algo::ReverseU(core_, 0, core_.Count());
    BumpVersion();
  }
  void Reverse(int32_t index, int32_t count) {
    auto g = LockRead();
    Algo::ReverseU(core_, index, count);
    BumpVersion();
  }
  void Sort() { Sort(Comparer{}); }
  void Sort(const Comparer& comparer) {
    auto g = LockRead();
    Algo::SortU(core_, 0, core_.Count(), comparer);
    BumpVersion();
  }
  void Sort(int32_t index, int32_t count, const Comparer& comparer) {
    auto g = LockRead();
    Algo::SortU(core_, index, count, comparer);
    BumpVersion();
  }
  // Leaves _version alone.
  void Sort(const Comparison& comparison) {
    if (!comparison) ThrowHelper::ThrowArgumentNullException(EA::match);
    auto g = LockRead();
    Algo::SortComparisonU(core_, comparison);
  }
  int32_t BinarySearch(int32_t index, int32_t count, const T& item, const Comparer& comparer) const {
    auto g = LockRead();
    return Algo::BinarySearchU(core_, index, count, item, comparer);
  }
  int32_t BinarySearch(const T& item) const { return BinarySearch(item, Comparer{}); }
  int32_t BinarySearch(const T& item, const Comparer& comparer) const {
    auto g = LockRead();
    return Algo::BinarySearchU(core_, 0, core_.Count(), item, comparer);
  }
  void CopyTo(const Net::Array<T>& array) const { CopyTo(array, 0); }
  void CopyTo(int32_t index, const Net::Array<T>& array, int32_t arrayIndex, int32_t count) const {
    auto g = LockRead();
    if (detail::Sub32(core_.Count(), index) < count) ThrowHelper::ThrowArgumentException(ER::Argument_InvalidOffLen);
    Algo::CopyOutU(core_, index, array, arrayIndex, count);
  }
  void CopyTo(const Net::Array<T>& array, int32_t arrayIndex) const {
    auto g = LockRead();
    Algo::CopyOutU(core_, 0, array, arrayIndex, core_.Count());
  }
  Net::Array<T> ToArray() const {
    auto g = LockRead();
    std::vector<T> out;
    out.reserve(static_cast<size_t>(core_.Count()));
    T v{};
    for (int32_t i = 0; core_.TryGet(i, v); ++i) out.push_back(v);
    return Net::Array<T>::FromVector(std::move(out));
  }
  template <class TOutput>
  ListSafe<TOutput> ConvertAll(const Converter<TOutput>& converter) const {
    if (!converter) ThrowHelper::ThrowArgumentNullException(EA::converter);
    auto g = LockRead();
    return Algo::template ConvertAllU<ListSafe<TOutput>>(core_, converter);
  }
  // Calls the action on index 0, 1, ...; a change of _version stops the walk
  // and raises "InvalidOperation_EnumFailedVersion".
  void ForEach(const Action& action) const {
    if (!action) ThrowHelper::ThrowArgumentNullException(EA::match);
    auto g = LockRead();
    const int32_t v = Version();
    T item{};
    for (int32_t i = 0; v == Version() && core_.TryGet(i, item); ++i) action(item);
    if (v != Version()) ThrowHelper::ThrowInvalidOperationException(ER::InvalidOperation_EnumFailedVersion);
  }
  ReadOnlyList<ListSafe> AsReadOnly() const { return ReadOnlyList<ListSafe>(*this); }
  Enumerator GetEnumerator() const { return Enumerator(*this); }
  detail::EnumeratorIterator<Enumerator> begin() const {
    return detail::EnumeratorIterator<Enumerator>(Enumerator(*this));
  }
  std::default_sentinel_t end() const noexcept { return {}; }

  // Test hook.
  int32_t VersionForTest() const noexcept { return Version(); }

 private:
  using Base::core_;
  using Base::FillFrom;
  using Base::LockRead;
  using Base::ReadAt;

  detail::MaybeLock Lock() const { return detail::MaybeLock(&core_.SyncRoot()); }

  int32_t Version() const noexcept { return version_.load(std::memory_order_acquire); }
  void BumpVersion() noexcept { version_.fetch_add(1, std::memory_order_acq_rel); }

  bool CheckInsertIndex(int32_t index) const { return Algo::CheckInsertIndex(core_, index); }
  void AddU(T item) {
    Algo::AddU(core_, std::move(item));
    BumpVersion();
  }
  void InsertU(int32_t index, T item) {
    if (Algo::InsertU(core_, index, std::move(item))) BumpVersion();
  }
  // Raises _version also for an empty source.
  void InsertCountedU(int32_t index, std::vector<T> items) {
    Algo::InsertCountedU(core_, index, std::move(items));
    BumpVersion();
  }
  void InsertSelfU(int32_t index) {
    Algo::InsertSelfU(core_, index);
    BumpVersion();
  }
  void RemoveAtU(int32_t index) {
    const int32_t last = core_.Count() - 1;
    core_.Move(index + 1, index, last - index);
    core_.SetCount(last);
    core_.Reset(last, 1);
    BumpVersion();
  }

  std::atomic<int32_t> version_{0};
};

}  // namespace Net::System
