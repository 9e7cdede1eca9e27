#pragma once
// The bundle packer: packs named files as data assets and JSON files as
// object templates into a signed resource bundle, lists a bundle, verifies
// one against a public key, makes key pairs and writes version lists. Keys
// are Ed25519 in PEM (PKCS#8 for the private key); no key is ever checked
// in: tests and the demo make a pair at run time.

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/crypto/ed25519.h"
#include "platform/engine/bundle_format.h"

namespace Tools {

struct PackInput {
  std::string name;  // the asset name in the bundle
  std::filesystem::path file;
  bool objectTemplate = false;  // a JSON object template, checked before packing
};

// Reads an Ed25519 private key from a PEM file; IOError when unreadable,
// FormatError when it holds no Ed25519 private key.
Net::Ed25519Key ReadPrivateKeyPem(const std::filesystem::path& path);
// Writes the private key as PEM, readable by the owner only.
void WritePrivateKeyPem(const std::filesystem::path& path, const Net::Ed25519Key& privateKey);

// Packs and writes the bundle; ArgumentError for a bad name or template,
// IOError for a file that cannot be read.
void PackBundle(const std::vector<PackInput>& inputs, Engine::BundleCodec codec, const Net::Ed25519Key& privateKey,
                const std::filesystem::path& out);

// The directory of a bundle (its signature unchecked); IOError or
// FormatError with the reason when it is no bundle.
Engine::BundleLayout ListBundle(const std::filesystem::path& path);

// Whether the signature verifies under the public key and every asset
// matches its digest; `report` gets one line per fault.
bool VerifyBundle(const std::filesystem::path& path, const Net::Ed25519Key& publicKey, std::string& report);

// Writes "VersionFile.bytes" into `folder` from every file below it (names
// relative to it with "/", sorted; sizes; lower-case MD5s) under `version`,
// in the launcher's binary list format; each bundle is first-install unless
// named in `onDemand`. `shipped` gets the same bytes. Returns the names.
std::vector<std::string> WriteVersionList(const std::filesystem::path& folder, std::string_view version,
                                          const std::vector<std::string>& onDemand,
                                          const std::optional<std::filesystem::path>& shipped);

// The command line: "keygen", "pubkey", "pack", "list", "verify",
// "version-list" and "--help" (see Usage()). Returns the exit code: 0, 1
// for a failure, 2 for a usage error (one line naming the option first).
int PackerMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
std::string Usage();

}  // namespace Tools
