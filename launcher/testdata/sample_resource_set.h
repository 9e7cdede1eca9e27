#pragma once
// A sample resource set for the demo and the end-to-end tests: a server
// folder holding, under "{version}/Android/", the hot-update bundle (the two
// sample game-logic modules, three supplement blobs and "gameentry.tmpl"),
// a few first-install bundles and the remote "VersionFile.bytes". Bundles
// are signed with the given key pair (made for the run).

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/res_pack_info_entity.h"
#include "platform/crypto/ed25519.h"

namespace Sample {

struct ResourceSet {
  std::filesystem::path work;        // sources of the bundles
  std::filesystem::path serverRoot;  // what the resource server serves
  std::filesystem::path listFolder;  // serverRoot / channel version / "Android"
  Net::Ed25519KeyPair keys;
  std::string listVersion;
  Main::ResPackMap map;  // the remote list, in order

  // Packs a bundle of one data asset "data.bin" with `bytes` at `path`
  // (relative, as in the lists) and records it in the map.
  void AddDataBundle(const std::string& path, const std::vector<uint8_t>& bytes, bool firstInstall);
  // Packs the hot-update bundle from the two module files.
  void AddHotfixBundle(const std::filesystem::path& gameModule, const std::filesystem::path& firstpassModule,
                       bool firstInstall);
  // Writes "VersionFile.bytes" of the map under listVersion.
  void WriteVersionFile() const;
  // The bundle file in the server folder.
  std::filesystem::path File(std::string_view path) const { return listFolder / std::filesystem::path(path); }
};

// Deterministic filler bytes.
std::vector<uint8_t> FillerBytes(size_t size, uint32_t seed);

// The demo's set: the hot-update bundle (not first-install, so it comes by
// its own download) and four first-install bundles of `bundleBytes` each
// (± a little), with the list written. `channelVersion` is the channel's
// SourceVersion ("1.0.0" by default).
ResourceSet BuildResourceSet(const std::filesystem::path& work, const std::filesystem::path& gameModule,
                             const std::filesystem::path& firstpassModule, const Net::Ed25519KeyPair& keys,
                             size_t bundleBytes = 256 * 1024, std::string_view channelVersion = "1.0.0");

}  // namespace Sample
