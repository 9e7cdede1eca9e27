/*
 * Implements list operations as stateless static templates that reach elements only through the
 * Core's own calls, such as Get, TryGet, Put, Move and Reset. Operations that grow the list make
 * room first, then shift the tail, fill the gap and raise the count last. Those that shrink it
 * lower the count before they reset the vacated slots at the end. Sorting in either form ends in
 * SortRangeU, which needs a three-way comparison: negative, zero or positive. Some methods check
 * their range themselves, while others rely on the caller for it.
 */
#pragma once
// The searches, copies and reorderings that FastList, FastListSafe and
// ListSafe share, over a ListCore. The callers hold whatever lock applies.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "collections/detail/list_core.h"
#include "collections/throw_helper.h"
#include "platform/core/array.h"

namespace Net::System {

// A comparer over one comparison function.
template <class T>
class FunctorComparer {
 public:
  using Comparison = std::function<int(const T&, const T&)>;
  // An empty comparison is accepted here, but calling it throws std::bad_function_call; there is
  // no fallback to the default ordering as in SortComparer.
  explicit FunctorComparer(Comparison c) : comparison(std::move(c)) {}
  int Compare(const T& x, const T& y) const { return comparison(x, y); }
  int operator()(const T& x, const T& y) const { return comparison(x, y); }

  Comparison comparison;
};

// A comparer: an int(const T&, const T&) function, or none for the default
// ordering of T. Its own type, so Sort(comparer) and Sort(comparison) stay
// apart.
template <class T>
class SortComparer {
 public:
  SortComparer() = default;
  SortComparer(std::nullptr_t) {}  // NOLINT: null is the default ordering
  explicit SortComparer(std::function<int(const T&, const T&)> compare) : compare_(std::move(compare)) {}
  // Copies just the comparison function, so the comparer need not outlive this object. If that
  // function is empty, the result is the default ordering.
  explicit SortComparer(const FunctorComparer<T>& comparer) : compare_(comparer.comparison) {}

  int Compare(const T& x, const T& y) const { return compare_ ? compare_(x, y) : detail::DefaultCompare(x, y); }
  int operator()(const T& x, const T& y) const { return Compare(x, y); }
  bool IsDefault() const noexcept { return !compare_; }

 private:
  std::function<int(const T&, const T&)> compare_;
};

namespace detail {

// Checks that count elements fit into array from arrayIndex on. With length 10, arrayIndex 7 and
// count 4, only 3 slots remain and it throws. An arrayIndex past the end leaves a negative
// remainder, so it throws even for count 0.
template <class T>
void CheckArrayCopy(const Net::Array<T>& array, int32_t arrayIndex, int32_t count) {
  if (array.IsNull()) ThrowHelper::ThrowArgumentNullException(ExceptionArgument::array);
  if (arrayIndex < 0) ThrowHelper::ThrowArgumentOutOfRangeException(ExceptionArgument::arrayIndex);
  if (count < 0) ThrowHelper::ThrowArgumentOutOfRangeException(ExceptionArgument::count);
  if (Sub32(array.Length(), arrayIndex) < count) {
    ThrowHelper::ThrowArgumentException(ExceptionResource::Arg_ArrayPlusOffTooSmall);
  }
}

template <class T, class Core>
struct ListAlgorithms {
  using EA = ExceptionArgument;
  using ER = ExceptionResource;
  using Predicate = std::function<bool(const T&)>;

