#pragma once
// One bundle of a version list, and the list itself: an insertion-ordered
// map from ResPackName (exact match) to its entry. Setting a name again
// replaces the entry in its first place, because the remote list's order
// drives first-install downloads.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

namespace Main {

struct ResPackInfoEntity {
  std::string ResPackName;
  std::string MD5;
  uint64_t Size = 0;
  bool IsFirstData = false;
  bool IsEncrypt = false;

  friend bool operator==(const ResPackInfoEntity&, const ResPackInfoEntity&) = default;
};

class ResPackMap {
 public:
  using value_type = std::pair<std::string, ResPackInfoEntity>;

  // Adds or replaces (keeping the first place) the entry under `name`.
  void Set(std::string_view name, ResPackInfoEntity entity);
  // The entry, or null.
  const ResPackInfoEntity* Find(std::string_view name) const;
  ResPackInfoEntity* Find(std::string_view name);
  bool ContainsKey(std::string_view name) const { return Find(name) != nullptr; }
  // False when absent; later entries keep their order.
  bool Remove(std::string_view name);
  void Clear();
  size_t Count() const noexcept { return entries_.size(); }
  bool Empty() const noexcept { return entries_.empty(); }

  auto begin() const noexcept { return entries_.begin(); }
  auto end() const noexcept { return entries_.end(); }

  friend bool operator==(const ResPackMap& a, const ResPackMap& b) { return a.entries_ == b.entries_; }

 private:
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
  };
  std::vector<value_type> entries_;
  std::unordered_map<std::string, size_t, Hash, std::equal_to<>> index_;
};

void to_json(nlohmann::ordered_json& j, const ResPackInfoEntity& e);
void from_json(const nlohmann::ordered_json& j, ResPackInfoEntity& e);
// An object whose member names are the bundle paths, in map order.
void to_json(nlohmann::ordered_json& j, const ResPackMap& m);
void from_json(const nlohmann::ordered_json& j, ResPackMap& m);

}  // namespace Main
