#include "tools/packer/bundle_packer.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <ostream>

#include "platform/core/errors.h"
#include "platform/crypto/hex.h"
#include "platform/engine/object_template.h"

namespace Tools {

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Net::IOError("Cannot open " + path.string());
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw Net::IOError("Cannot read " + path.string());
  return bytes;
}

struct Bio {
  BIO* b;
  ~Bio() { BIO_free(b); }
};
struct Key {
  EVP_PKEY* k;
  ~Key() { EVP_PKEY_free(k); }
};

Engine::BundleByteReader MemoryReader(const std::vector<uint8_t>& bytes) {
  return [&bytes](uint64_t offset, std::span<uint8_t> out) {
    if (offset > bytes.size() || out.size() > bytes.size() - offset) return false;
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), out.size(), out.begin());
    return true;
  };
}

}  // namespace

Net::Ed25519Key ReadPrivateKeyPem(const fs::path& path) {
  std::vector<uint8_t> pem = ReadAll(path);
  Bio bio{BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()))};
  if (bio.b == nullptr) throw Net::IOError("Cannot read " + path.string());
  Key key{PEM_read_bio_PrivateKey(bio.b, nullptr, nullptr, nullptr)};
  if (key.k == nullptr || EVP_PKEY_id(key.k) != EVP_PKEY_ED25519)
    throw Net::FormatError(path.string() + " holds no Ed25519 private key");
  Net::Ed25519Key out{};
  size_t len = out.size();
  if (EVP_PKEY_get_raw_private_key(key.k, out.data(), &len) != 1 || len != out.size())
    throw Net::FormatError(path.string() + " holds no Ed25519 private key");
  return out;
}

void WritePrivateKeyPem(const fs::path& path, const Net::Ed25519Key& privateKey) {
  Key key{EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, privateKey.data(), privateKey.size())};
  Bio bio{BIO_new(BIO_s_mem())};
  if (key.k == nullptr || bio.b == nullptr ||
      PEM_write_bio_PrivateKey(bio.b, key.k, nullptr, nullptr, 0, nullptr, nullptr) != 1)
    throw Net::InvalidOperationError("Cannot encode the private key");
  char* data = nullptr;
  long size = BIO_get_mem_data(bio.b, &data);
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) throw Net::IOError("Cannot create " + path.string());
  ::fchmod(fd, 0600);
  bool ok = ::write(fd, data, static_cast<size_t>(size)) == size;
  ok = ::close(fd) == 0 && ok;
  if (!ok) throw Net::IOError("Cannot write " + path.string());
}

void PackBundle(const std::vector<PackInput>& inputs, Engine::BundleCodec codec, const Net::Ed25519Key& privateKey,
                const fs::path& out) {
  Engine::BundleWriter w;
  for (const auto& in : inputs) {
    std::vector<uint8_t> bytes = ReadAll(in.file);
    if (in.objectTemplate) {
      std::string text(bytes.begin(), bytes.end());
      std::string error;
      if (!Engine::ParseObjectTemplate(text, error))
        throw Net::ArgumentError(in.file.string() + " is not an object template: " + error, "file");
      w.AddTemplate(in.name, std::move(text), codec);
    } else {
      w.AddDataAsset(in.name, std::move(bytes), codec);
    }
  }
  w.WriteFile(out, privateKey);
}

Engine::BundleLayout ListBundle(const fs::path& path) {
  std::vector<uint8_t> bytes = ReadAll(path);
  Engine::BundleLayout layout;
  std::string reason = Engine::ReadBundleLayout(MemoryReader(bytes), bytes.size(), layout);
  if (!reason.empty()) throw Net::FormatError(path.string() + ": " + reason);
  return layout;
}

bool VerifyBundle(const fs::path& path, const Net::Ed25519Key& publicKey, std::string& report) {
  report.clear();
  std::vector<uint8_t> bytes = ReadAll(path);
  Engine::BundleLayout layout;
  std::string reason = Engine::ReadBundleLayout(MemoryReader(bytes), bytes.size(), layout);
  if (!reason.empty()) {
    report = reason + "\n";
    return false;
  }
  bool ok = true;
  if (!Engine::VerifyBundleSignature(layout, publicKey)) {
    report += "the signature does not verify\n";
    ok = false;
  }
  for (const auto& e : layout.entries) {
    std::vector<uint8_t> raw;
    std::string r = Engine::DecodeBundlePayload(
        e, std::span<const uint8_t>(bytes).subspan(static_cast<size_t>(e.offset), static_cast<size_t>(e.storedSize)),
        raw);
    if (!r.empty()) {
      report += r + "\n";
      ok = false;
    }
  }
  return ok;
}

std::string Usage() {
  return "usage:\n"
         "  brennick_pack pack --key PRIVATE.pem --out BUNDLE [--zlib] [--template NAME=FILE]... [NAME=FILE]...\n"
         "  brennick_pack list BUNDLE\n"
         "  brennick_pack verify --public-key HEX BUNDLE\n";
}

int PackerMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  auto usage = [&] {
    err << Usage();
    return 2;
  };
  if (args.empty()) return usage();
  const std::string& cmd = args[0];
  try {
    if (cmd == "pack") {
      std::string key, output;
      Engine::BundleCodec codec = Engine::BundleCodec::Stored;
      std::vector<PackInput> inputs;
      for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        bool tmpl = false;
        std::string spec = a;
        if (a == "--key" || a == "--out" || a == "--template") {
          if (i + 1 >= args.size()) return usage();
          if (a == "--key") {
            key = args[++i];
            continue;
          }
          if (a == "--out") {
            output = args[++i];
            continue;
          }
          tmpl = true;
          spec = args[++i];
        } else if (a == "--zlib") {
          codec = Engine::BundleCodec::Zlib;
          continue;
        } else if (a.starts_with("--")) {
          return usage();
        }
        size_t eq = spec.find('=');
        if (eq == std::string::npos || eq == 0 || eq + 1 == spec.size()) return usage();
        inputs.push_back(PackInput{spec.substr(0, eq), spec.substr(eq + 1), tmpl});
      }
      if (key.empty() || output.empty()) return usage();
      PackBundle(inputs, codec, ReadPrivateKeyPem(key), output);
      out << "packed " << inputs.size() << " assets into " << output << "\n";
      return 0;
    }
    if (cmd == "list") {
      if (args.size() != 2) return usage();
      Engine::BundleLayout layout = ListBundle(args[1]);
      for (const auto& e : layout.entries)
        out << (e.kind == Engine::BundleAssetKind::ObjectTemplate ? "template" : "data") << '\t'
            << (e.codec == Engine::BundleCodec::Zlib ? "zlib" : "stored") << '\t' << e.storedSize << '\t' << e.rawSize
            << '\t' << Net::ToHexLower(e.digest) << '\t' << e.name << "\n";
      out << layout.entries.size() << " assets, signature algorithm " << layout.algorithm << "\n";
      return 0;
    }
    if (cmd == "verify") {
      if (args.size() != 4 || args[1] != "--public-key") return usage();
      std::string report;
      bool ok = VerifyBundle(args[3], Net::Ed25519KeyFromHex(args[2]), report);
      if (ok) {
        out << "ok\n";
        return 0;
      }
      err << report;
      return 1;
    }
  } catch (const Net::GeneralError& e) {
    err << e.FullText() << "\n";
    return 1;
  }
  return usage();
}

}  // namespace Tools
