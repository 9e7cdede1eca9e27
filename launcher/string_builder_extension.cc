#include "launcher/string_builder_extension.h"

#include <algorithm>
#include <cmath>

#include "launcher/string_helper.h"
#include "platform/core/errors.h"
#include "platform/text/case_table.h"

namespace {

using Net::StringBuilder;

[[noreturn]] void ThrowIndex() { throw Net::IndexOutOfRangeError("Index was outside the bounds of the array."); }
[[noreturn]] void ThrowRange(const char* param) {
  throw Net::ArgumentOutOfRangeError(
      param, "Index was out of range. Must be non-negative and less than the size of the collection.");
}

char16_t Fold(char16_t c, bool ignoreCase) { return ignoreCase ? Net::ToLowerUnit(c) : c; }

// Sources of replacement characters.
int32_t Len(std::u16string_view v) { return static_cast<int32_t>(v.size()); }
int32_t Len(const StringBuilder* b) { return b->Length(); }
int32_t Len(const StringSlice& s) { return s.Length(); }
bool IsNull(std::u16string_view v) { return v.data() == nullptr; }
bool IsNull(const StringBuilder* b) { return b == nullptr; }
bool IsNull(const StringSlice&) { return false; }
char16_t CharAt(const StringBuilder* b, int32_t k) { return (*b)[k]; }
char16_t CharAt(const StringSlice& s, int32_t k) { return s[k]; }

// The digits of a double argument: truncated toward zero, through int64
// (saturating beyond it); "NaN", "Infinity", "-Infinity".
std::u16string DoubleArgText(double d) {
  if (std::isnan(d)) return u"NaN";
  if (std::isinf(d)) return d > 0 ? u"Infinity" : u"-Infinity";
  double t = std::trunc(d);
  if (t >= -2147483648.0 && t <= 2147483647.0) return StringHelper::IntToStr(static_cast<int32_t>(t));
  int64_t v =
      t >= 9223372036854775807.0 ? INT64_MAX : (t <= -9223372036854775808.0 ? INT64_MIN : static_cast<int64_t>(t));
  std::u16string out;
  uint64_t mag = v < 0 ? 0u - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  if (v < 0) out.push_back(u'-');
  out += StringHelper::UlongToStr(mag);
  return out;
}

std::u16string MakePlaceholder(int32_t j) { return u"{" + StringHelper::IntToStr(j) + u"}"; }

}  // namespace

std::vector<char16_t>& StringBuilderExtension::bufferCharArray() {
  static auto* scratch = new std::vector<char16_t>(256);
  return *scratch;
}

const std::u16string (&StringBuilderExtension::ParamNumArray())[18] {
  static const std::u16string names[18] = {u"{0}",  u"{1}",  u"{2}",  u"{3}",  u"{4}",  u"{5}",
                                           u"{6}",  u"{7}",  u"{8}",  u"{9}",  u"{10}", u"{11}",
                                           u"{12}", u"{13}", u"{14}", u"{15}", u"{16}", u"{17}"};
  return names;
}

// ---- inserting ----

namespace {

// Rewrites the tail of `sb` from `startIndex` with `ins` characters of
// `fill` in front of it, through the shared scratch array.
template <typename Fill>
void InsertThroughScratch(StringBuilder& sb, int32_t startIndex, int32_t ins, Fill fill) {
  const int32_t len = sb.Length();
  const int32_t n = (len - startIndex) + ins;
  std::vector<char16_t>& scratch = StringBuilderExtension::bufferCharArray();
  const auto have = static_cast<int32_t>(scratch.size());
  if (have < n) {
    int32_t grown = std::max(std::min(2 * have, StringBuilderExtension::MaxBufferCharLen), n);
    scratch.assign(static_cast<size_t>(grown), u'\0');
  }
  fill(scratch.data());
  std::u16string_view tail = sb.View().substr(static_cast<size_t>(startIndex));
  std::copy(tail.begin(), tail.end(), scratch.begin() + ins);
  sb.Length(startIndex);
  sb.Append(std::u16string_view(scratch.data(), static_cast<size_t>(n)));
}

}  // namespace

StringBuilder& StringBuilderExtension::InsertNoGC(StringBuilder& sb, std::u16string_view from, int32_t startIndex,
                                                  int32_t count) {
  if (IsNull(from)) return sb;
  if (startIndex < 0) ThrowRange("startIndex");
  if (startIndex > sb.Length() || count > Len(from)) return sb;
  const int32_t ins = count < 0 ? Len(from) : count;
  InsertThroughScratch(sb, startIndex, ins, [&](char16_t* out) { std::copy_n(from.data(), ins, out); });
  return sb;
}