  static void CopyOutU(const Core& core, int32_t index, const Net::Array<T>& array, int32_t arrayIndex, int32_t count) {
    // CheckArrayCopy tests for null again, but testing here first means a null array is reported
    // ahead of a negative index.
    if (array.IsNull()) ThrowHelper::ThrowArgumentNullException(EA::array);
    if (index < 0) ThrowHelper::ThrowArgumentOutOfRangeException(EA::index);
    detail::CheckArrayCopy(array, arrayIndex, count);
    for (int32_t i = 0; i < count; ++i) array[arrayIndex + i] = core.Get(index + i);
  }
  static void CheckRange(const Core& core, int32_t index, int32_t count) {
    if (index < 0) ThrowHelper::ThrowArgumentOutOfRangeException(EA::index);
    if (count < 0) ThrowHelper::ThrowArgumentOutOfRangeException(EA::count);
    // Subtracting avoids the overflow that index + count could cause. With Count 5, index 5 and
    // count 0 pass, while index 4 and count 2 throw because 1 < 2.
    if (core.Count() - index < count) ThrowHelper::ThrowArgumentException(ER::Argument_InvalidOffLen);
  }
  // The range must already be sorted by the same comparer. Among equal elements it returns
  // whichever it meets, not necessarily the first. A miss returns the complement of the insertion
  // point, which is always negative: searching 10, 20, 30 for 25 ends with lo = 2 and returns ~2 =
  // -3. An empty range gives ~index.
  static int32_t BinarySearchU(const Core& core, int32_t index, int32_t count, const T& item,
                               const SortComparer<T>& comparer) {
    CheckRange(core, index, count);
    int32_t lo = index;
    int32_t hi = index + count - 1;
    while (lo <= hi) {
      // Halving the distance keeps the sum within int32_t, which lo + hi might exceed.
      const int32_t mid = lo + ((hi - lo) >> 1);
      const T element = core.Get(mid);
      const int c = comparer.Compare(element, item);
      if (c == 0) return mid;
      if (c < 0) {
        lo = mid + 1;
      } else {
        hi = mid - 1;
      }
    }
    return ~lo;
  }
  static void ReverseU(Core& core, int32_t index, int32_t count) {
    CheckRange(core, index, count);
    // Swaps inwards from both ends; the middle element of an odd count stays put. For count 0, j
    // starts below i and nothing happens.
    for (int32_t i = index, j = index + count - 1; i < j; ++i, --j) {
      T a = core.Get(i);
      core.Put(i, core.Get(j));
      core.Put(j, std::move(a));
    }
  }
  static void SortU(Core& core, int32_t index, int32_t count, const SortComparer<T>& comparer) {
    CheckRange(core, index, count);
    SortRangeU(core, index, count, comparer);
  }
  // Sorts a copy and writes it back, so a throwing comparer changes nothing.
  template <class Cmp>
  static void SortRangeU(Core& core, int32_t index, int32_t count, const Cmp& cmp) {
    // With fewer than two elements the comparer is never called.
    if (count < 2) return;
    std::vector<T> tmp;
    tmp.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) tmp.push_back(core.Get(index + i));
    // std::sort is not stable, so elements that compare equal may change their relative order. The
    // comparer must give a consistent ordering.
    std::sort(tmp.begin(), tmp.end(), [&cmp](const T& a, const T& b) { return cmp(a, b) < 0; });
    for (int32_t i = 0; i < count; ++i) core.Put(index + i, std::move(tmp[static_cast<size_t>(i)]));
  }
  // Does not check the range; the caller does. Positions for which TryGet returns false are
  // skipped rather than ending the search.
  static int32_t IndexOfU(const Core& core, const T& item, int32_t index, int32_t count) {
    T v{};
    for (int32_t i = index; i < index + count; ++i) {
      if (core.TryGet(i, v) && v == item) return i;
    }
    return -1;
  }
  // Walks downwards from index, so index 4 with count 3 looks at 4, 3 and 2.
  static int32_t LastIndexOfU(const Core& core, const T& item, int32_t index, int32_t count) {
    T v{};
    for (int32_t i = index; i > index - count; --i) {
      if (core.TryGet(i, v) && v == item) return i;
    }
    return -1;
  }
  static int32_t LastIndexOfChecked(const Core& core, const T& item, int32_t index, int32_t count) {
    const int32_t size = core.Count();
    if (size != 0 && index < 0) ThrowHelper::ThrowArgumentOutOfRangeException(EA::index);
    if (size != 0 && count < 0) ThrowHelper::ThrowArgumentOutOfRangeException(EA::count);
    // An empty list answers -1 whatever index and count are, which is why the two checks above
    // apply only when size is not 0.
    if (size == 0) return -1;
    if (index >= size) ThrowHelper::ThrowArgumentOutOfRangeException(EA::index);
    // Only index + 1 elements lie at or below index: from index 2, a count of 3 is allowed and 4
    // throws.
    if (count > index + 1) ThrowHelper::ThrowArgumentOutOfRangeException(EA::count);
    return LastIndexOfU(core, item, index, count);
  }
  static int32_t FindIndexChecked(const Core& core, int32_t startIndex, int32_t count, const Predicate& match) {
    const int32_t size = core.Count();
    if (detail::Above(startIndex, size)) ThrowHelper::ThrowArgumentOutOfRangeException(EA::startIndex);
    // Compares against size - count so that no sum can overflow. With size 5 and count 2, the last
    // valid start is 3.
    if (count < 0 || startIndex > size - count) ThrowHelper::ThrowArgumentOutOfRangeException(EA::count);
    if (!match) ThrowHelper::ThrowArgumentNullException(EA::match);
    T v{};
    for (int32_t i = startIndex; i < startIndex + count; ++i) {
      if (core.TryGet(i, v) && match(v)) return i;
    }
    return -1;
  }
  static int32_t FindLastIndexChecked(const Core& core, int32_t startIndex, int32_t count, const Predicate& match) {
    // A null match is reported before any range error here, whereas FindIndexChecked checks the
    // range first.
    if (!match) ThrowHelper::ThrowArgumentNullException(EA::match);
    const int32_t size = core.Count();
    if (size == 0) {
      // For an empty list the only valid start is -1, one below the first slot; the count check
      // below then accepts just count 0.
      if (startIndex != -1) ThrowHelper::ThrowArgumentOutOfRangeException(EA::startIndex);
    } else if (!detail::Above(size, startIndex)) {
      ThrowHelper::ThrowArgumentOutOfRangeException(EA::startIndex);
    }
    // startIndex - count + 1 is the lowest index visited. From 2 with count 4 it is -1, so the
    // call throws.
    if (count < 0 || detail::Add32(detail::Sub32(startIndex, count), 1) < 0) {
      ThrowHelper::ThrowArgumentOutOfRangeException(EA::count);
    }
    T v{};
    for (int32_t i = startIndex; i > startIndex - count; --i) {
      if (core.TryGet(i, v) && match(v)) return i;
    }
    return -1;
  }

