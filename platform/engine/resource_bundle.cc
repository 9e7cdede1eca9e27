/*
 * Opens a signed bundle file, keeps its descriptor and directory, and serves assets from it on
 * demand. LoadFromFile reads the layout, verifies the signature and only then builds the name
 * index; a bundle that fails on the way is never returned. Both loaders go through Find and
 * ReadAsset, which reads the stored bytes and has them decoded and checked. LoadTemplate also
 * parses the bytes, builds the objects in the running world and keeps the root by entry index.
 */
#include "platform/engine/resource_bundle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/engine/object_template.h"
#include "platform/engine/world.h"

namespace Engine {

namespace {

// Fills all of `out` or fails. pread may return fewer bytes than asked, so it loops; a return of 0
// means the file ended early. It does not use the descriptor's file position, so reads need no
// seek and do not disturb each other.
bool PreadAll(int fd, uint64_t offset, std::span<uint8_t> out) {
  size_t done = 0;
  while (done < out.size()) {
    ssize_t n = ::pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

void Refuse(const std::string& path, const std::string& reason) {
  LogError("Cannot load bundle " + path + ": " + reason);
}

}  // namespace

std::shared_ptr<ResourceBundle> ResourceBundle::LoadFromFile(const std::string& path) {
  World* world = World::Running();
  if (world == nullptr || !world->BundlePublicKey()) {
    Refuse(path, "no bundle public key is configured");
    return nullptr;
  }
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    Refuse(path, "the file cannot be opened");
    return nullptr;
  }
  struct stat st {};
  // The open descriptor is examined, not the path, so the size and type belong to the very file
  // that will be read. No bundle owns the descriptor yet, so this branch closes it by hand.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    Refuse(path, "not a regular file");
    return nullptr;
  }
  // The constructor is private, so make_shared cannot call it.
  std::shared_ptr<ResourceBundle> b(new ResourceBundle());
  b->path_ = path;
  // From here the destructor closes the file on every return path.
  b->fd_ = fd;
  std::string reason =
      ReadBundleLayout([fd](uint64_t offset, std::span<uint8_t> out) { return PreadAll(fd, offset, out); },
                       static_cast<uint64_t>(st.st_size), b->layout_);
  if (reason.empty() && !VerifyBundleSignature(b->layout_, *world->BundlePublicKey()))
    reason = "the signature does not verify";
  if (!reason.empty()) {
    Refuse(path, reason);
    return nullptr;  // closes the file
  }
  // The index holds positions under the folded name key, so lookups ignore case while entries keep
  // their spelling.
  for (size_t i = 0; i < b->layout_.entries.size(); ++i)
    b->index_.emplace(BundleNameKey(b->layout_.entries[i].name), i);
  return b;
}

ResourceBundle::~ResourceBundle() {
  if (fd_ >= 0) ::close(fd_);
}

std::vector<std::string> ResourceBundle::AssetNames() const {
  std::vector<std::string> out;
  for (const auto& e : layout_.entries) out.push_back(e.name);
  return out;
}

const BundleEntry* ResourceBundle::Find(std::string_view name) const {
  auto it = index_.find(BundleNameKey(name));
  // The pointer stays valid because entries do not change after loading.
  return it == index_.end() ? nullptr : &layout_.entries[it->second];
}

bool ResourceBundle::Contains(std::string_view name) const { return Find(name) != nullptr; }

std::optional<std::vector<uint8_t>> ResourceBundle::ReadAsset(const BundleEntry& e) {
  std::vector<uint8_t> stored(static_cast<size_t>(e.storedSize));
  if (!PreadAll(fd_, e.offset, stored)) {
    LogError("Cannot read asset \"" + e.name + "\" of bundle " + path_ + ": the file changed");
    return std::nullopt;
  }
  std::vector<uint8_t> raw;
  // A non-empty reason means the bytes failed decoding or their check, and `raw` is then not
  // handed out.
  std::string reason = DecodeBundlePayload(e, stored, raw);
  if (!reason.empty()) {
    LogError("Cannot read asset of bundle " + path_ + ": " + reason);
    return std::nullopt;
  }
  return raw;
}

std::optional<std::vector<uint8_t>> ResourceBundle::LoadDataAsset(std::string_view name) {
  const BundleEntry* e = Find(name);
  if (e == nullptr) return std::nullopt;
  if (e->kind != BundleAssetKind::DataAsset) {
    LogError("Asset \"" + e->name + "\" of bundle " + path_ + " is not a data asset");
    return std::nullopt;
  }
  return ReadAsset(*e);
}

Ref<SceneObject> ResourceBundle::LoadTemplate(std::string_view name) {
  const BundleEntry* e = Find(name);
  if (e == nullptr) return {};
  // Entries are contiguous, so the pointer difference is the entry's index.
  size_t index = static_cast<size_t>(e - layout_.entries.data());
  // This uses the Ref's live test: a kept template that has since been destroyed is built again.
  if (auto it = templates_.find(index); it != templates_.end() && it->second) return it->second;
  if (e->kind != BundleAssetKind::ObjectTemplate) {
    LogError("Asset \"" + e->name + "\" of bundle " + path_ + " is not an object template");
    return {};
  }
  World* world = World::Running();
  if (world == nullptr || world->HasQuit()) {
    LogError("Cannot load template \"" + e->name + "\": no running world");
    return {};
  }
  auto bytes = ReadAsset(*e);
  if (!bytes) return {};
  std::string error;
  auto node = ParseObjectTemplate(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), error);
  if (!node) {
    LogError("Cannot load template \"" + e->name + "\" of bundle " + path_ + ": " + error);
    return {};
  }
  Ref<SceneObject> root = BuildObjectTemplate(*world, *node, e->name);
  // Assignment, unlike emplace, also replaces a destroyed root.
  templates_[index] = root;
  return root;
}

}  // namespace Engine