StringBuilder& StringBuilderExtension::InsertNoGC(StringBuilder& sb, const StringBuilder* from, int32_t startIndex,
                                                  int32_t count) {
  if (from == nullptr) return sb;
  if (startIndex < 0) ThrowRange("startIndex");
  if (startIndex > sb.Length() || count > from->Length()) return sb;
  const int32_t ins = count < 0 ? from->Length() : count;
  // Read the source first: it may be `sb` itself.
  InsertThroughScratch(sb, startIndex, ins, [&](char16_t* out) { std::copy_n(from->data(), ins, out); });
  return sb;
}

StringBuilder& StringBuilderExtension::InsertNoGC(StringBuilder& sb, char16_t from, int32_t startIndex) {
  if (startIndex < 0) ThrowRange("startIndex");
  if (startIndex > sb.Length()) return sb;
  InsertThroughScratch(sb, startIndex, 1, [&](char16_t* out) { out[0] = from; });
  return sb;
}

StringBuilder& StringBuilderExtension::AppendStringBuilderNoGC(StringBuilder& sb, const StringBuilder* newValue) {
  if (newValue == nullptr) throw Net::ArgumentNullError("newValue");
  const int32_t add = newValue->Length();
  sb.EnsureCapacity(sb.Length() + add);
  for (int32_t k = 0; k < add; ++k) sb.Append((*newValue)[k]);
  return sb;
}

StringBuilder& StringBuilderExtension::SubStringBuilder(StringBuilder& sb, const StringBuilder* from,
                                                        int32_t startIndex, int32_t count) {
  if (from == nullptr || startIndex < 0 || count < 0 || static_cast<int64_t>(startIndex) + count > from->Length())
    return sb;
  try {
    for (int32_t k = 0; k < count; ++k) sb.Insert(k, (*from)[startIndex + k]);
  } catch (const Net::GeneralError&) {
    // Whatever was copied stays.
  }
  return sb;
}

// ---- searching ----

int32_t StringBuilderExtension::IndexOf(const StringBuilder& sb, std::u16string_view value, int32_t startIndex,
                                        bool ignoreCase) {
  if (IsNull(value)) throw Net::ArgumentNullError("value");
  if (value.empty()) ThrowIndex();
  if (startIndex < 0) ThrowRange("startIndex");
  const int32_t len = sb.Length(), vlen = Len(value);
  const char16_t* s = sb.data();
  for (int32_t p = startIndex; p <= len - vlen; ++p) {
    int32_t k = 0;
    while (k < vlen && Fold(s[p + k], ignoreCase) == Fold(value[static_cast<size_t>(k)], ignoreCase)) ++k;
    if (k == vlen) return p;
  }
  return -1;
}

int32_t StringBuilderExtension::IndexOf(const StringBuilder& sb, const StringBuilder& value, int32_t startIndex,
                                        bool ignoreCase) {
  return IndexOf(sb, value.Length() == 0 ? std::u16string_view(u"") : value.View(), startIndex, ignoreCase);
}

int32_t StringBuilderExtension::IndexOf(const StringBuilder& sb, char16_t value, int32_t startIndex, bool ignoreCase) {
  if (startIndex < 0) ThrowRange("startIndex");
  const char16_t want = Fold(value, ignoreCase);
  for (int32_t p = startIndex; p < sb.Length(); ++p) {
    if (Fold(sb.data()[p], ignoreCase) == want) return p;
  }
  return -1;
}

int32_t StringBuilderExtension::LastIndexOf(const StringBuilder& sb, std::u16string_view value) {
  if (value.empty()) return -1;
  const int32_t vlen = Len(value);
  for (int32_t p = sb.Length() - vlen; p >= 0; --p) {
    if (sb.View().compare(static_cast<size_t>(p), static_cast<size_t>(vlen), value) == 0) return p;
  }
  return -1;
}

int32_t StringBuilderExtension::LastIndexOf(const StringBuilder& sb, char16_t ch) {
  for (int32_t p = sb.Length() - 1; p >= 0; --p) {
    if (sb.data()[p] == ch) return p;
  }
  return -1;
}

// ---- replacing ----

