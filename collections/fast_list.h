#pragma once
// FastList<T>: the growable array list without a modification counter.
// Reads past Count give T{}, Remove and RemoveAt move the last element into
// the hole, out-of-range inserts and removals are quiet, ranges leave as
// Net::Array. FastListSafe<T> (fast_list_safe.h) is the same template with
// its 24 changing and bulk operations under SyncRoot.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <utility>
#include <vector>

#include "collections/detail/list_algorithms.h"
#include "collections/detail/list_core.h"
#include "collections/throw_helper.h"
#include "platform/core/array.h"
#include "platform/core/list.h"

namespace Net::System {

// Lock policies of BasicFastList.
struct NoListLock {
  static constexpr bool kLocked = false;
};
struct SyncRootListLock {
  static constexpr bool kLocked = true;
};

// The live read-only view that AsReadOnly gives.
template <class List>
class ReadOnlyList {
 public:
  using value_type = typename List::value_type;
  explicit ReadOnlyList(const List& list) : list_(&list) {}

  int32_t Count() const noexcept { return list_->Count(); }
  value_type operator[](int32_t index) const { return (*list_)[index]; }
  bool Contains(const value_type& item) const { return list_->Contains(item); }
  int32_t IndexOf(const value_type& item) const { return list_->IndexOf(item); }
  void CopyTo(const Net::Array<value_type>& array, int32_t arrayIndex) const { list_->CopyTo(array, arrayIndex); }
  auto GetEnumerator() const { return list_->GetEnumerator(); }
  auto begin() const { return list_->begin(); }
  std::default_sentinel_t end() const noexcept { return {}; }

 private:
  const List* list_;
};


template <class T, class LockPolicy>
class BasicFastList {
  static constexpr bool kLocked = LockPolicy::kLocked;
  using Core = detail::ListCore<T, kLocked>;
  using EA = ExceptionArgument;
  using ER = ExceptionResource;
  using Algo = detail::ListAlgorithms<T, Core>;

 public:
  using value_type = T;
  using Predicate = std::function<bool(const T&)>;
  using Action = std::function<void(const T&)>;
  using Comparison = std::function<int(const T&, const T&)>;
  using Comparer = SortComparer<T>;
  template <class TOutput>
  using Converter = std::function<TOutput(const T&)>;
  using ItemsView = typename Core::Items;
  // Whether reads of this list take SyncRoot (a locked list of a T that has
  // no lock-free atomic form).
  static constexpr bool kReadsLock = Core::kReadsLock;

  class Enumerator {
   public:
    explicit Enumerator(const BasicFastList& list) : list_(&list) {}
    bool MoveNext() {
      T v{};
      if (list_->ReadAt(index_, v)) {
        current_ = std::move(v);
        ++index_;
        return true;
      }
      current_ = T{};
      index_ = detail::Add32(list_->Count(), 1);
      return false;
    }
    const T& Current() const noexcept { return current_; }
    void Reset() {
      index_ = 0;
      current_ = T{};
    }
    void Dispose() noexcept {}

   private:
    const BasicFastList* list_;
    int32_t index_ = 0;
    T current_{};
  };

  BasicFastList() = default;
  explicit BasicFastList(int32_t capacity)
    requires(!kLocked)
  {
    if (capacity < 0) ThrowHelper::ThrowArgumentOutOfRangeException(EA::capacity);
    if (capacity > 0) core_.Replace(capacity, true);
  }
  explicit BasicFastList(const Net::Array<T>& collection)
    requires(!kLocked)
  {
    if (collection.IsNull()) ThrowHelper::ThrowArgumentNullException(EA::collection);
    FillFrom(std::vector<T>(collection.begin(), collection.end()));
  }
  template <detail::SourceRange<T> R>
  explicit BasicFastList(const R& collection)
    requires(!kLocked)
  {
    if constexpr (std::ranges::sized_range<const R>) {
      FillFrom(detail::CopySource<T>(collection));
    } else {
      for (auto&& v : collection) Add(static_cast<T>(v));
    }
  }
  BasicFastList(std::initializer_list<T> items)
    requires(!kLocked)
  {
    FillFrom(std::vector<T>(items));
  }
  BasicFastList(const BasicFastList&) = delete;
  BasicFastList& operator=(const BasicFastList&) = delete;
  // Exclusive: nothing may use the source meanwhile.
  BasicFastList(BasicFastList&&) noexcept = default;

