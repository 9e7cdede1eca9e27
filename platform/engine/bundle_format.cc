/*
 * Reads, checks and writes asset bundles made of a header, a directory, payloads aligned to 8
 * bytes and a signature trailer. ReadBundleLayout validates the header and directory without
 * touching a payload, VerifyBundleSignature then checks the bytes it kept, and DecodeBundlePayload
 * unpacks one asset at a time. The signature covers just the header and directory; payloads are
 * tied to it through the digests in the directory, so both checks are needed before an asset's
 * bytes count as signed. BundleWriter produces the same layout, and its offsets and padding must
 * stay in step with the reader's rules.
 */
#include "platform/engine/bundle_format.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "platform/compress/compress.h"
#include "platform/core/errors.h"
#include "platform/crypto/ed25519.h"
#include "platform/files/files.h"
#include "platform/settings/compress_settings.h"
#include "platform/settings/engine_settings.h"
#include "platform/text/utf.h"

namespace Engine {

namespace {

constexpr uint8_t kMagic[4] = {'R', 'P', 'A', 'K'};
constexpr uint8_t kSigMagic[4] = {'R', 'S', 'I', 'G'};

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// Each byte is widened before its shift, since a top byte of 0x80 or more shifted by 24 would
// overflow a signed int. Assembling by bytes also works at unaligned addresses and on any host
// byte order.
uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
uint64_t U64(const uint8_t* p) { return static_cast<uint64_t>(U32(p)) | (static_cast<uint64_t>(U32(p + 4)) << 32); }

void Put16(std::vector<uint8_t>& o, uint16_t v) {
  o.push_back(static_cast<uint8_t>(v));
  o.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& o, uint32_t v) {
  for (int i = 0; i < 4; ++i) o.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put64(std::vector<uint8_t>& o, uint64_t v) {
  for (int i = 0; i < 8; ++i) o.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Rounds up to a multiple of 8: 81 becomes 88, and 88 stays 88.
uint64_t AlignUp(uint64_t v) { return (v + 7) & ~uint64_t{7}; }

}  // namespace

// Folds ASCII letters only, so the bytes of multi-byte UTF-8 characters pass unchanged and the
// result does not depend on the locale. "Hero" and "HERO" share a key.
std::string BundleNameKey(std::string_view name) {
  std::string k(name);
  for (char& c : k)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return k;
}

// Returns an empty string on success, else the reason. After a failure, out may be partly filled
// and must not be used. The signature is copied out here but not checked.
std::string ReadBundleLayout(const BundleByteReader& read, uint64_t fileSize, BundleLayout& out) {
  out = BundleLayout{};
  out.fileSize = fileSize;
  // Also keeps the subtractions from fileSize below from wrapping around.
  if (fileSize < kBundleHeaderSize + kBundleTrailerSize) return "the file is too short for a header and a trailer";
  uint8_t header[kBundleHeaderSize];
  if (!read(0, header)) return "the header cannot be read";
  if (std::memcmp(header, kMagic, 4) != 0) return "not a bundle (bad magic)";
  if (U16(header + 4) != kBundleVersion) return "unsupported bundle version " + std::to_string(U16(header + 4));
  if (U16(header + 6) != 0) return "unknown bundle flags";
  uint32_t count = U32(header + 8);
  uint32_t dirSize = U32(header + 12);
  // Checked before count is used to reserve memory for the entries.
  if (count > Net::EngineSettings::BundleMaxAssets.Get()) return "too many assets (" + std::to_string(count) + ")";
  const uint64_t dataEnd = fileSize - kBundleTrailerSize;
  if (dirSize > dataEnd - kBundleHeaderSize) return "the directory runs past the end of the file";
  // The product is taken in 64 bits, where a 32-bit one could wrap and let a huge count through.
  if (static_cast<uint64_t>(count) * kBundleEntryFixedSize > dirSize)
    return "the directory is too small for its assets";
  const uint64_t dataStart = kBundleHeaderSize + dirSize;

  // Kept byte for byte, because the signature is checked over these exact bytes and not over the
  // parsed fields.
  out.signedBytes.resize(static_cast<size_t>(dataStart));
  std::memcpy(out.signedBytes.data(), header, kBundleHeaderSize);
  if (dirSize > 0 && !read(kBundleHeaderSize, std::span<uint8_t>(out.signedBytes).subspan(kBundleHeaderSize)))
    return "the directory cannot be read";
  uint8_t trailer[kBundleTrailerSize];
  if (!read(dataEnd, trailer)) return "the trailer cannot be read";
  if (std::memcmp(trailer, kSigMagic, 4) != 0) return "the bundle is not signed";
  out.algorithm = U32(trailer + 4);
  std::memcpy(out.signature.data(), trailer + 8, 64);

  const uint8_t* p = out.signedBytes.data() + kBundleHeaderSize;
  const uint8_t* end = out.signedBytes.data() + out.signedBytes.size();
  const uint32_t maxName = Net::EngineSettings::BundleMaxNameBytes.Get();
  // Takes the lower of the two caps, so an entry accepted here does not exceed the inflater's
  // output cap later.
  const uint64_t maxRaw =
      std::min(Net::EngineSettings::BundleMaxAssetSize.Get(), Net::CompressSettings::InflateOutputCap.Get());
  std::unordered_set<std::string> keys;
  out.entries.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    // Compares the bytes left instead of advancing p first, so p never moves past end.
    if (static_cast<size_t>(end - p) < 4) return "the directory ends inside an entry";
    BundleEntry e;
    uint8_t kind = p[0], codec = p[1];
    uint16_t nameLen = U16(p + 2);
    p += 4;
    if (kind > 1) return "asset " + std::to_string(i) + " has an unknown kind";
    if (codec > 1) return "asset " + std::to_string(i) + " has an unknown codec";
    if (nameLen == 0) return "asset " + std::to_string(i) + " has an empty name";
    if (nameLen > maxName) return "asset " + std::to_string(i) + " has a name longer than the cap";
    // The 56 bytes after the name are three 8-byte numbers and a 32-byte digest.
    if (static_cast<size_t>(end - p) < static_cast<size_t>(nameLen) + 56) return "the directory ends inside an entry";
    e.kind = static_cast<BundleAssetKind>(kind);
    e.codec = static_cast<BundleCodec>(codec);
    e.name.assign(reinterpret_cast<const char*>(p), nameLen);
    p += nameLen;
    e.offset = U64(p);
    e.storedSize = U64(p + 8);
    e.rawSize = U64(p + 16);
    std::memcpy(e.digest.data(), p + 24, 32);
    p += 56;
    if (!Net::IsValidUtf8(e.name)) return "asset " + std::to_string(i) + " has a name that is not UTF-8";
    if (!keys.insert(BundleNameKey(e.name)).second) return "duplicate asset name \"" + e.name + "\"";
    if (e.offset % 8 != 0) return "asset \"" + e.name + "\" is not aligned";
    // The order matters: once offset is known not to exceed dataEnd, the subtraction cannot wrap.
    // With dataEnd at 1000 and offset at 992, a stored size of 8 fits and 9 is refused.
    if (e.offset < dataStart || e.offset > dataEnd || e.storedSize > dataEnd - e.offset)
      return "asset \"" + e.name + "\" lies outside the payload area";
    if (e.rawSize > maxRaw) return "asset \"" + e.name + "\" is larger than the cap";
    if (e.codec == BundleCodec::Stored && e.rawSize != e.storedSize)
      return "stored asset \"" + e.name + "\" has two sizes";
    out.entries.push_back(std::move(e));
  }
  if (p != end) return "the directory has bytes after its last entry";
  // No two payloads overlap.
  std::vector<const BundleEntry*> byOffset;
  // These pointers stay valid because entries no longer grows.
  for (const auto& e : out.entries) byOffset.push_back(&e);
  std::sort(byOffset.begin(), byOffset.end(), [](const BundleEntry* a, const BundleEntry* b) {
    // On equal offsets the smaller payload comes first, so an empty asset may share its offset
    // with the one after it, as Build lays them out.
    return a->offset != b->offset ? a->offset < b->offset : a->storedSize < b->storedSize;
  });
  for (size_t i = 1; i < byOffset.size(); ++i) {
    const BundleEntry* prev = byOffset[i - 1];
    // Checking neighbours is enough once sorted. A payload at 96 of 8 bytes ends at 104, where the
    // next may start; with 9 bytes it would overlap. The sum cannot wrap, as each range was
    // bounded above.
    if (prev->offset + prev->storedSize > byOffset[i]->offset ||
        (prev->offset == byOffset[i]->offset && prev->storedSize > 0))
      return "assets \"" + prev->name + "\" and \"" + byOffset[i]->name + "\" overlap";
  }
  return {};
}

bool VerifyBundleSignature(const BundleLayout& layout, std::span<const uint8_t> publicKey) {
  if (layout.algorithm != kBundleSignatureEd25519) return false;
  return Net::Ed25519Verify(publicKey, layout.signedBytes, layout.signature);
}

// Returns an empty string on success. A digest mismatch clears raw, while the earlier failures
// leave its old contents, so callers must go by the returned text.
std::string DecodeBundlePayload(const BundleEntry& entry, std::span<const uint8_t> stored, std::vector<uint8_t>& raw) {
  if (stored.size() != entry.storedSize) return "asset \"" + entry.name + "\" was not read whole";
  if (entry.codec == BundleCodec::Stored) {
    raw.assign(stored.begin(), stored.end());
  } else {
    try {
      raw = Net::InflateExact(stored, Net::CompressFormat::Zlib, entry.rawSize);
    } catch (const Net::GeneralError& e) {
      return "asset \"" + entry.name + "\" does not inflate to its size";
    }
  }
  // The digest is of the unpacked bytes, matching what Build hashes, so it holds for either codec.
  if (Net::Sha256(raw) != entry.digest) {
    raw.clear();
    return "asset \"" + entry.name + "\" does not match its digest";
  }
  return {};
}

// Nothing is checked here; a bad or duplicate name surfaces as an exception from Build.
void BundleWriter::AddDataAsset(std::string name, std::vector<uint8_t> bytes, BundleCodec codec) {
  assets_.push_back(Asset{BundleAssetKind::DataAsset, codec, std::move(name), std::move(bytes)});
}

void BundleWriter::AddTemplate(std::string name, std::string json, BundleCodec codec) {
  assets_.push_back(
      Asset{BundleAssetKind::ObjectTemplate, codec, std::move(name), std::vector<uint8_t>(json.begin(), json.end())});
}

// Payloads are compressed first, because the directory written ahead of them needs their stored
// sizes and offsets.
std::vector<uint8_t> BundleWriter::Build(std::span<const uint8_t> privateKey) const {
  std::unordered_set<std::string> keys;
  std::vector<std::vector<uint8_t>> stored;
  uint64_t dirSize = 0;
  for (const auto& a : assets_) {
    // The directory stores the name's length in 16 bits, hence 65535.
    if (a.name.empty() || a.name.size() > 65535 || !Net::IsValidUtf8(a.name))
      throw Net::ArgumentError("Asset names must be non-empty UTF-8 of at most 65535 bytes.", "name");
    if (!keys.insert(BundleNameKey(a.name)).second) throw Net::ArgumentError("Duplicate asset name: " + a.name, "name");
    stored.push_back(a.codec == BundleCodec::Zlib ? Net::ZlibCompress(a.raw, 9) : a.raw);
    dirSize += kBundleEntryFixedSize + a.name.size();
  }
  if (assets_.size() > UINT32_MAX || dirSize > UINT32_MAX) throw Net::ArgumentError("Too many assets.", "assets");
  std::vector<uint8_t> out;
  out.insert(out.end(), kMagic, kMagic + 4);
  Put16(out, kBundleVersion);
  Put16(out, 0);
  Put32(out, static_cast<uint32_t>(assets_.size()));
  Put32(out, static_cast<uint32_t>(dirSize));
  uint64_t offset = AlignUp(kBundleHeaderSize + dirSize);
  for (size_t i = 0; i < assets_.size(); ++i) {
    const Asset& a = assets_[i];
    out.push_back(static_cast<uint8_t>(a.kind));
    out.push_back(static_cast<uint8_t>(a.codec));
    Put16(out, static_cast<uint16_t>(a.name.size()));
    out.insert(out.end(), a.name.begin(), a.name.end());
    Put64(out, offset);
    Put64(out, stored[i].size());
    Put64(out, a.raw.size());
    auto d = Net::Sha256(a.raw);
    out.insert(out.end(), d.begin(), d.end());
    // Has to round just as the padding loop below does. A payload at 96 with 10 stored bytes ends
    // at 106, so the next is recorded at 112.
    offset = AlignUp(offset + stored[i].size());
  }
  // Must run before any payload is appended: at this point out holds exactly the header and
  // directory, the same range the reader keeps as signedBytes.
  auto signature = Net::Ed25519Sign(privateKey, out);
  for (const auto& s : stored) {
    // Pads before each payload, even an empty one, so that a last empty asset's offset does not
    // lie past the payload area.
    out.resize(AlignUp(out.size()), 0);
    out.insert(out.end(), s.begin(), s.end());
  }
  out.insert(out.end(), kSigMagic, kSigMagic + 4);
  Put32(out, kBundleSignatureEd25519);
  out.insert(out.end(), signature.begin(), signature.end());
  return out;
}

// Build finishes before the replacement starts, so if it throws, the existing file is untouched.
void BundleWriter::WriteFile(const std::filesystem::path& path, std::span<const uint8_t> privateKey) const {
  Net::AtomicReplace(path, Build(privateKey));
}

// Signs the header and directory as they stand and overwrites only the last 64 bytes. Digests are
// not recomputed, so a changed payload needs its directory entry updated first. On false the
// bundle is unchanged.
bool ResignBundle(std::vector<uint8_t>& bundle, std::span<const uint8_t> privateKey) {
  if (bundle.size() < kBundleHeaderSize + kBundleTrailerSize) return false;
  uint64_t signedSize = kBundleHeaderSize + static_cast<uint64_t>(U32(bundle.data() + 12));
  if (signedSize > bundle.size() - kBundleTrailerSize) return false;
  auto signature =
      Net::Ed25519Sign(privateKey, std::span<const uint8_t>(bundle.data(), static_cast<size_t>(signedSize)));
  std::memcpy(bundle.data() + bundle.size() - 64, signature.data(), 64);
  return true;
}

}  // namespace Engine