template <typename Source>
StringBuilder& StringBuilderExtension::ReplaceCore(StringBuilder& sb, std::u16string_view oldValue,
                                                   const Source& newValue, int32_t startIndex, int32_t limit) {
  if (sb.Length() == 0 || oldValue.empty()) return sb;
  const int32_t oldLen = Len(oldValue);
  int32_t pos = startIndex;
  for (;;) {
    int32_t idx = IndexOf(sb, oldValue, pos);
    if (idx < 0) break;
    if (limit >= 0 && static_cast<int64_t>(idx) + oldLen > limit) break;
    if (IsNull(newValue)) throw Net::ArgumentNullError("newValue");
    sb.Remove(idx, oldLen);
    const int32_t newLen = Len(newValue);
    if constexpr (std::is_same_v<Source, std::u16string_view>) {
      InsertNoGC(sb, newValue, idx);
    } else {
      for (int32_t k = 0; k < newLen; ++k) InsertNoGC(sb, CharAt(newValue, k), idx + k);
    }
    pos = idx + newLen;
  }
  return sb;
}

StringBuilder& StringBuilderExtension::ReplaceNoGC(StringBuilder& sb, std::u16string_view oldValue,
                                                   std::u16string_view newValue) {
  return ReplaceCore(sb, oldValue, newValue, 0, -1);
}

StringBuilder& StringBuilderExtension::ReplaceNoGC(StringBuilder& sb, std::u16string_view oldValue,
                                                   std::u16string_view newValue, int32_t startIndex, int32_t count) {
  if (count == 0) return sb;
  if (startIndex < 0) ThrowRange("startIndex");
  return ReplaceCore(sb, oldValue, newValue, startIndex, startIndex + std::max(count, 0));
}

StringBuilder& StringBuilderExtension::ReplaceNoGC(StringBuilder& sb, std::u16string_view oldValue,
                                                   const StringBuilder* newValue) {
  return ReplaceCore(sb, oldValue, newValue, 0, -1);
}

StringBuilder& StringBuilderExtension::ReplaceNoGC(StringBuilder& sb, std::u16string_view oldValue,
                                                   const StringBuilder* newValue, int32_t startIndex, int32_t count) {
  if (count == 0) return sb;
  if (startIndex < 0) ThrowRange("startIndex");
  return ReplaceCore(sb, oldValue, newValue, startIndex, startIndex + std::max(count, 0));
}

StringBuilder& StringBuilderExtension::ReplaceNoGC(StringBuilder& sb, std::u16string_view oldValue,
                                                   const StringSlice& newValue) {
  return ReplaceCore(sb, oldValue, newValue, 0, -1);
}

StringBuilder& StringBuilderExtension::ReplaceNoGC(StringBuilder& sb, const StringBuilder* oldValue,
                                                   std::u16string_view newValue, int32_t startIndex, int32_t count) {
  if (oldValue == nullptr || oldValue->Length() == 0) return sb;
  if (count == 0) return sb;
  if (startIndex < 0) ThrowRange("startIndex");
  // Search for a copy: `oldValue` may be `sb` itself.
  std::u16string old = oldValue->ToString();
  return ReplaceCore(sb, std::u16string_view(old), newValue, startIndex, startIndex + std::max(count, 0));
}

// ---- formatting ----

StringBuilder& StringBuilderExtension::AppendFormatNoGC(StringBuilder& sb, std::u16string_view format,
                                                        std::span<const FormatArg> args) {
  if (args.size() > static_cast<size_t>(kMaxArgs)) ThrowIndex();
  sb.Clear();
  sb.Append(format);
  auto& slots = StringHelper::s_StringParamBuffer();
  const auto n = static_cast<int32_t>(args.size());
  struct ClearSlots {
    std::array<std::u16string, StringHelper::kParamSlots>& slots;
    int32_t n;
    ~ClearSlots() {
      for (int32_t j = 0; j < n; ++j) slots[static_cast<size_t>(j)].clear();
    }
  } clear{slots, n};
  for (int32_t j = 0; j < n; ++j) {
    const FormatArg& a = args[static_cast<size_t>(j)];
    std::u16string& slot = slots[static_cast<size_t>(j)];
    switch (a.kind) {
      case FormatArg::Kind::Null:
        break;
      case FormatArg::Kind::Int32:
        slot = StringHelper::IntToStr(a.i32);
        break;
      case FormatArg::Kind::UInt64:
        slot = StringHelper::UlongToStr(a.u64);
        break;
      case FormatArg::Kind::Float:
        slot = StringHelper::FloatToStr(a.f32);
        break;
      case FormatArg::Kind::Double:
        slot = DoubleArgText(a.f64);
        break;
      case FormatArg::Kind::Text:
      case FormatArg::Kind::Other:
        slot.assign(a.text);
        break;
    }
  }
  for (int32_t j = 0; j < n; ++j) {
    if (args[static_cast<size_t>(j)].IsNull()) continue;
    std::u16string_view value = slots[static_cast<size_t>(j)];
    if (value.data() == nullptr) value = u"";
    if (j < 18) {
      ReplaceNoGC(sb, ParamNumArray()[j], value);
    } else {
      std::u16string placeholder = MakePlaceholder(j);
      ReplaceNoGC(sb, placeholder, value);
    }
  }
  return sb;
}

