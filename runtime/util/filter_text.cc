/*
 * Stores banned words in one shared trie and searches or masks text against it. Init and AddText
 * feed FilterFor, which creates the nodes. FilterText and ContainsFilterText try the start
 * positions from left to right and hand each one whose character begins a word to
 * SearchFilterText. The UTF-8 overloads convert and then call the UTF-16 ones, so positions and
 * counts are in UTF-16 units.
 */
#include "runtime/util/filter_text.h"

#include <algorithm>

#include "platform/core/errors.h"
#include "platform/text/utf.h"

namespace Net {

// Created on first use and never deleted, so the trie stays valid for code that runs during static
// destruction.
Net::FilterText& FilterTextHelper::filter() {
  static auto* root = new Net::FilterText();
  return *root;
}

void FilterTextHelper::Init(const Array<std::u16string>& filterData) {
  if (filterData.IsNull()) throw ArgumentNullError("filterData");
  for (const auto& w : filterData) AddText(std::u16string_view(w));
}

void FilterTextHelper::Init(const Array<std::string>& filterData) {
  if (filterData.IsNull()) throw ArgumentNullError("filterData");
  for (const auto& w : filterData) AddText(std::string_view(w));
}

void FilterTextHelper::AddText(std::u16string_view text) {
  if (text.empty()) return;
  FilterFor(filter(), text, 0);
}

// The converted string lives until the end of the full expression, which is long enough because
// the nodes keep characters and not views.
void FilterTextHelper::AddText(std::string_view utf8) { AddText(std::u16string_view(Utf8ToUtf16(utf8))); }

void FilterTextHelper::FilterFor(Net::FilterText& filterN, std::u16string_view text, int32_t index) {
  // Iterative form of the descent: one node per character.
  Net::FilterText* node = &filterN;
  for (auto i = static_cast<size_t>(index); i < text.size(); ++i) {
    // operator[] inserts a null pointer for a new character and the next line fills it, so the
    // search can follow children without a null check.
    auto& child = node->wordDic[text[i]];
    if (!child) child = std::make_unique<Net::FilterText>();
    node = child.get();
    // Only the last character marks a word end. Adding a word again changes nothing, and adding a
    // prefix of a longer word marks an inner node.
    if (i + 1 == text.size()) node->wordEnd = true;
  }
}

void FilterTextHelper::SearchFilterText(const Net::FilterText& filterN, std::u16string_view text, int32_t index,
                                        std::vector<int32_t>& containList, int32_t& getCount) {
  // Each step down the trie is one level of this loop; the depth is bounded
  // by the longest word.
  const Net::FilterText* node = &filterN;
  const auto len = static_cast<int64_t>(text.size());
  int64_t i = index;
  while (i < len) {
    auto it = node->wordDic.find(text[static_cast<size_t>(i)]);
    // A miss moves on in the text but stays at the same node, which is what lets other characters
    // stand between those of a word.
    if (it == node->wordDic.end()) {
      ++i;
      continue;
    }
    // Recorded before it is known whether a word completes, so the list can hold an unfinished
    // run; getCount tells the two apart.
    containList.push_back(static_cast<int32_t>(i));
    const Net::FilterText* child = it->second.get();
    // node is left unchanged here. With the word "bad" and the text "a bad day" from index 2,
    // positions 2, 3 and 4 complete the word, then the d at 6 matches again: four positions and a
    // count of 2.
    if (child->wordEnd || child->wordDic.empty()) {
      ++getCount;
      ++i;
      continue;
    }
    if (i + 1 >= len) return;
    node = child;
    ++i;
  }
}

std::u16string FilterTextHelper::FilterText(std::u16string_view text, int32_t containCount, int32_t& filterLen) {
  const auto& root = filter();
  std::vector<int32_t> taken;
  for (size_t i = 0; i < text.size(); ++i) {
    if (!root.wordDic.contains(text[i])) continue;
    std::vector<int32_t> list;
    int32_t count = 0;
    SearchFilterText(root, text, static_cast<int32_t>(i), list, count);
    // Zero turns the position limit off. A negative limit is met by any run, so "ba" is masked
    // with -1 although "bad" never completes.
    if (count > 0 || (containCount != 0 && static_cast<int64_t>(list.size()) >= containCount)) {
      taken = std::move(list);
      break;
    }
  }
  filterLen = static_cast<int32_t>(taken.size());
  std::u16string out(text);
  for (int32_t p : taken) {
    // Read from out and not from text: a character masked by an earlier position is already '*',
    // and replacing '*' by itself changes nothing.
    const char16_t c = out[static_cast<size_t>(p)];
    std::replace(out.begin(), out.end(), c, u'*');
  }
  return out;
}

std::string FilterTextHelper::FilterText(std::string_view utf8, int32_t containCount, int32_t& filterLen) {
  return Utf16ToUtf8(FilterText(std::u16string_view(Utf8ToUtf16(utf8)), containCount, filterLen));
}

bool FilterTextHelper::ContainsFilterText(std::u16string_view text) {
  const auto& root = filter();
  for (size_t i = 0; i < text.size(); ++i) {
    if (!root.wordDic.contains(text[i])) continue;
    std::vector<int32_t> list;
    int32_t count = 0;
    SearchFilterText(root, text, static_cast<int32_t>(i), list, count);
    // Unfinished runs do not count here, so a text can be masked by FilterText through
    // containCount and still give false.
    if (count > 0) return true;
  }
  return false;
}

bool FilterTextHelper::ContainsFilterText(std::string_view utf8) {
  return ContainsFilterText(std::u16string_view(Utf8ToUtf16(utf8)));
}

}  // namespace Net
