/*
 * Packs files into signed asset bundles, lists and verifies them, handles the Ed25519 key files
 * and writes the version list, all behind one command line. PackerMain checks the arguments and
 * hands the work to the functions above it. These throw on failure, and PackerMain turns a
 * Net::GeneralError into exit status 1, while a wrong argument prints the usage text and gives 2.
 * VerifyBundle also returns false with a report when a bundle does not pass. Bundles are loaded
 * whole, and the layout reader gets at them through a callback over that memory.
 */
#include "tools/packer/bundle_packer.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>

#include "launcher/version_list_writer.h"
#include "platform/core/errors.h"
#include "platform/crypto/digest.h"
#include "platform/crypto/hex.h"
#include "platform/engine/object_template.h"
#include "platform/files/files.h"

namespace Tools {

namespace fs = std::filesystem;

namespace {

// Opens in binary mode so the bytes arrive unchanged; an empty file gives an empty vector.
std::vector<uint8_t> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Net::IOError("Cannot open " + path.string());
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw Net::IOError("Cannot read " + path.string());
  return bytes;
}

// Frees the BIO on every way out, exceptions included. BIO_free accepts null, so the result of a
// failed call can be held and tested afterwards. Do not copy a holder: both copies would free the
// same pointer.
struct Bio {
  BIO* b;
  ~Bio() { BIO_free(b); }
};
// The same ownership rule for a key handle; EVP_PKEY_free accepts null too.
struct Key {
  EVP_PKEY* k;
  ~Key() { EVP_PKEY_free(k); }
};

// The returned reader keeps a reference to the vector, so the vector must outlive it. A request
// that does not fit entirely gives false and copies nothing.
Engine::BundleByteReader MemoryReader(const std::vector<uint8_t>& bytes) {
  return [&bytes](uint64_t offset, std::span<uint8_t> out) {
    // Subtracts instead of adding offset and size, so a huge offset cannot wrap around. With 10
    // bytes, a read of 4 at offset 8 fails because 4 > 10 - 8, while an empty read at offset 10
    // succeeds.
    if (offset > bytes.size() || out.size() > bytes.size() - offset) return false;
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), out.size(), out.begin());
    return true;
  };
}

}  // namespace

Net::Ed25519Key ReadPrivateKeyPem(const fs::path& path) {
  std::vector<uint8_t> pem = ReadAll(path);
  // The memory BIO reads straight from pem without copying it, so pem has to be declared first and
  // thus destroyed last.
  Bio bio{BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()))};
  if (bio.b == nullptr) throw Net::IOError("Cannot read " + path.string());
  // With neither callback nor pass phrase given, OpenSSL asks on the terminal when the PEM is
  // encrypted.
  Key key{PEM_read_bio_PrivateKey(bio.b, nullptr, nullptr, nullptr)};
  if (key.k == nullptr || EVP_PKEY_id(key.k) != EVP_PKEY_ED25519)
    throw Net::FormatError(path.string() + " holds no Ed25519 private key");
  Net::Ed25519Key out{};
  // Goes in as the room available and comes back as the bytes written, which is why it is compared
  // with the array size again after the call.
  size_t len = out.size();
  if (EVP_PKEY_get_raw_private_key(key.k, out.data(), &len) != 1 || len != out.size())
    throw Net::FormatError(path.string() + " holds no Ed25519 private key");
  return out;
}

// Encodes the key in memory first, so an encoding failure leaves the target untouched. A file
// already at the path is truncated here; keygen is the one that refuses an existing path.
void WritePrivateKeyPem(const fs::path& path, const Net::Ed25519Key& privateKey) {
  Key key{EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, privateKey.data(), privateKey.size())};
  Bio bio{BIO_new(BIO_s_mem())};
  if (key.k == nullptr || bio.b == nullptr ||
      PEM_write_bio_PrivateKey(bio.b, key.k, nullptr, nullptr, 0, nullptr, nullptr) != 1)
    throw Net::InvalidOperationError("Cannot encode the private key");
  char* data = nullptr;
  // data points into memory that bio owns, so bio must stay alive until the write is done.
  long size = BIO_get_mem_data(bio.b, &data);
  // The mode given to open applies only to a newly created file, and the umask can narrow it. An
  // existing file keeps its old mode, hence the fchmod that follows.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) throw Net::IOError("Cannot create " + path.string());
  ::fchmod(fd, 0600);
  // A short write counts as a failure, since half a PEM file is no key.
  bool ok = ::write(fd, data, static_cast<size_t>(size)) == size;
  // close comes first in the expression so that the descriptor is released even when the write
  // failed, and its own error counts as well.
  ok = ::close(fd) == 0 && ok;
  if (!ok) throw Net::IOError("Cannot write " + path.string());
}

