#pragma once
// The resource bundle file, little-endian throughout:
//
//   header     "RPAK", u16 version (1), u16 flags (0), u32 asset count,
//              u32 directory size (bytes)
//   directory  per asset: u8 kind (0 data asset, 1 object template),
//              u8 codec (0 stored, 1 zlib), u16 name length, the name (UTF-8),
//              u64 offset, u64 stored size, u64 raw size, SHA-256 of the raw
//              bytes (32)
//   payloads   each at an 8-byte aligned offset after the directory, inside
//              the file, not overlapping
//   trailer    "RSIG", u32 algorithm (1 = Ed25519), 64-byte signature over
//              the header and the directory
//
// The signature covers the directory, the directory holds each payload's
// digest, so a verified bundle vouches for every asset byte. The reader
// checks every count, length and range against the file before allocating.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/crypto/digest.h"

namespace Engine {

inline constexpr uint16_t kBundleVersion = 1;
inline constexpr size_t kBundleHeaderSize = 16;
inline constexpr size_t kBundleTrailerSize = 72;
inline constexpr size_t kBundleEntryFixedSize = 60;  // without the name
inline constexpr uint32_t kBundleSignatureEd25519 = 1;

enum class BundleAssetKind : uint8_t { DataAsset = 0, ObjectTemplate = 1 };
enum class BundleCodec : uint8_t { Stored = 0, Zlib = 1 };

struct BundleEntry {
  BundleAssetKind kind = BundleAssetKind::DataAsset;
  BundleCodec codec = BundleCodec::Stored;
  std::string name;
  uint64_t offset = 0;
  uint64_t storedSize = 0;
  uint64_t rawSize = 0;
  Net::Sha256Digest digest{};
};

struct BundleLayout {
  uint64_t fileSize = 0;
  std::vector<BundleEntry> entries;  // in directory order
  std::vector<uint8_t> signedBytes;  // header and directory
  uint32_t algorithm = 0;
  std::array<uint8_t, 64> signature{};
};

// Reads `size` bytes at `offset` into `out`; false when they cannot all be read.
using BundleByteReader = std::function<bool(uint64_t offset, std::span<uint8_t> out)>;

// Reads and checks the header, the directory and the trailer (not the
// signature). Empty on success, else a short English reason.
std::string ReadBundleLayout(const BundleByteReader& read, uint64_t fileSize, BundleLayout& out);

// Whether the layout's signature verifies under the Ed25519 public key.
bool VerifyBundleSignature(const BundleLayout& layout, std::span<const uint8_t> publicKey);

// The raw bytes of one asset from its stored bytes: inflated when zlib,
// checked against raw size and digest. Empty reason on success.
std::string DecodeBundlePayload(const BundleEntry& entry, std::span<const uint8_t> stored, std::vector<uint8_t>& raw);

// The ASCII-lower-case form of a name, for lookups that ignore ASCII case.
std::string BundleNameKey(std::string_view name);

// Writes bundles.
class BundleWriter {
 public:
  void AddDataAsset(std::string name, std::vector<uint8_t> bytes, BundleCodec codec = BundleCodec::Stored);
  void AddTemplate(std::string name, std::string json, BundleCodec codec = BundleCodec::Stored);
  size_t Count() const noexcept { return assets_.size(); }

  // The whole file, signed with the 32-byte Ed25519 private key.
  // ArgumentError for an empty, invalid or duplicate name (ignoring ASCII
  // case) or a name longer than 65535 bytes.
  std::vector<uint8_t> Build(std::span<const uint8_t> privateKey) const;
  // Build, then written with an atomic replace.
  void WriteFile(const std::filesystem::path& path, std::span<const uint8_t> privateKey) const;

 private:
  struct Asset {
    BundleAssetKind kind;
    BundleCodec codec;
    std::string name;
    std::vector<uint8_t> raw;
  };
  std::vector<Asset> assets_;
};

// Signs the header and directory of a built bundle again, in place (for
// tools and tests that change a directory). False when the bytes are too
// short to hold the header, the directory and the trailer.
bool ResignBundle(std::vector<uint8_t>& bundle, std::span<const uint8_t> privateKey);

}  // namespace Engine