StringBuilder& StringBuilderExtension::AppendFormatNoGC_Int(StringBuilder& sb, std::u16string_view format,
                                                            int32_t arg0) {
  sb.Clear().Append(format);
  std::u16string t0 = StringHelper::IntToStr(arg0);
  return ReplaceNoGC(sb, ParamNumArray()[0], std::u16string_view(t0));
}

StringBuilder& StringBuilderExtension::AppendFormatNoGC_Int_Int(StringBuilder& sb, std::u16string_view format,
                                                                int32_t arg0, int32_t arg1) {
  sb.Clear().Append(format);
  std::u16string t0 = StringHelper::IntToStr(arg0);
  std::u16string t1 = StringHelper::IntToStr(arg1);
  ReplaceNoGC(sb, ParamNumArray()[0], std::u16string_view(t0));
  return ReplaceNoGC(sb, ParamNumArray()[1], std::u16string_view(t1));
}

StringBuilder& StringBuilderExtension::AppendFormatNoGC_Int_String(StringBuilder& sb, std::u16string_view format,
                                                                   int32_t arg0, std::u16string_view arg1) {
  sb.Clear().Append(format);
  std::u16string t0 = StringHelper::IntToStr(arg0);
  ReplaceNoGC(sb, ParamNumArray()[0], std::u16string_view(t0));
  return ReplaceNoGC(sb, ParamNumArray()[1], arg1);
}

StringBuilder& StringBuilderExtension::AppendFormatNoGC_String(StringBuilder& sb, std::u16string_view format,
                                                               std::u16string_view arg0) {
  sb.Clear().Append(format);
  return ReplaceNoGC(sb, ParamNumArray()[0], arg0);
}

StringBuilder& StringBuilderExtension::AppendFormatNoGC_String_Int(StringBuilder& sb, std::u16string_view format,
                                                                   std::u16string_view arg0, int32_t arg1) {
  sb.Clear().Append(format);
  std::u16string t1 = StringHelper::IntToStr(arg1);
  ReplaceNoGC(sb, ParamNumArray()[0], arg0);
  return ReplaceNoGC(sb, ParamNumArray()[1], std::u16string_view(t1));
}

StringBuilder& StringBuilderExtension::AppendFormatNoGC_String_String(StringBuilder& sb, std::u16string_view format,
                                                                      std::u16string_view arg0,
                                                                      std::u16string_view arg1) {
  sb.Clear().Append(format);
  ReplaceNoGC(sb, ParamNumArray()[0], arg0);
  return ReplaceNoGC(sb, ParamNumArray()[1], arg1);
}

StringBuilder& StringBuilderExtension::AppendFormatNoGCStringSlice(StringBuilder& sb, std::u16string_view format,
                                                                   std::span<const StringSlice> lss) {
  sb.Clear().Append(format);
  for (size_t j = 0; j < lss.size(); ++j) {
    if (j < 18) {
      ReplaceNoGC(sb, ParamNumArray()[j], lss[j]);
    } else {
      std::u16string placeholder = MakePlaceholder(static_cast<int32_t>(j));
      ReplaceNoGC(sb, placeholder, lss[j]);
    }
  }
  return sb;
}

std::unique_ptr<StringBuilder> StringBuilderExtension::AppendFormat3StringSlice(StringBuilder& sb,
                                                                                std::u16string_view format,
                                                                                const StringSlice& arg0,
                                                                                const StringSlice& arg1,
                                                                                const StringSlice& arg2) {
  std::unique_ptr<StringBuilder> pooled = StringHelper::PoolNew(format);
  ReplaceNoGC(*pooled, ParamNumArray()[0], arg0);
  ReplaceNoGC(*pooled, ParamNumArray()[1], arg1);
  ReplaceNoGC(*pooled, ParamNumArray()[2], arg2);
  sb.Append(pooled->View());
  return pooled;
}