// Reads and checks all inputs before WriteFile runs, so an unreadable file or a malformed template
// throws before the output is touched. One codec applies to every asset.
void PackBundle(const std::vector<PackInput>& inputs, Engine::BundleCodec codec, const Net::Ed25519Key& privateKey,
                const fs::path& out) {
  Engine::BundleWriter w;
  for (const auto& in : inputs) {
    std::vector<uint8_t> bytes = ReadAll(in.file);
    if (in.objectTemplate) {
      std::string text(bytes.begin(), bytes.end());
      std::string error;
      // Parsing serves only as a check here: the bundle receives the original text, not a
      // re-encoded form.
      if (!Engine::ParseObjectTemplate(text, error))
        throw Net::ArgumentError(in.file.string() + " is not an object template: " + error, "file");
      w.AddTemplate(in.name, std::move(text), codec);
    } else {
      w.AddDataAsset(in.name, std::move(bytes), codec);
    }
  }
  w.WriteFile(out, privateKey);
}

// Reads the layout only; signature and payload digests are left to VerifyBundle. The layout reader
// signals success with an empty reason.
Engine::BundleLayout ListBundle(const fs::path& path) {
  std::vector<uint8_t> bytes = ReadAll(path);
  Engine::BundleLayout layout;
  std::string reason = Engine::ReadBundleLayout(MemoryReader(bytes), bytes.size(), layout);
  if (!reason.empty()) throw Net::FormatError(path.string() + ": " + reason);
  return layout;
}

// Gathers findings instead of stopping at the first: a bad signature and two bad payloads give
// three lines. Only an unreadable layout ends the work early, as there are no entries to go
// through then. An unreadable file throws instead of returning false.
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
    // subspan does no bounds check of its own, so the entry's range must lie inside bytes; this
    // runs only once the layout has been accepted. The decoded bytes are discarded, as only the
    // reason matters.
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

// Collects the names, checks the on-demand ones against them and builds the list in memory, then
// writes. A mistyped on-demand name therefore throws while the old list is still in place.
std::vector<std::string> WriteVersionList(const fs::path& folder, std::string_view version,
                                          const std::vector<std::string>& onDemand,
                                          const std::optional<fs::path>& shipped) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) throw Net::IOError(folder.string() + " is not a folder");
  const fs::path listPath = folder / "VersionFile.bytes";
  std::vector<std::string> names;
  // Uses the error_code forms so that a failed step ends the loop and is reported below with the
  // folder's name.
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const fs::path rel = it->path().lexically_relative(folder);
    // Matches only the list at the top of the folder; a file of the same name in a subfolder is
    // listed like any other.
    if (rel == "VersionFile.bytes") continue;
    // The shipped copy may lie inside the folder, and it is a list, not a bundle. equivalent
    // compares the files themselves, so a different spelling of the path still matches.
    if (shipped && fs::equivalent(it->path(), *shipped, ec)) continue;
    names.push_back(rel.generic_string());
  }
  if (ec) throw Net::IOError("Cannot read " + folder.string() + ": " + ec.message());
  // Directory order is unspecified, and the binary search below needs sorted names.
  std::sort(names.begin(), names.end());
  for (const auto& n : onDemand)
    if (!std::binary_search(names.begin(), names.end(), n))
      throw Net::ArgumentError("--on-demand " + n + " names no bundle in " + folder.string(), "on-demand");
  Main::ResPackMap map;
  for (const auto& name : names) {
    Main::ResPackInfoEntity e;
    e.ResPackName = name;
    e.MD5 = Net::ToHexLower(Net::Md5OfFile(folder / fs::path(name)));
    e.Size = static_cast<uint64_t>(fs::file_size(folder / fs::path(name)));
    // True unless the name was given as on-demand. With onDemand holding "maps/b", that entry gets
    // false and "maps/a" gets true.
    e.IsFirstData = std::find(onDemand.begin(), onDemand.end(), name) == onDemand.end();
    map.Set(name, std::move(e));
  }
  const std::vector<uint8_t> bytes = Main::VersionListWriter::Write(version, map);
  Net::AtomicReplace(listPath, std::span<const uint8_t>(bytes));
  // Both places get the same bytes. The folder's list is replaced first, so an error here leaves
  // the new list there.
  if (shipped) Net::AtomicReplace(*shipped, std::span<const uint8_t>(bytes));
  return names;
}

