#pragma once
// StringBuilderExtension: formatting, replacing, inserting and searching on a
// string builder in place, through one shared scratch array and without the
// composite formatter. Placeholders are exactly "{0}", "{1}", ...: no
// formats, alignments or escapes. Main thread only: the statics have no lock.
//
// A text argument given as a default-constructed (null) view counts as null.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/format_arg.h"
#include "launcher/string_slice.h"
#include "platform/text/string_builder.h"

class StringBuilderExtension {
 public:
  using StringBuilder = Net::StringBuilder;
  static constexpr int32_t MaxBufferCharLen = 1024;
  static constexpr int32_t kMaxArgs = 20;

  // Replaces the content of `sb` with `format`, the placeholders of the
  // non-null arguments replaced in ascending order over the whole content.
  static StringBuilder& AppendFormatNoGC(StringBuilder& sb, std::u16string_view format,
                                         std::span<const FormatArg> args);
  static StringBuilder& AppendFormatNoGC(StringBuilder& sb, std::u16string_view format,
                                         const std::vector<FormatArg>& args) {
    return AppendFormatNoGC(sb, format, std::span<const FormatArg>(args));
  }
  template <typename... A>
  static StringBuilder& AppendFormatNoGC(StringBuilder& sb, std::u16string_view format, const A&... args) {
    const FormatArg list[] = {FormatArg(args)...};
    return AppendFormatNoGC(sb, format, std::span<const FormatArg>(list, sizeof...(A)));
  }
  static StringBuilder& AppendFormatNoGC_Int(StringBuilder& sb, std::u16string_view format, int32_t arg0);
  static StringBuilder& AppendFormatNoGC_Int_Int(StringBuilder& sb, std::u16string_view format, int32_t arg0,
                                                 int32_t arg1);
  static StringBuilder& AppendFormatNoGC_Int_String(StringBuilder& sb, std::u16string_view format, int32_t arg0,
                                                    std::u16string_view arg1);
  static StringBuilder& AppendFormatNoGC_String(StringBuilder& sb, std::u16string_view format,
                                                std::u16string_view arg0);
  static StringBuilder& AppendFormatNoGC_String_Int(StringBuilder& sb, std::u16string_view format,
                                                    std::u16string_view arg0, int32_t arg1);
  static StringBuilder& AppendFormatNoGC_String_String(StringBuilder& sb, std::u16string_view format,
                                                       std::u16string_view arg0, std::u16string_view arg1);
  static StringBuilder& AppendFormatNoGCStringSlice(StringBuilder& sb, std::u16string_view format,
                                                    std::span<const StringSlice> lss);
  // Formats into a pooled builder, appends the result to `sb` and hands the
  // pooled builder to the caller.
  static std::unique_ptr<StringBuilder> AppendFormat3StringSlice(StringBuilder& sb, std::u16string_view format,
                                                                 const StringSlice& arg0, const StringSlice& arg1,
                                                                 const StringSlice& arg2);

  static StringBuilder& ReplaceNoGC(StringBuilder& sb, std::u16string_view oldValue, std::u16string_view newValue);
  static StringBuilder& ReplaceNoGC(StringBuilder& sb, std::u16string_view oldValue, std::u16string_view newValue,
                                    int32_t startIndex, int32_t count);
  static StringBuilder& ReplaceNoGC(StringBuilder& sb, std::u16string_view oldValue, const StringBuilder* newValue);
  static StringBuilder& ReplaceNoGC(StringBuilder& sb, std::u16string_view oldValue, const StringBuilder* newValue,
                                    int32_t startIndex, int32_t count);
  static StringBuilder& ReplaceNoGC(StringBuilder& sb, std::u16string_view oldValue, const StringSlice& newValue);
  static StringBuilder& ReplaceNoGC(StringBuilder& sb, const StringBuilder* oldValue, std::u16string_view newValue,
                                    int32_t startIndex, int32_t count);

  static StringBuilder& InsertNoGC(StringBuilder& sb, std::u16string_view from, int32_t startIndex, int32_t count = -1);
  static StringBuilder& InsertNoGC(StringBuilder& sb, const StringBuilder* from, int32_t startIndex,
                                   int32_t count = -1);
  static StringBuilder& InsertNoGC(StringBuilder& sb, char16_t from, int32_t startIndex);
  static StringBuilder& AppendStringBuilderNoGC(StringBuilder& sb, const StringBuilder* newValue);
  static StringBuilder& SubStringBuilder(StringBuilder& sb, const StringBuilder* from, int32_t startIndex,
                                         int32_t count);

  static int32_t IndexOf(const StringBuilder& sb, std::u16string_view value, int32_t startIndex = 0,
                         bool ignoreCase = false);
  static int32_t IndexOf(const StringBuilder& sb, const StringBuilder& value, int32_t startIndex = 0,
                         bool ignoreCase = false);
  static int32_t IndexOf(const StringBuilder& sb, char16_t value, int32_t startIndex = 0, bool ignoreCase = false);
  static int32_t LastIndexOf(const StringBuilder& sb, std::u16string_view value);
  static int32_t LastIndexOf(const StringBuilder& sb, char16_t ch);

  // The shared scratch array and the ready-made placeholders "{0}".."{17}".
  static std::vector<char16_t>& bufferCharArray();
  static const std::u16string (&ParamNumArray())[18];

 private:
  template <typename Source>
  static StringBuilder& ReplaceCore(StringBuilder& sb, std::u16string_view oldValue, const Source& newValue,
                                    int32_t startIndex, int32_t limit);
};