  // --- Element access (no lock) ---

  // The element, or T{} at or past Count. A negative index raises
  // IndexOutOfRangeError.
  T operator[](int32_t index) const {
    if (index < 0) Net::detail::ThrowArrayIndex();
    T v{};
    if (!ReadAt(index, v)) return T{};
    return v;
  }
  // The indexer write.
  void Set(int32_t index, T value) {
    auto g = LockRead();
    if (!detail::Above(core_.Count(), index)) ThrowHelper::ThrowArgumentOutOfRangeException(EA::index);
    core_.Put(index, std::move(value));
  }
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

  // --- The 24 changing and bulk operations (locked in FastListSafe) ---

  void Add(T item) {
    auto g = LockChange();
    int32_t ignored;
    AddU(std::move(item), ignored);
  }
  void Add(T item, int32_t& index) {
    auto g = LockChange();
    AddU(std::move(item), index);
  }
  void AddRange(const Net::Array<T>& collection) {
    auto g = LockChange();
    if (collection.IsNull()) return;
    InsertCountedU(core_.Count(), std::vector<T>(collection.begin(), collection.end()));
  }
  void AddRange(const BasicFastList& collection) {
    if (&collection == this) {
      auto g = LockChange();
      InsertSelfU(core_.Count());
      return;
    }
    Net::Array<T> copy = collection.ToArray();
    auto g = LockChange();
    InsertCountedU(core_.Count(), std::vector<T>(copy.begin(), copy.end()));
  }
  template <detail::SourceRange<T> R>
  void AddRange(const R& collection) {
    auto g = LockChange();
    InsertRangeU(core_.Count(), collection);
  }
  int32_t BinarySearch(int32_t index, int32_t count, const T& item, const Comparer& comparer) const {
    auto g = LockChange();
    return Algo::BinarySearchU(core_, index, count, item, comparer);
  }
  int32_t BinarySearch(const T& item) const { return BinarySearch(item, Comparer{}); }
  int32_t BinarySearch(const T& item, const Comparer& comparer) const {
    auto g = LockChange();
    return Algo::BinarySearchU(core_, 0, core_.Count(), item, comparer);
  }
  void Clear() {
    auto g = LockChange();
    const int32_t n = core_.Count();
    core_.SetCount(0);
    core_.Reset(0, n);
  }
  void CopyTo(const Net::Array<T>& array) const { CopyTo(array, 0); }
  void CopyTo(int32_t index, const Net::Array<T>& array, int32_t arrayIndex, int32_t count) const {
    auto g = LockChange();
    if (detail::Sub32(core_.Count(), index) < count) ThrowHelper::ThrowArgumentException(ER::Argument_InvalidOffLen);
    Algo::CopyOutU(core_, index, array, arrayIndex, count);
  }
  void CopyTo(const Net::Array<T>& array, int32_t arrayIndex) const {
    auto g = LockChange();
    Algo::CopyOutU(core_, 0, array, arrayIndex, core_.Count());
  }
  // Visits index 0, 1, ... while below Count, re-reading Count after each
  // call: elements the action appends are visited too.
  void ForEach(const Action& action) const {
    if (!action) ThrowHelper::ThrowArgumentNullException(EA::match);
    auto g = LockChange();
    for (int32_t i = 0; i < core_.Count(); ++i) action(core_.Get(i));
  }
  // Null for a negative index or count; OverflowError for an index past Count.
  Net::Array<T> GetRange(int32_t index, int32_t count) const {
    auto g = LockChange();
    if (index < 0 || count < 0) return nullptr;
    const int32_t n = std::min(count, detail::Sub32(core_.Count(), index));
    Net::Array<T> r(int64_t{n});
    for (int32_t i = 0; i < n; ++i) r[i] = core_.Get(index + i);
    return r;
  }
  // Takes min(count, Count - index) elements out, in order; null when that
  // is 0 or less.
  Net::Array<T> GetRemoveRange(int32_t index, int32_t count) {
    auto g = LockChange();
    const int32_t size = core_.Count();
    const int32_t n = std::min(count, detail::Sub32(size, index));
    if (n <= 0) return nullptr;
    if (index < 0) ThrowHelper::ThrowArgumentOutOfRangeException(EA::index);
    Net::Array<T> r(int64_t{n});
    for (int32_t i = 0; i < n; ++i) r[i] = core_.Get(index + i);
    const int32_t rest = size - n;
    core_.SetCount(rest);
    core_.Move(index + n, index, rest - index);
    core_.Reset(rest, n);
    return r;
  }
  void Insert(int32_t index, T item) {
    auto g = LockChange();
    InsertU(index, std::move(item));
  }
  void InsertRange(int32_t index, const Net::Array<T>& collection) {
    auto g = LockChange();
    if (collection.IsNull() || index > core_.Count()) return;
    if (index < 0) ThrowHelper::ThrowArgumentOutOfRangeException(EA::index);
    InsertCountedU(index, std::vector<T>(collection.begin(), collection.end()));
  }
  void InsertRange(int32_t index, const BasicFastList& collection) {
    if (&collection == this) {
      auto g = LockChange();
      if (index > core_.Count()) return;
      if (index < 0) ThrowHelper::ThrowArgumentOutOfRangeException(EA::index);
      InsertSelfU(index);
      return;
    }
    Net::Array<T> copy = collection.ToArray();
    InsertRange(index, copy);
  }
  template <detail::SourceRange<T> R>
  void InsertRange(int32_t index, const R& collection) {
    auto g = LockChange();
    InsertRangeU(index, collection);
  }
  bool Remove(const T& item) {
    auto g = LockChange();
    return RemoveAtU(Algo::IndexOfU(core_, item, 0, core_.Count()));
  }
  // Removes every matching element, keeping the others in order. `match`
  // runs once per element, in index order, before anything changes.
  int32_t RemoveAll(const Predicate& match) {
    if (!match) ThrowHelper::ThrowArgumentNullException(EA::match);
    auto g = LockChange();
    int32_t n = core_.Count();
    std::vector<bool> gone(static_cast<size_t>(n));
    bool any = false;
    for (int32_t i = 0; i < n; ++i) {
      const bool hit = match(core_.Get(i));
      gone[static_cast<size_t>(i)] = hit;
      any = any || hit;
    }
    if (!any) return 0;
    n = std::min(n, core_.Count());
    int32_t free = 0;
    for (int32_t i = 0; i < n; ++i) {
      if (gone[static_cast<size_t>(i)]) continue;
      if (free != i) core_.Put(free, core_.Get(i));
      ++free;
    }
    const int32_t size = core_.Count();
    core_.SetCount(free);
    core_.Reset(free, size - free);
    return size - free;
  }
  void RemoveAt(int32_t index) {
    auto g = LockChange();
    RemoveAtU(index);
  }
  void RemoveRange(int32_t index, int32_t count) {
    auto g = LockChange();
    if (index < 0) ThrowHelper::ThrowArgumentOutOfRangeException(EA::index);
    const int32_t size = core_.Count();
    if (detail::Sub32(size, index) < count) ThrowHelper::ThrowArgumentException(ER::Argument_InvalidOffLen);
    if (count <= 0) return;
    const int32_t rest = size - count;
    core_.SetCount(rest);
    core_.Move(index + count, index, rest - index);
    core_.Reset(rest, count);
  }
  void Reverse() {
    auto g = LockChange();
    Algo::ReverseU(core_, 0, core_.Count());
  }
  void Reverse(int32_t index, int32_t count) {
    auto g = LockChange();
    Algo::ReverseU(core_, index, count);
  }
  void Sort() { Sort(Comparer{}); }
  void Sort(const Comparer& comparer) {
    auto g = LockChange();
    Algo::SortU(core_, 0, core_.Count(), comparer);
  }
  void Sort(int32_t index, int32_t count, const Comparer& comparer) {
    auto g = LockChange();
    Algo::SortU(core_, index, count, comparer);
  }
  void Sort(const Comparison& comparison) {
    if (!comparison) ThrowHelper::ThrowArgumentNullException(EA::match);
    auto g = LockChange();
    const int32_t n = core_.Count();
    if (n > 0) {
      FunctorComparer<T> fc(comparison);
      Algo::SortRangeU(core_, 0, n, [&fc](const T& a, const T& b) { return fc.Compare(a, b); });
    }
  }
  Net::Array<T> ToArray() const {
    auto g = LockChange();
    const int32_t n = core_.Count();
    Net::Array<T> r(int64_t{n});
    for (int32_t i = 0; i < n; ++i) r[i] = core_.Get(i);
    return r;
  }

