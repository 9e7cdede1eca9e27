/*
 * Reads a range of characters from either a string builder or a string view, whichever the slice
 * was made from, and offers searching, splitting, comparing and number parsing on it. Reading goes
 * through At, which picks the source. _start and _end are positions in that source, not in the
 * slice, with _end exclusive; most searches subtract _start before they return. Substring,
 * TrimStart and the split methods make new slices over the same source instead of building new
 * text. Lists from SplitPoolList go back through DelSliceList.
 */
#include "launcher/string_slice.h"

#include "platform/core/errors.h"
#include "platform/text/white_space.h"

namespace {
[[noreturn]] void ThrowIndex() { throw Net::IndexOutOfRangeError("Index was outside the bounds of the array."); }
}  // namespace

StringSlice::StringSlice(std::u16string_view str) : StringSlice(nullptr, str, 0, static_cast<int32_t>(str.size())) {}

StringSlice::StringSlice(std::u16string_view str, int32_t start, int32_t end) : StringSlice(nullptr, str, start, end) {}

// A null builder gets length 0 here so that the delegated constructor can report it.
StringSlice::StringSlice(const Net::StringBuilder* sb) : StringSlice(sb, 0, sb ? sb->Length() : 0) {}

StringSlice::StringSlice(const Net::StringBuilder* sb, int32_t start, int32_t end)
    : StringSlice(sb, std::u16string_view(), start, end) {
  if (!sb) throw Net::ArgumentNullError("sb");
}

// Takes a position in the source and checks it against the whole source, not against the slice.
// Keeping within _start and _end is up to the callers.
char16_t StringSlice::At(int32_t pos) const {
  if (_sb) return (*_sb)[pos];  // checked by the builder
  if (pos < 0 || static_cast<size_t>(pos) >= _str.size()) ThrowIndex();
  return _str[static_cast<size_t>(pos)];
}

// The start counts from the beginning of this slice: on the range 2 to 6, Substring(1, 2) covers 3
// to 5. The new range is not compared with _end here.
StringSlice StringSlice::Substring(int32_t start, int32_t length) const {
  return StringSlice(_sb, _str, _start + start, _start + start + length);
}

StringSlice StringSlice::Substring(int32_t start) const { return StringSlice(_sb, _str, _start + start, _end); }

StringSlice StringSlice::TrimStart() const {
  for (int32_t p = _start; p < _end; ++p) {
    if (!Net::IsWhiteSpace(At(p))) return StringSlice(_sb, _str, p, _end);
  }
  // When nothing but white space is found, the result is a default slice and no longer refers to
  // the source.
  return StringSlice();
}

std::u16string StringSlice::ToString() const {
  std::u16string out;
  // Must come before reserve, where a negative length would turn into a huge unsigned size.
  if (length_ <= 0) return out;
  out.reserve(static_cast<size_t>(length_));
  for (int32_t p = _start; p < _end; ++p) out.push_back(At(p));
  return out;
}

// loc is a position in the source. This does not look at _end, so callers first make sure that the
// expected text fits.
bool StringSlice::OccursAt(std::u16string_view expected, int32_t loc) const {
  for (size_t k = 0; k < expected.size(); ++k) {
    if (At(loc + static_cast<int32_t>(k)) != expected[k]) return false;
  }
  return true;
}

bool StringSlice::OccursAt(const StringSlice& expected, int32_t loc) const {
  for (int32_t k = 0; k < expected.length_; ++k) {
    if (At(loc + k) != expected[k]) return false;
  }
  return true;
}

int32_t StringSlice::IndexOf(std::u16string_view str) const {
  if (str.data() == nullptr) throw Net::ArgumentNullError("str");
  const auto n = static_cast<int32_t>(str.size());
  // The bound keeps a match inside the slice even when the source continues behind it. An empty
  // text, as opposed to a null one, is found at 0.
  for (int32_t p = _start; p + n <= _end; ++p) {
    if (OccursAt(str, p)) return p - _start;
  }
  return -1;
}