// Plain text with no link to the parser, so an option changed in PackerMain has to be changed here
// as well.
std::string Usage() {
  return "usage:\n"
         "  brennick_pack keygen --out PRIVATE.pem\n"
         "      writes a new Ed25519 private key (readable by its owner only; an existing file is\n"
         "      never replaced) and prints the 64-hex public key the launcher settings take\n"
         "  brennick_pack pubkey PRIVATE.pem\n"
         "      prints the 64-hex public key of a private key file\n"
         "  brennick_pack pack --key PRIVATE.pem --out BUNDLE [--zlib] [--template NAME=FILE]... [NAME=FILE]...\n"
         "      packs each FILE as the data asset NAME (--template: a JSON object template) into\n"
         "      a bundle signed with the key; --zlib deflates the assets\n"
         "  brennick_pack list BUNDLE\n"
         "      lists a bundle's assets (kind, codec, stored and raw size, digest, name)\n"
         "  brennick_pack verify --public-key HEX BUNDLE\n"
         "      checks a bundle's signature and every asset's digest\n"
         "  brennick_pack version-list --version TEXT [--on-demand NAME]... [--shipped FILE] FOLDER\n"
         "      writes FOLDER/VersionFile.bytes listing every file below FOLDER (names relative to\n"
         "      it, sizes, MD5s) under the version TEXT; every bundle is a first-install one except\n"
         "      those named by --on-demand; --shipped also writes the list to FILE (the packaged\n"
         "      \"VersionFile.bytesResPack\")\n"
         "  brennick_pack --help\n"
         "      prints this text\n"
         "exit status: 0 done, 1 failed, 2 usage error\n";
}