  // --- Reads without the list's lock ---

  template <class TOutput>
  BasicFastList<TOutput, NoListLock> ConvertAll(const Converter<TOutput>& converter) const {
    if (!converter) ThrowHelper::ThrowArgumentNullException(EA::converter);
    auto g = LockRead();
    const int32_t n = core_.Count();
    BasicFastList<TOutput, NoListLock> out(n);
    T v{};
    for (int32_t i = 0; i < n && core_.TryGet(i, v); ++i) out.Add(converter(v));
    return out;
  }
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
  ReadOnlyList<BasicFastList> AsReadOnly() const { return ReadOnlyList<BasicFastList>(*this); }
  Enumerator GetEnumerator() const { return Enumerator(*this); }
  detail::EnumeratorIterator<Enumerator> begin() const { return detail::EnumeratorIterator<Enumerator>(Enumerator(*this)); }
  std::default_sentinel_t end() const noexcept { return {}; }

  // Test hook: backing blocks retired by growth and not yet freed.
  size_t RetiredBlocksForTest() const noexcept { return core_.RetiredCount(); }

 private:
  template <class U, class P>
  friend class BasicFastList;

  detail::MaybeLock LockChange() const { return detail::MaybeLock(core_.RootIf(kLocked)); }
  detail::MaybeLock LockRead() const { return detail::MaybeLock(core_.RootIf(Core::kReadsLock)); }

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