int32_t StringSlice::IndexOf(const StringSlice& str) const {
  for (int32_t p = _start; p + str.length_ <= _end; ++p) {
    if (OccursAt(str, p)) return p - _start;
  }
  return -1;
}

int32_t StringSlice::IndexOf(char16_t c) const {
  for (int32_t p = _start; p < _end; ++p) {
    if (At(p) == c) return p - _start;
  }
  return -1;
}

// Differs from IndexOf in its result: this is the position in the source. For "abc" on the range 2
// to 5, 'b' gives 3 here and 1 there.
int32_t StringSlice::IndexOf2(char16_t c) const {
  for (int32_t p = _start; p < _end; ++p) {
    if (At(p) == c) return p;
  }
  return -1;
}

int32_t StringSlice::IndexOfAny(std::span<const char16_t> options) const {
  if (options.data() == nullptr) throw Net::ArgumentNullError("options");
  for (int32_t p = _start; p < _end; ++p) {
    char16_t c = At(p);
    for (char16_t o : options) {
      if (o == c) return p - _start;
    }
  }
  return -1;
}

bool StringSlice::StartsWith(std::u16string_view expected) const {
  // The length is tested first, or a match could use characters behind the end of the slice.
  if (length_ < static_cast<int32_t>(expected.size())) return false;
  return OccursAt(expected, _start);
}

bool StringSlice::StartsWith(const StringSlice& expected) const {
  if (length_ < expected.length_) return false;
  return OccursAt(expected, _start);
}

// Shared by both split methods. c marks the start of the current piece and b runs ahead to the
// next separator. Two neighbouring separators give an empty piece between them.
template <typename Out>
void StringSlice::SplitInto(char16_t separator, int32_t max, bool listLimit, Out& out) const {
  int32_t c = _start;
  for (int32_t b = _start; b < _end; ++b) {
    if (At(b) != separator) continue;
    out.push_back(StringSlice(_sb, _str, c, b));
    c = b + 1;
    const auto pieces = static_cast<int64_t>(out.size());
    // Stops one piece early so that the rest stays whole: "a,b,c,d" with max 3 gives "a", "b" and
    // "c,d". With listLimit a max of 0 or less means no limit; without it, such a max ends the
    // loop at the first separator.
    if (listLimit ? (max > 0 && pieces >= static_cast<int64_t>(max) - 1) : pieces >= static_cast<int64_t>(max) - 1)
      break;
  }
  // Nothing is added when the text ends with a separator, so "a," gives just "a".
  if (c < _end) out.push_back(StringSlice(_sb, _str, c, _end));
}

std::unique_ptr<StringSlice::SliceList> StringSlice::SplitPoolList(char16_t separator, int32_t max) const {
  // The list must be empty, since SplitInto counts its entries against max. The caller owns it
  // until DelSliceList takes it back.
  auto list = PoolSliceList();
  SplitInto(separator, max, true, *list);
  return list;
}

std::vector<StringSlice> StringSlice::Split(char16_t separator, int32_t max) const {
  std::vector<StringSlice> out;
  SplitInto(separator, max, false, out);
  return out;
}

RingPool<StringSlice::SliceList, StringSlice::kMaxPooledLists>& StringSlice::ListSlicePool() {
  static auto* pool = new RingPool<SliceList, kMaxPooledLists>();
  return *pool;
}

std::unique_ptr<StringSlice::SliceList> StringSlice::PoolSliceList() {
  auto list = ListSlicePool().TakeOldest();
  return list ? std::move(list) : std::make_unique<SliceList>();
}

void StringSlice::DelSliceList(std::unique_ptr<SliceList>& listslice) {
  if (!listslice) return;
  // Cleared before it enters the pool, because PoolSliceList hands lists out as they are.
  listslice->clear();
  ListSlicePool().Put(std::move(listslice));  // dropped when the pool is full
  listslice.reset();
}

bool StringSlice::Equals(const StringSlice& other) const {
  if (length_ != other.length_) return false;
  for (int32_t k = 0; k < length_; ++k) {
    if ((*this)[k] != other[k]) return false;
  }
  return true;
}