// args starts with the command, without the program name. Results go to out and complaints to err.
// Exceptions other than Net::GeneralError pass through to the caller.
int PackerMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // One line naming what is wrong, then the usage text.
  auto usage = [&](const std::string& why) {
    err << "brennick_pack: " << why << "\n" << Usage();
    return 2;
  };
  if (args.empty()) return usage("no command given");
  const std::string& cmd = args[0];
  if (cmd == "--help" || cmd == "-h" || cmd == "help") {
    out << Usage();
    return 0;
  }
  // The public key option: 64 hexadecimal digits.
  auto publicKey = [&](const std::string& hex, Net::Ed25519Key& key) {
    // Turns the parse error into false so that a malformed key counts as a usage error, 2, and not
    // as a failed run, 1.
    try {
      key = Net::Ed25519KeyFromHex(hex);
      return true;
    } catch (const Net::GeneralError&) {
      return false;
    }
  };
  try {
    if (cmd == "keygen") {
      if (args.size() != 3 || args[1] != "--out") return usage("keygen takes --out PRIVATE.pem");
      std::error_code ec;
      if (fs::exists(args[2], ec)) {
        err << "brennick_pack: " << args[2] << " exists; a key file is never replaced\n";
        return 1;
      }
      const auto keys = Net::Ed25519GenerateKeyPair();
      // Saved before the public key is printed, so a printed key has its private half on disk.
      WritePrivateKeyPem(args[2], keys.PrivateKey);
      out << Net::Ed25519KeyToHex(keys.PublicKey) << "\n";
      return 0;
    }
    if (cmd == "pubkey") {
      if (args.size() != 2) return usage("pubkey takes one PRIVATE.pem");
      const auto priv = ReadPrivateKeyPem(args[1]);
      out << Net::Ed25519KeyToHex(Net::Ed25519KeyPairFromPrivate(priv).PublicKey) << "\n";
      return 0;
    }
    if (cmd == "version-list") {
      std::optional<std::string> version;
      std::optional<fs::path> shipped;
      std::vector<std::string> onDemand;
      std::optional<fs::path> folder;
      for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--version" || a == "--on-demand" || a == "--shipped") {
          if (i + 1 >= args.size()) return usage("missing value for " + a);
          // Takes the next argument whatever it looks like, even one starting with dashes. A
          // repeated --version or --shipped replaces the earlier value, while --on-demand adds up.
          const std::string& v = args[++i];
          if (a == "--version") {
            if (v.empty() || v.size() > 65535) return usage("--version: the version text must be 1 to 65535 bytes");
            version = v;
          } else if (a == "--shipped") {
            shipped = v;
          } else {
            onDemand.push_back(v);
          }
        } else if (a.starts_with("--")) {
          return usage("unknown option " + a);
        } else if (folder) {
          return usage("version-list takes one FOLDER");
        } else {
          folder = a;
        }
      }
      if (!version) return usage("version-list needs --version TEXT");
      if (!folder) return usage("version-list needs a FOLDER");
      const auto names = WriteVersionList(*folder, *version, onDemand, shipped);
      out << "listed " << names.size() << " bundles under version " << *version << " in "
          << (*folder / "VersionFile.bytes").string() << "\n";
      return 0;
    }
    if (cmd == "pack") {
      std::string key, output;
      Engine::BundleCodec codec = Engine::BundleCodec::Stored;
      std::vector<PackInput> inputs;
      for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        bool tmpl = false;
        std::string spec = a;
        if (a == "--key" || a == "--out" || a == "--template") {
          if (i + 1 >= args.size()) return usage("missing value for " + a);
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
          // Holds for the whole bundle wherever it stands: in "a=x --zlib b=y" both assets are
          // deflated.
          codec = Engine::BundleCodec::Zlib;
          continue;
        } else if (a.starts_with("--")) {
          return usage("unknown option " + a);
        }
        // Splits at the first equals sign, so "logo=a=b.png" gives the name "logo" and the file
        // "a=b.png". An empty name or file, as in "=x" or "x=", is refused.
        size_t eq = spec.find('=');
        if (eq == std::string::npos || eq == 0 || eq + 1 == spec.size())
          return usage((tmpl ? "--template: " : "") + std::string("expected NAME=FILE, got ") + spec);
        inputs.push_back(PackInput{spec.substr(0, eq), spec.substr(eq + 1), tmpl});
      }
      if (key.empty()) return usage("pack needs --key PRIVATE.pem");
      if (output.empty()) return usage("pack needs --out BUNDLE");
      // The key is read while the arguments are evaluated, so a bad key fails before any input
      // file is opened.
      PackBundle(inputs, codec, ReadPrivateKeyPem(key), output);
      out << "packed " << inputs.size() << " assets into " << output << "\n";
      return 0;
    }
    if (cmd == "list") {
      if (args.size() != 2) return usage("list takes one BUNDLE");
      Engine::BundleLayout layout = ListBundle(args[1]);
      for (const auto& e : layout.entries)
        out << (e.kind == Engine::BundleAssetKind::ObjectTemplate ? "template" : "data") << '\t'
            << (e.codec == Engine::BundleCodec::Zlib ? "zlib" : "stored") << '\t' << e.storedSize << '\t' << e.rawSize
            << '\t' << Net::ToHexLower(e.digest) << '\t' << e.name << "\n";
      out << layout.entries.size() << " assets, signature algorithm " << layout.algorithm << "\n";
      return 0;
    }
    if (cmd == "verify") {
      if (args.size() != 4 || args[1] != "--public-key") return usage("verify takes --public-key HEX BUNDLE");
      Net::Ed25519Key key{};
      if (!publicKey(args[2], key))
        return usage("--public-key: expected 64 hexadecimal digits, got \"" + args[2] + "\"");
      std::string report;
      bool ok = VerifyBundle(args[3], key, report);
      if (ok) {
        out << "ok\n";
        return 0;
      }
      err << report;
      return 1;
    }
  } catch (const Net::GeneralError& e) {
    err << "brennick_pack: " << e.FullText() << "\n";
    return 1;
  }
  // Reached only by an unknown command, since each branch above returns.
  return usage("unknown command " + cmd);
}

}  // namespace Tools
