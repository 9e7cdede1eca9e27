/*
 * Builds a growable list from two layers: the inherited ListReads owns the storage core and the
 * searches, and the class here adds changes, bulk copies and enumeration on top. The lock policy
 * picks both the core's storage form and whether LockChange takes SyncRoot. A changing method
 * takes that lock first, then checks its arguments against the current Count, then edits slots
 * through the core or the shared algorithms. Indexing and enumeration go through ReadAt instead,
 * which tests the index against Count and the block and locks only when the element type needs it.
 */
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
#include "collections/detail/list_reads.h"
#include "collections/throw_helper.h"
#include "platform/core/array.h"
#include "platform/core/list.h"

namespace Net::System {

// Lock policies of BasicFastList.
struct NoListLock {
  // Leaves the core with a plain count and block pointer, makes LockChange a no-op and enables the
  // constructors that take a capacity or a source.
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
  // Keeps a pointer, not a copy, so the list must outlive the view and stay at the same address.
  // Later changes to the list show through it.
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
class BasicFastList : public detail::ListReads<T, detail::ListCore<T, LockPolicy::kLocked>> {
  static constexpr bool kLocked = LockPolicy::kLocked;
  using Core = detail::ListCore<T, kLocked>;
  using Base = detail::ListReads<T, Core>;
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
  using ItemsView = typename Base::ItemsView;
  // Whether reads of this list take SyncRoot (a locked list of a T that has
  // no lock-free atomic form).
  static constexpr bool kReadsLock = Core::kReadsLock;

