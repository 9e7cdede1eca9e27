#pragma once
// Banned-word filter: a process-wide character trie over UTF-16 code units
// (case-sensitive, no normalisation), a containment test and masking with '*'.
//
// Matching is loose on purpose: a word is found when its characters occur in
// order after the start, with any characters between them ("b-a-d" holds
// "bad"). After a word completes, the search stays at the node of the word's
// last character, so later copies of that character count as more words and
// longer words past a shorter one are not followed. Masking then replaces
// every occurrence, anywhere in the text, of each matched character, which
// over-masks by design.
//
// Cost: every start position runs a search to the end of the text, so one
// call costs up to the square of the text length. Bound the texts you pass.
//
// The trie has no lock: fill it (Init, AddText) before searching, on the
// engine's main thread; searches only read it. Words are never removed.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/array.h"

namespace Net {

// One trie node.
class FilterText {
 public:
  bool wordEnd = false;
  std::unordered_map<char16_t, std::unique_ptr<FilterText>> wordDic;
};

class FilterTextHelper {
 public:
  // The root node (never a word end).
  static Net::FilterText& filter();

  // AddText for each word in order. ArgumentNullError for a null array.
  static void Init(const Array<std::u16string>& filterData);
  static void Init(const Array<std::string>& filterData);
  // Adds one word; nothing for an empty one.
  static void AddText(std::u16string_view text);
  static void AddText(std::string_view utf8);
  // The insertion step from filterN at text[index].
  static void FilterFor(Net::FilterText& filterN, std::u16string_view text, int32_t index);
  // The matching step: appends matched positions to containList and adds the
  // number of completed words to getCount.
  static void SearchFilterText(const Net::FilterText& filterN, std::u16string_view text, int32_t index,
                               std::vector<int32_t>& containList, int32_t& getCount);
  // The text with every occurrence of each matched character replaced by
  // '*'; filterLen gets the number of matched positions. The first start
  // position whose run completes a word (or, when containCount is not 0,
  // collects at least containCount positions) is taken.
  static std::u16string FilterText(std::u16string_view text, int32_t containCount, int32_t& filterLen);
  // UTF-8 in and out (ill-formed input becomes U+FFFD first).
  static std::string FilterText(std::string_view utf8, int32_t containCount, int32_t& filterLen);
  static bool ContainsFilterText(std::u16string_view text);
  static bool ContainsFilterText(std::string_view utf8);
};

}  // namespace Net