  void AddU(T item, int32_t& index) {
    const int32_t size = core_.Count();
    index = size;
    if (size == core_.Capacity()) core_.EnsureCapacity(detail::Add32(size, 1));
    core_.Put(size, std::move(item));
    core_.SetCount(size + 1);
  }
  void InsertU(int32_t index, T item) {
    const int32_t size = core_.Count();
    if (index > size) return;
    if (index < 0) ThrowHelper::ThrowArgumentOutOfRangeException(EA::index);
    if (size == core_.Capacity()) core_.EnsureCapacity(detail::Add32(size, 1));
    core_.Move(index, index + 1, size - index);
    core_.Put(index, std::move(item));
    core_.SetCount(size + 1);
  }
  template <class R>
  void InsertRangeU(int32_t index, const R& collection) {
    if (index > core_.Count()) return;
    if (index < 0) ThrowHelper::ThrowArgumentOutOfRangeException(EA::index);
    if constexpr (std::ranges::sized_range<const R>) {
      InsertCountedU(index, detail::CopySource<T>(collection));
    } else {
      for (auto&& v : collection) InsertU(index++, static_cast<T>(v));
    }
  }
  void InsertCountedU(int32_t index, std::vector<T> items) {
    if (items.size() > static_cast<size_t>(INT32_MAX)) Net::detail::ThrowArrayNegativeLength();
    const auto n = static_cast<int32_t>(items.size());
    if (n <= 0) return;
    const int32_t size = core_.Count();
    if (int64_t{size} + n > INT32_MAX) Net::detail::ThrowArrayNegativeLength();
    core_.EnsureCapacity(size + n);
    core_.Move(index, index + n, size - index);
    for (int32_t i = 0; i < n; ++i) core_.Put(index + i, std::move(items[static_cast<size_t>(i)]));
    core_.SetCount(size + n);
  }
  // The list inserted into itself: the old elements before index, the whole
  // old list, then the old elements from index on.
  void InsertSelfU(int32_t index) {
    const int32_t n = core_.Count();
    if (n <= 0) return;
    if (int64_t{n} * 2 > INT32_MAX) Net::detail::ThrowArrayNegativeLength();
    core_.EnsureCapacity(n * 2);
    core_.Move(index, index + n, n - index);
    core_.Copy(0, index, index);
    core_.Copy(index + n, index * 2, n - index);
    core_.SetCount(n * 2);
  }
  bool RemoveAtU(int32_t index) {
    const int32_t size = core_.Count();
    if (index < 0 || index >= size) return false;
    const int32_t last = size - 1;
    core_.SetCount(last);
    if (index < last) core_.Put(index, core_.Get(last));
    core_.Reset(last, 1);
    return true;
  }
  Core core_;
};

// The list for one owner, or for callers that guard it with a lock of their own.
template <class T>
using FastList = BasicFastList<T, NoListLock>;

}  // namespace Net::System