  // Keeps an index into the live list, with no check for changes made meanwhile. After visiting
  // slot 0 of [a, b, c], RemoveAt(0) leaves [c, b]; the next step reads b and c is never visited.
  class Enumerator {
   public:
    explicit Enumerator(const BasicFastList& list) : list_(&list) {}
    bool MoveNext() {
      T v{};
      // Each step does its own bounds test and read in ReadAt, so no lock is held between steps
      // and the loop body may change the list.
      if (list_->ReadAt(index_, v)) {
        current_ = std::move(v);
        ++index_;
        return true;
      }
      current_ = T{};
      // Parks the index one past Count, so a further call fails again while the list does not
      // grow. Add32 wraps where a signed addition could overflow.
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
  explicit BasicFastList(int32_t capacity) requires(!kLocked) {
    // Only the block is sized here; Count stays 0. A capacity of 0 keeps the shared empty block
    // and allocates nothing.
    if (capacity < 0) ThrowHelper::ThrowArgumentOutOfRangeException(EA::capacity);
    if (capacity > 0) core_.Replace(capacity, true);
  }
  explicit BasicFastList(const Net::Array<T>& collection) requires(!kLocked) {
    if (collection.IsNull()) ThrowHelper::ThrowArgumentNullException(EA::collection);
    FillFrom(std::vector<T>(collection.begin(), collection.end()));
  }
  template <detail::SourceRange<T> R>
  explicit BasicFastList(const R& collection) requires(!kLocked) {
    // A source that knows its size is copied out first and gets a block of exactly that length;
    // one that does not is appended element by element.
    if constexpr (std::ranges::sized_range<const R>) {
      FillFrom(detail::CopySource<T>(collection));
    } else {
      for (auto&& v : collection) Add(static_cast<T>(v));
    }
  }
  // Braces prefer this constructor: FastList<int>{5} holds the single element 5, while
  // FastList<int>(5) is empty with Capacity 5.
  BasicFastList(std::initializer_list<T> items) requires(!kLocked) { FillFrom(std::vector<T>(items)); }
  BasicFastList(const BasicFastList&) = delete;
  BasicFastList& operator=(const BasicFastList&) = delete;
  // Exclusive: nothing may use the source meanwhile.
  BasicFastList(BasicFastList&&) noexcept = default;

  // --- Element access (no lock) ---

  // The element, or T{} at or past Count. A negative index raises
  // IndexOutOfRangeError.
  T operator[](int32_t index) const {
    // Must come before ReadAt, which reports a negative index as a plain miss and would turn it
    // into T{}. With Count 3, index 2 gives the element, 3 gives T{} and -1 throws.
    if (index < 0) Net::detail::ThrowArrayIndex();
    T v{};
    if (!ReadAt(index, v)) return T{};
    return v;
  }
  // The indexer write.
  void Set(int32_t index, T value) {
    auto g = LockRead();
    // One unsigned comparison refuses both ends: -1 becomes 4294967295, which no Count exceeds,
    // and an index equal to Count fails too. Put itself checks nothing.
    if (!detail::Above(core_.Count(), index)) ThrowHelper::ThrowArgumentOutOfRangeException(EA::index);
    core_.Put(index, std::move(value));
  }

  // --- The 24 changing and bulk operations (locked in FastListSafe) ---

  void Add(T item) {
    auto g = LockChange();
    Algo::AddU(core_, std::move(item));
  }
  void Add(T item, int32_t& index) {
    auto g = LockChange();
    // Read under the same lock as the append, so no other locked Add can take this position in
    // between.
    index = core_.Count();
    Algo::AddU(core_, std::move(item));
  }
  void AddRange(const Net::Array<T>& collection) {
    auto g = LockChange();
    if (collection.IsNull()) return;
    Algo::InsertCountedU(core_, core_.Count(), std::vector<T>(collection.begin(), collection.end()));
  }
  void AddRange(const BasicFastList& collection) {
    if (&collection == this) {
      auto g = LockChange();
      Algo::InsertSelfU(core_, core_.Count());
      return;
    }
    // The snapshot takes and releases the source's lock before this list's lock is taken. Holding
    // both could deadlock when two threads run a.AddRange(b) and b.AddRange(a).
    Net::Array<T> copy = collection.ToArray();
    auto g = LockChange();
    Algo::InsertCountedU(core_, core_.Count(), std::vector<T>(copy.begin(), copy.end()));
  }
  template <detail::SourceRange<T> R>
  void AddRange(const R& collection) {
    auto g = LockChange();
    InsertRangeU(core_.Count(), collection);
  }
  int32_t BinarySearch(int32_t index, int32_t count, const T& item, const Comparer& comparer) const {
    // Only reads, yet takes the lock for changes, so that no locked operation reorders or shifts
    // elements between probes.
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
    Algo::ClearU(core_);
  }
  void CopyTo(const Net::Array<T>& array) const { CopyTo(array, 0); }
  void CopyTo(int32_t index, const Net::Array<T>& array, int32_t arrayIndex, int32_t count) const {
    auto g = LockChange();
    // With 5 elements, index 3 leaves 2, so a count of 3 is refused.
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
    // Held across every callback. SyncRoot is recursive, so the action may call back into this
    // list on the same thread, while locked operations on other threads wait.
    auto g = LockChange();
    // Get returns a copy, so the action's argument stays valid even if the action removes that
    // element or makes the block grow. Testing Count before each Get also ends the loop if the
    // action shrinks the list.
    for (int32_t i = 0; i < core_.Count(); ++i) action(core_.Get(i));
  }
  // Null for a negative index or count; OverflowError for an index past Count.
  Net::Array<T> GetRange(int32_t index, int32_t count) const {
    auto g = LockChange();
    return Algo::GetRangeU(core_, index, count);
  }
  // Takes min(count, Count - index) elements out, in order; null when that
  // is 0 or less.
  Net::Array<T> GetRemoveRange(int32_t index, int32_t count) {
    auto g = LockChange();
    const int32_t size = core_.Count();
    // With 5 elements, index 3 and count 10 give min(10, 2) = 2, and index 7 gives -2, hence null.
    const int32_t n = std::min(count, detail::Sub32(size, index));
    if (n <= 0) return nullptr;
    // Reached only with a positive n: index -1 with count 2 throws, but with count 0 it has
    // already returned null.
    if (index < 0) ThrowHelper::ThrowArgumentOutOfRangeException(EA::index);
    return Algo::TakeRangeU(core_, index, n);
  }
  void Insert(int32_t index, T item) {
    auto g = LockChange();
    Algo::InsertU(core_, index, std::move(item));
  }
  void InsertRange(int32_t index, const Net::Array<T>& collection) {
    auto g = LockChange();
    // A null array or an index that is refused leaves the list unchanged without an error.
    if (collection.IsNull() || !Algo::CheckInsertIndex(core_, index)) return;
    Algo::InsertCountedU(core_, index, std::vector<T>(collection.begin(), collection.end()));
  }
  void InsertRange(int32_t index, const BasicFastList& collection) {
    if (&collection == this) {
      auto g = LockChange();
      if (!Algo::CheckInsertIndex(core_, index)) return;
      Algo::InsertSelfU(core_, index);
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
    // The search and the removal share one lock, so the index cannot go stale between them. A
    // search that finds nothing gives a negative index, which RemoveAtU turns into false.
    return RemoveAtU(Algo::IndexOfU(core_, item, 0, core_.Count()));
  }
  // Removes every matching element, keeping the others in order. `match`
  // runs once per element, in index order, before anything changes.
  int32_t RemoveAll(const Predicate& match) {
    if (!match) ThrowHelper::ThrowArgumentNullException(EA::match);
    auto g = LockChange();
    bool any;
    return Algo::RemoveAllU(core_, match, any);
  }
  void RemoveAt(int32_t index) {
    auto g = LockChange();
    RemoveAtU(index);
  }
  void RemoveRange(int32_t index, int32_t count) {
    auto g = LockChange();
    if (index < 0) ThrowHelper::ThrowArgumentOutOfRangeException(EA::index);
    const int32_t size = core_.Count();
    // Also refuses an index past Count: 5 - 7 = -2 is below a count of 0. A negative count can
    // pass here and then returns below with nothing removed.
    if (detail::Sub32(size, index) < count) ThrowHelper::ThrowArgumentException(ER::Argument_InvalidOffLen);
    if (count <= 0) return;
    const int32_t rest = size - count;
    // Unlike RemoveAt, this keeps the order. Removing 2 at index 1 from [a, b, c, d, e] sets Count
    // to 3, moves d and e down to slots 1 and 2, then resets slots 3 and 4 so they no longer hold
    // on to old values.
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
    Algo::SortComparisonU(core_, comparison);
  }
  Net::Array<T> ToArray() const {
    auto g = LockChange();
    // Read once under the lock, so the array's length matches the elements copied. AddRange and
    // InsertRange rely on this when they snapshot another list.
    const int32_t n = core_.Count();
    Net::Array<T> r(int64_t{n});
    for (int32_t i = 0; i < n; ++i) r[i] = core_.Get(i);
    return r;
  }

  // --- Reads without the list's lock ---

  template <class TOutput>
  BasicFastList<TOutput, NoListLock> ConvertAll(const Converter<TOutput>& converter) const {
    if (!converter) ThrowHelper::ThrowArgumentNullException(EA::converter);
    // The converter runs under SyncRoot only when kReadsLock is set. The result is an unlocked
    // list in either case.
    auto g = LockRead();
    return Algo::template ConvertAllU<BasicFastList<TOutput, NoListLock>>(core_, converter);
  }
  ReadOnlyList<BasicFastList> AsReadOnly() const { return ReadOnlyList<BasicFastList>(*this); }
  Enumerator GetEnumerator() const { return Enumerator(*this); }
  // Building the iterator already calls MoveNext, so the first element is read here and an empty
  // list equals end() at once.
  detail::EnumeratorIterator<Enumerator> begin() const {
    return detail::EnumeratorIterator<Enumerator>(Enumerator(*this));
  }
  std::default_sentinel_t end() const noexcept { return {}; }

 private:
  template <class U, class P>
  friend class BasicFastList;

  using Base::core_;
  using Base::FillFrom;
  using Base::LockRead;
  using Base::ReadAt;

  // RootIf gives null for the unlocked policy, and MaybeLock then does nothing, so the same method
  // bodies serve both policies.
  detail::MaybeLock LockChange() const { return detail::MaybeLock(core_.RootIf(kLocked)); }

  // The caller holds the lock. A refused index returns before the source is read.
  template <class R>
  void InsertRangeU(int32_t index, const R& collection) {
    if (!Algo::CheckInsertIndex(core_, index)) return;
    if constexpr (std::ranges::sized_range<const R>) {
      // The source is copied in full before the list changes, so an exception while reading it
      // leaves the list as it was.
      Algo::InsertCountedU(core_, index, detail::CopySource<T>(collection));
    } else {
      // Advancing the index keeps the source order: x, y at index 1 of [a, b] gives [a, x, b],
      // then [a, x, y, b]. If the source throws midway, the elements inserted so far remain.
      for (auto&& v : collection) Algo::InsertU(core_, index++, static_cast<T>(v));
    }
  }
  // The caller holds the lock. For [a, b, c, d] and index 1, Count becomes 3, d is copied into
  // slot 1 and slot 3 is reset, leaving [a, d, c]. The cost does not depend on the length, but the
  // order is not kept.
  bool RemoveAtU(int32_t index) {
    const int32_t size = core_.Count();
    if (index < 0 || index >= size) return false;
    const int32_t last = size - 1;
    core_.SetCount(last);
    // Get does not test Count, so the last slot can still be read after Count has dropped.
    // Removing the last element needs only the reset.
    if (index < last) core_.Put(index, core_.Get(last));
    core_.Reset(last, 1);
    return true;
  }
};

// The list for one owner, or for callers that guard it with a lock of their own.
template <class T>
using FastList = BasicFastList<T, NoListLock>;

}  // namespace Net::System
