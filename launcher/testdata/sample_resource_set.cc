#include "launcher/testdata/sample_resource_set.h"

#include <fstream>

#include "launcher/version_list_writer.h"
#include "platform/core/errors.h"
#include "platform/crypto/digest.h"
#include "platform/crypto/hex.h"
#include "platform/files/files.h"
#include "tools/packer/bundle_packer.h"

namespace Sample {

namespace fs = std::filesystem;

namespace {

void WriteFile(const fs::path& p, std::string_view bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream o(p, std::ios::binary | std::ios::trunc);
  o.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!o) throw Net::IOError("Cannot write " + p.string());
}

fs::path Source(const fs::path& work, std::string_view path) {
  auto p = Net::CheckedJoin(work / "src", path);
  if (!p) throw Net::ArgumentError("Bad bundle path " + std::string(path));
  return *p;
}

}  // namespace

std::vector<uint8_t> FillerBytes(size_t size, uint32_t seed) {
  std::vector<uint8_t> out(size);
  uint32_t x = seed * 2654435761u + 1;
  for (auto& b : out) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<uint8_t>(x);
  }
  return out;
}

static void Record(ResourceSet& set, const std::string& path, bool firstInstall) {
  const fs::path file = set.File(path);
  Main::ResPackInfoEntity e;
  e.ResPackName = path;
  e.MD5 = Net::ToHexLower(Net::Md5OfFile(file));
  e.Size = static_cast<uint64_t>(fs::file_size(file));
  e.IsFirstData = firstInstall;
  set.map.Set(path, e);
}

void ResourceSet::AddDataBundle(const std::string& path, const std::vector<uint8_t>& bytes, bool firstInstall) {
  const fs::path src = Source(work, path + ".data.bin");
  WriteFile(src, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  const fs::path out = File(path);
  fs::create_directories(out.parent_path());
  Tools::PackBundle({{"data.bin", src, false}}, Engine::BundleCodec::Stored, keys.PrivateKey, out);
  Record(*this, path, firstInstall);
}

void ResourceSet::AddHotfixBundle(const fs::path& gameModule, const fs::path& firstpassModule, bool firstInstall) {
  const std::string path = "game/download/hotfix.respack";
  std::vector<Tools::PackInput> inputs;
  for (const char* name : {"Brennick.Platform.dll", "Brennick.Engine.dll", "Brennick.Launcher.dll"}) {
    const fs::path blob = Source(work, std::string("hotfix/") + name + ".bytes");
    WriteFile(blob, std::string("metadata supplement of ") + name);
    inputs.push_back({std::string(name) + ".bytes", blob, false});
  }
  inputs.push_back({"Assembly-Tolvar-firstpass.dll.bytes", firstpassModule, false});
  inputs.push_back({"Assembly-Tolvar.dll.bytes", gameModule, false});
  const fs::path tmpl = Source(work, "hotfix/gameentry.json");
  WriteFile(tmpl, R"({"name": "GameEntry", "components": [{"type": "Sample.GameEntry"}]})");
  inputs.push_back({"gameentry.tmpl", tmpl, true});
  const fs::path out = File(path);
  fs::create_directories(out.parent_path());
  Tools::PackBundle(inputs, Engine::BundleCodec::Zlib, keys.PrivateKey, out);
  Record(*this, path, firstInstall);
}

void ResourceSet::WriteVersionFile() const {
  const auto bytes = Main::VersionListWriter::Write(listVersion, map);
  Net::AtomicReplace(listFolder / "VersionFile.bytes", std::span<const uint8_t>(bytes));
}

ResourceSet BuildResourceSet(const fs::path& work, const fs::path& gameModule, const fs::path& firstpassModule,
                             const Net::Ed25519KeyPair& keys, size_t bundleBytes, std::string_view channelVersion) {
  ResourceSet set;
  set.work = work;
  set.serverRoot = work / "server";
  set.listFolder = set.serverRoot / std::string(channelVersion) / "Android";
  set.keys = keys;
  set.listVersion = "1.0.1";
  fs::create_directories(set.listFolder);
  set.AddHotfixBundle(gameModule, firstpassModule, false);
  const char* names[] = {"game/ui/common.respack", "game/config/tables.respack", "game/maps/town.respack",
                         "game/audio/music.respack"};
  uint32_t seed = 1;
  for (const char* n : names) {
    set.AddDataBundle(n, FillerBytes(bundleBytes + seed * 1024, seed), true);
    ++seed;
  }
  set.WriteVersionFile();
  return set;
}

}  // namespace Sample