  // The changing steps both list kinds share; ListSafe raises its _version
  // after them.

  // False (quietly) for an index above Count; a negative index raises.
  static bool CheckInsertIndex(const Core& core, int32_t index) {
    if (index > core.Count()) return false;
    if (index < 0) ThrowHelper::ThrowArgumentOutOfRangeException(EA::index);
    return true;
  }
  // The item is taken by value, so growing the storage before it is stored cannot disturb it.
  static void AddU(Core& core, T item) {
    const int32_t size = core.Count();
    if (size == core.Capacity()) core.EnsureCapacity(detail::Add32(size, 1));
    core.Put(size, std::move(item));
    core.SetCount(size + 1);
  }
  // False for an index above Count (nothing inserted).
  static bool InsertU(Core& core, int32_t index, T item) {
    if (!CheckInsertIndex(core, index)) return false;
    const int32_t size = core.Count();
    if (size == core.Capacity()) core.EnsureCapacity(detail::Add32(size, 1));
    // Shifts the tail up one slot to open a gap: with 4 elements and index 1, the three from 1 on
    // move to 2. At index == Count nothing moves.
    core.Move(index, index + 1, size - index);
    core.Put(index, std::move(item));
    core.SetCount(size + 1);
    return true;
  }
  static void InsertCountedU(Core& core, int32_t index, std::vector<T> items) {
    // Must come before the narrowing cast, which would otherwise turn an oversized vector into a
    // wrong count. The index is not checked here, so callers need to pass one from 0 to Count.
    if (items.size() > static_cast<size_t>(INT32_MAX)) Net::detail::ThrowArrayNegativeLength();
    const auto n = static_cast<int32_t>(items.size());
    if (n <= 0) return;
    const int32_t size = core.Count();
    // Added in 64 bits, because the int32_t sum could overflow before the comparison.
    if (int64_t{size} + n > INT32_MAX) Net::detail::ThrowArrayNegativeLength();
    core.EnsureCapacity(size + n);
    core.Move(index, index + n, size - index);
    for (int32_t i = 0; i < n; ++i) core.Put(index + i, std::move(items[static_cast<size_t>(i)]));
    core.SetCount(size + n);
  }
  // The list inserted into itself: the old elements before index, the whole
  // old list, then the old elements from index on.
  static void InsertSelfU(Core& core, int32_t index) {
    const int32_t n = core.Count();
    if (n <= 0) return;
    if (int64_t{n} * 2 > INT32_MAX) Net::detail::ThrowArrayNegativeLength();
    core.EnsureCapacity(n * 2);
    // For A B C D and index 1, this moves B C D to slots 5 to 7. The first Copy then puts A into
    // slot 1, and the second fills slots 2 to 4 with B C D, giving A A B C D B C D. The second
    // Copy reads the tail from its new place, since the Move has already taken it from the old
    // one.
    core.Move(index, index + n, n - index);
    core.Copy(0, index, index);
    core.Copy(index + n, index * 2, n - index);
    core.SetCount(n * 2);
  }
  static void ClearU(Core& core) {
    // Read before the count drops to 0, since Reset needs the old extent.
    const int32_t n = core.Count();
    core.SetCount(0);
    core.Reset(0, n);
  }
  // Null for a negative index or count; OverflowError for an index past Count.
  static Net::Array<T> GetRangeU(const Core& core, int32_t index, int32_t count) {
    if (index < 0 || count < 0) return nullptr;
    // Clamps to what is left: Count 5, index 3 and count 10 give 2 elements, and index 5 gives an
    // empty array. An index of 7 makes n = -2, which the array constructor receives as its length.
    const int32_t n = std::min(count, detail::Sub32(core.Count(), index));
    Net::Array<T> r(int64_t{n});
    for (int32_t i = 0; i < n; ++i) r[i] = core.Get(index + i);
    return r;
  }
  // Copies out and removes the n (>= 0) elements from index, keeping order.
  static Net::Array<T> TakeRangeU(Core& core, int32_t index, int32_t n) {
    const int32_t size = core.Count();
    Net::Array<T> r(int64_t{n});
    for (int32_t i = 0; i < n; ++i) r[i] = core.Get(index + i);
    // The caller must ensure that index + n does not exceed Count. With 6 elements, index 1 and n
    // 2, rest is 4: three elements move from slot 3 to slot 1, then slots 4 and 5 are reset.
    const int32_t rest = size - n;
    core.SetCount(rest);
    core.Move(index + n, index, rest - index);
    core.Reset(rest, n);
    return r;
  }
  // Removes every matching element, keeping the others in order; `match`
  // runs once per element, in index order, before anything changes. `any`
  // tells whether some element matched.
  static int32_t RemoveAllU(Core& core, const Predicate& match, bool& any) {
    int32_t n = core.Count();
    // Decisions are recorded first and applied in a second pass, so a match that throws leaves the
    // elements as they were.
    std::vector<bool> gone(static_cast<size_t>(n));
    any = false;
    for (int32_t i = 0; i < n; ++i) {
      const bool hit = match(core.Get(i));
      gone[static_cast<size_t>(i)] = hit;
      any = any || hit;
    }
    if (!any) return 0;
    // match is caller code and may have shortened the list meanwhile, so the second pass stays
    // within the current Count.
    n = std::min(n, core.Count());
    int32_t free = 0;
    for (int32_t i = 0; i < n; ++i) {
      if (gone[static_cast<size_t>(i)]) continue;
      // Closes the gaps in place; free never passes i, so no unread element is overwritten.
      // Removing the even numbers from 1 2 3 4 writes 3 into slot 1, ends with free = 2, resets
      // slots 2 and 3 and returns 2.
      if (free != i) core.Put(free, core.Get(i));
      ++free;
    }
    const int32_t size = core.Count();
    core.SetCount(free);
    core.Reset(free, size - free);
    return size - free;
  }
  static void SortComparisonU(Core& core, const std::function<int(const T&, const T&)>& comparison) {
    const int32_t n = core.Count();
    if (n > 0) {
      // An empty comparison goes unnoticed for a single element. With two or more, it throws while
      // the copy is being sorted, before the core is written.
      FunctorComparer<T> fc(comparison);
      SortRangeU(core, 0, n, [&fc](const T& a, const T& b) { return fc.Compare(a, b); });
    }
  }
  // Out must be constructible from an element count and have an Add method. Unlike the searches,
  // this stops at the first index TryGet refuses, so the result can be shorter than n.
  template <class Out, class Converter>
  static Out ConvertAllU(const Core& core, const Converter& converter) {
    const int32_t n = core.Count();
    Out out(n);
    T v{};
    for (int32_t i = 0; i < n && core.TryGet(i, v); ++i) out.Add(converter(v));
    return out;
  }
};

}  // namespace detail
}  // namespace Net::System
