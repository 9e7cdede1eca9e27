#pragma once
// A resource bundle opened from a file (format in bundle_format.h). It opens
// only when its Ed25519 signature verifies against the running world's
// bundle public key; an asset's bytes come out only when they match the
// signed digest. Payloads are read lazily with pread, and checked on every
// read, so a file changed after opening is caught. Bundles are never
// unloaded. A bad bundle or asset is logged as an error line and refused;
// nothing is thrown.
//
// Asset names are looked up ignoring ASCII case. Engine thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/engine/bundle_format.h"
#include "platform/engine/object.h"

namespace Engine {

class SceneObject;

class ResourceBundle {
 public:
  // The bundle, or null after an error line.
  static std::shared_ptr<ResourceBundle> LoadFromFile(const std::string& path);
  ~ResourceBundle();
  ResourceBundle(const ResourceBundle&) = delete;
  ResourceBundle& operator=(const ResourceBundle&) = delete;

  const std::string& Path() const noexcept { return path_; }
  // Names in directory order.
  std::vector<std::string> AssetNames() const;
  bool Contains(std::string_view name) const;

  // The bytes of a data asset; nullopt when there is none of that name
  // (nothing logged) or its bytes fail their check (an error line).
  std::optional<std::vector<uint8_t>> LoadDataAsset(std::string_view name);
  // A template root in the running world, built once and kept; Instantiate
  // clones it. Null when missing or bad (an error line when bad).
  Ref<SceneObject> LoadTemplate(std::string_view name);

 private:
  ResourceBundle() = default;
  const BundleEntry* Find(std::string_view name) const;
  std::optional<std::vector<uint8_t>> ReadAsset(const BundleEntry& entry);

  std::string path_;
  int fd_ = -1;
  BundleLayout layout_;
  std::unordered_map<std::string, size_t> index_;  // name key -> entry
  std::unordered_map<size_t, Ref<SceneObject>> templates_;
};

}  // namespace Engine
