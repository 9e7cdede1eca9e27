#include "launcher/res_pack_info_entity.h"

#include "launcher/json_helper.h"

namespace Main {

void ResPackMap::Set(std::string_view name, ResPackInfoEntity entity) {
  auto it = index_.find(name);
  if (it != index_.end()) {
    entries_[it->second].second = std::move(entity);
    return;
  }
  index_.emplace(std::string(name), entries_.size());
  entries_.emplace_back(std::string(name), std::move(entity));
}

const ResPackInfoEntity* ResPackMap::Find(std::string_view name) const {
  auto it = index_.find(name);
  return it == index_.end() ? nullptr : &entries_[it->second].second;
}

ResPackInfoEntity* ResPackMap::Find(std::string_view name) {
  auto it = index_.find(name);
  return it == index_.end() ? nullptr : &entries_[it->second].second;
}

bool ResPackMap::Remove(std::string_view name) {
  auto it = index_.find(name);
  if (it == index_.end()) return false;
  const size_t at = it->second;
  index_.erase(it);
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(at));
  for (auto& [key, i] : index_)
    if (i > at) --i;
  return true;
}

void ResPackMap::Clear() {
  entries_.clear();
  index_.clear();
}

void to_json(nlohmann::ordered_json& j, const ResPackInfoEntity& e) {
  j = nlohmann::ordered_json::object();
  JsonHelper::Put(j, "ResPackName", e.ResPackName);
  JsonHelper::Put(j, "MD5", e.MD5);
  JsonHelper::Put(j, "Size", e.Size);
  JsonHelper::Put(j, "IsFirstData", e.IsFirstData);
  JsonHelper::Put(j, "IsEncrypt", e.IsEncrypt);
}

namespace {
template <typename T>
void Read(const nlohmann::ordered_json& j, const char* name, T& out) {
  auto it = j.find(name);
  if (it != j.end() && !it->is_null()) it->get_to(out);
}
// Whole numbers from 0 to 2^64 - 1 only (a float past the range would be
// undefined to convert).
uint64_t ReadSize(const nlohmann::ordered_json& v) {
  if (v.is_number_unsigned()) return v.get<uint64_t>();
  if (v.is_number_integer()) {
    int64_t i = v.get<int64_t>();
    if (i >= 0) return static_cast<uint64_t>(i);
  } else if (v.is_number_float()) {
    double d = v.get<double>();
    if (d >= 0 && d < 18446744073709551616.0 && d == static_cast<double>(static_cast<uint64_t>(d)))
      return static_cast<uint64_t>(d);
  }
  throw Net::FormatError("A version list entry has an invalid Size.");
}
}  // namespace

void from_json(const nlohmann::ordered_json& j, ResPackInfoEntity& e) {
  if (!j.is_object()) throw Net::FormatError("A version list entry is not a JSON object.");
  e = ResPackInfoEntity{};
  Read(j, "ResPackName", e.ResPackName);
  Read(j, "MD5", e.MD5);
  if (auto it = j.find("Size"); it != j.end() && !it->is_null()) e.Size = ReadSize(*it);
  Read(j, "IsFirstData", e.IsFirstData);
  Read(j, "IsEncrypt", e.IsEncrypt);
}

void to_json(nlohmann::ordered_json& j, const ResPackMap& m) {
  j = nlohmann::ordered_json::object();
  for (const auto& [name, e] : m) j[name] = e;
}

void from_json(const nlohmann::ordered_json& j, ResPackMap& m) {
  if (!j.is_object()) throw Net::FormatError("A version list is not a JSON object.");
  m.Clear();
  for (auto it = j.begin(); it != j.end(); ++it) m.Set(it.key(), it.value().get<ResPackInfoEntity>());
}

}  // namespace Main