// Uses the characters alone, so equal slices of different sources get the same hash. "ab" gives
// (97 * 31 + 98) * 31 = 96255; longer texts wrap around, which is well defined for unsigned
// values.
int32_t StringSlice::GetHashCode() const {
  uint32_t h = 0;
  for (int32_t p = _start; p < _end; ++p) h = (h + At(p)) * 31u;
  return static_cast<int32_t>(h);
}

int32_t StringSlice::Compare(const StringSlice& a, const StringSlice& b) {
  const int32_t n = std::min(a.length_, b.length_);
  for (int32_t k = 0; k < n; ++k) {
    char16_t x = a[k], y = b[k];
    // Orders by UTF-16 unit value, without regard to language or case: "ab" against "ad" gives -2.
    // If one slice is the beginning of the other, the shorter comes first.
    if (x != y) return static_cast<int32_t>(x) - static_cast<int32_t>(y);
  }
  return a.length_ < b.length_ ? -1 : (a.length_ > b.length_ ? 1 : 0);
}

int32_t StringSlice::FirstPoint() const {
  for (int32_t p = _start; p < _end; ++p) {
    if (At(p) == u'.') return p;
  }
  // Without a point the end is returned, so the parsers can treat what lies before it as the
  // integer part in both cases.
  return _end;
}

// The integer part read right to left in the result's wrapping arithmetic
// (done unsigned, so "-2147483648" comes out exact).
template <typename U>
U StringSlice::ParseIntegral() const {
  // scale is the weight of the current digit. "-12.7" starts left of the point with 2 * 1, adds 1
  // * 10, then meets "-" and returns -12. Another character ends the number there, so "a12" gives
  // 12; without digits the result is 0.
  U sum = 0, scale = 1;
  for (int32_t p = FirstPoint() - 1; p >= _start; --p) {
    char16_t c = At(p);
    if (c >= u'0' && c <= u'9') {
      sum += static_cast<U>(c - u'0') * scale;
      scale *= 10;
      continue;
    }
    if (c == u'-') return static_cast<U>(0) - sum;
    break;
  }
  return sum;
}

// Too large a number wraps instead of failing: "4294967297" gives 1.
int32_t StringSlice::ToInt32() const { return static_cast<int32_t>(ParseIntegral<uint32_t>()); }

int64_t StringSlice::ToInt64() const { return static_cast<int64_t>(ParseIntegral<uint64_t>()); }

uint64_t StringSlice::ToUInt64() const {
  // A stopping "-" makes the unsigned result 0.
  for (int32_t p = FirstPoint() - 1; p >= _start; --p) {
    char16_t c = At(p);
    if (c >= u'0' && c <= u'9') continue;
    if (c == u'-') return 0;
    break;
  }
  // Reached only if no "-" directly precedes the digits, so the parser won't negate here.
  return ParseIntegral<uint64_t>();
}

double StringSlice::ToDouble() const {
  const int32_t point = FirstPoint();
  double sum = 0;
  // False when there is no point, or nothing behind it; the decimals then count as 0.
  if (point + 1 < _end) {
    double div = 10;
    for (int32_t p = point + 1; p < _end; ++p) {
      char16_t c = At(p);
      if (c >= u'0' && c <= u'9') {
        // Decimals are read left to right with a growing divisor: "2.25" adds 2 / 10 and 5 / 100.
        // Another character ends them, so exponents are not read and "1.5e3" gives 1.5.
        sum += (c - u'0') / div;
        div *= 10;
        continue;
      }
      if (c == u'-') sum = -sum;
      break;
    }
  }
  double scale = 1;
  for (int32_t p = point - 1; p >= _start; --p) {
    char16_t c = At(p);
    if (c >= u'0' && c <= u'9') {
      sum += (c - u'0') * scale;
      scale *= 10;
      continue;
    }
    // The sign is met last, when sum already holds both parts, so "-2.25" negates the whole 2.25.
    if (c == u'-') return -sum;
    break;
  }
  return sum;
}
