/*
 * Drives the packer's command line in-process and checks exit codes, both output streams and the
 * files left on disk. The fixture gives each test a scratch folder with a private key and sample
 * inputs, and the tests pass argument lists through one helper that captures the output. Results
 * are then read back by the code that consumes them: the engine loads a packed bundle, and the
 * launcher's parser reads a version list. Keys are generated at run time, so assertions compare
 * against the generated pair and not against fixed key text.
 */
#include "tools/packer/bundle_packer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "launcher/resource_manager.h"
#include "platform/core/errors.h"
#include "platform/crypto/digest.h"
#include "platform/crypto/hex.h"
#include "platform/engine/resource_bundle.h"
#include "platform/engine/world.h"

namespace Tools {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

class PackerTest : public ::testing::Test {
 protected:
  // The process id in the folder name keeps test processes running at the same time apart. Tests
  // within one process reuse the same path, which works because the destructor empties it between
  // them.
  PackerTest() : keys_(Net::Ed25519GenerateKeyPair()) {
    dir_ = fs::temp_directory_path() / ("packer_test_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    Write("code.bin", std::string(3000, 'c'));
    Write("entry.json", R"({"name":"Entry","components":[]})");
    Write("broken.json", R"({"name":)");
    WritePrivateKeyPem(dir_ / "key.pem", keys_.PrivateKey);
  }
  // The error_code overload reports a failed removal without throwing, since an exception leaving
  // a destructor would end the whole test run.
  ~PackerTest() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // The stream is a temporary, so it is flushed and closed at the end of the statement and the
  // file is complete before a command reads it.
  void Write(const std::string& name, const std::string& text) { std::ofstream(dir_ / name, std::ios::binary) << text; }
  // Both streams are cleared first, so out_ and err_ hold the text of the latest call only. Check
  // or copy them before the next Run.
  int Run(std::vector<std::string> args) {
    out_.str({});
    err_.str({});
    return PackerMain(args, out_, err_);
  }
  std::string P(const std::string& name) const { return (dir_ / name).string(); }

  Net::Ed25519KeyPair keys_;
  fs::path dir_;
  std::ostringstream out_, err_;
};

TEST_F(PackerTest, PackListVerifyAndLoad) {
  struct stat st {};
  ASSERT_EQ(::stat(P("key.pem").c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also carries, leaving the permissions: 0600 is
  // read and write for the owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(ReadPrivateKeyPem(dir_ / "key.pem"), keys_.PrivateKey);

  ASSERT_EQ(Run({"pack", "--key", P("key.pem"), "--out", P("b.respack"), "--zlib", "Code.dll.bytes=" + P("code.bin"),
                 "--template", "gameentry.tmpl=" + P("entry.json")}),
            0)
      << err_.str();
  ASSERT_EQ(Run({"list", P("b.respack")}), 0);
  EXPECT_THAT(out_.str(), HasSubstr("data\tzlib"));
  // The listing shows the unpacked size: code.bin is 3000 bytes, and the figure stays 3000
  // although the asset is packed with zlib.
  EXPECT_THAT(out_.str(), HasSubstr("\t3000\t"));
  EXPECT_THAT(out_.str(), HasSubstr("template\tzlib"));
  EXPECT_THAT(out_.str(), HasSubstr("2 assets, signature algorithm 1"));
  EXPECT_EQ(Run({"verify", "--public-key", Net::Ed25519KeyToHex(keys_.PublicKey), P("b.respack")}), 0);
  EXPECT_EQ(out_.str(), "ok\n");
  // The bundle is intact and just passed with its own key, so a fresh, unrelated pair isolates the
  // signature check as the cause of the failure.
  auto other = Net::Ed25519GenerateKeyPair();
  EXPECT_EQ(Run({"verify", "--public-key", Net::Ed25519KeyToHex(other.PublicKey), P("b.respack")}), 1);
  EXPECT_THAT(err_.str(), HasSubstr("signature does not verify"));

  // The engine opens what the tool packed.
  Engine::WorldConfig c;
  c.memoryPreferences = true;
  c.echoConsole = false;
  // LoadFromFile below takes only a path, so the key reaches the engine through this config, and
  // the world is built before the load.
  c.bundlePublicKey = keys_.PublicKey;
  Engine::World world(c);
  auto b = Engine::ResourceBundle::LoadFromFile(P("b.respack"));
  ASSERT_TRUE(b);
  // The asset was packed as "Code.dll.bytes" and is found in lower case, so lookup ignores case.
  EXPECT_EQ(b->LoadDataAsset("code.dll.bytes"), std::vector<uint8_t>(3000, 'c'));
  EXPECT_TRUE(b->LoadTemplate("gameentry.tmpl"));
}

TEST_F(PackerTest, FaultsAndUsage) {
  EXPECT_EQ(Run({"pack", "--key", P("key.pem"), "--out", P("x"), "noequals"}), 2);
  EXPECT_EQ(Run({"pack", "--key", P("code.bin"), "--out", P("x"), "a=" + P("code.bin")}), 1);  // not a key
  EXPECT_THAT(err_.str(), HasSubstr("no Ed25519 private key"));
  EXPECT_EQ(Run({"pack", "--key", P("key.pem"), "--out", P("x"), "--template", "e=" + P("broken.json")}), 1);
  EXPECT_THAT(err_.str(), HasSubstr("not an object template"));
  EXPECT_EQ(Run({"pack", "--key", P("key.pem"), "--out", P("x"), "a=" + P("missing")}), 1);
  // "a" and "A" collide because asset names differing only in case count as one.
  EXPECT_EQ(Run({"pack", "--key", P("key.pem"), "--out", P("x"), "a=" + P("code.bin"), "A=" + P("code.bin")}), 1);
  EXPECT_THAT(err_.str(), HasSubstr("Duplicate asset name"));
  // The failed pack runs above all named x as their output, so this one check shows that none of
  // them left a file behind.
  EXPECT_FALSE(fs::exists(dir_ / "x"));
  EXPECT_EQ(Run({"list", P("code.bin")}), 1);
  EXPECT_THAT(err_.str(), HasSubstr("bad magic"));
}

// Each malformed command line is a usage error (status 2) whose first line
// names what is wrong.
TEST_F(PackerTest, UsageErrorsNameTheOption) {
  struct Case {
    std::vector<std::string> args;
    // Expected text straight after the "brennick_pack: " prefix; it may be just the beginning of
    // the line.
    std::string line;
  };
  // "zz" has the wrong length, while 63 letters plus "g" has the right length of 64 and fails only
  // on its last digit. Names such as "k" need no real file, because these errors are reported with
  // status 2 before a missing key could give status 1.
  const std::vector<Case> cases = {
      {{}, "no command given"},
      {{"unpack"}, "unknown command unpack"},
      {{"verify", "--public-key", "zz", "b"}, "--public-key: expected 64 hexadecimal digits"},
      {{"verify", "--public-key", std::string(63, 'a') + "g", "b"}, "--public-key: expected 64 hexadecimal digits"},
      {{"pack", "--out", "x"}, "pack needs --key"},
      {{"pack", "--key", "k", "--out", "x", "--template", "noequals"}, "--template: expected NAME=FILE"},
      {{"pack", "--key", "k", "--bogus"}, "unknown option --bogus"},
      {{"keygen"}, "keygen takes --out PRIVATE.pem"},
      {{"pubkey"}, "pubkey takes one PRIVATE.pem"},
      {{"version-list", "dir"}, "version-list needs --version TEXT"},
      {{"version-list", "--version"}, "missing value for --version"},
      {{"version-list", "--version", "1", "a", "b"}, "version-list takes one FOLDER"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Run(c.args), 2) << c.line;
    // rfind with position 0 can match only at the start, so the result 0 means the error text
    // begins with this line.
    EXPECT_EQ(err_.str().rfind("brennick_pack: " + c.line, 0), 0u) << err_.str();
    EXPECT_THAT(err_.str(), HasSubstr("usage:"));
  }
  ASSERT_EQ(Run({"--help"}), 0);
  EXPECT_TRUE(err_.str().empty());
  for (const char* word : {"keygen", "pubkey", "pack", "list", "verify", "version-list", "--on-demand", "--shipped",
                           "--zlib", "--template", "--public-key", "exit status"})
    EXPECT_THAT(out_.str(), HasSubstr(word));
}

// A studio's own set: a key from keygen signs a bundle that verifies under
// the printed public key, and version-list writes what the launcher reads.
TEST_F(PackerTest, KeygenPubkeyAndVersionList) {
  ASSERT_EQ(Run({"keygen", "--out", P("studio.pem")}), 0) << err_.str();
  // Drops the trailing newline; the remaining 64 hexadecimal digits are the 32-byte public key.
  const std::string hex = out_.str().substr(0, out_.str().size() - 1);
  ASSERT_EQ(hex.size(), 64u);
  struct stat st {};
  ASSERT_EQ(::stat(P("studio.pem").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(Run({"keygen", "--out", P("studio.pem")}), 1);  // never replaced
  EXPECT_THAT(err_.str(), HasSubstr("exists"));
  ASSERT_EQ(Run({"pubkey", P("studio.pem")}), 0);
  // Matching the first keygen output also shows that the refused second keygen left the key file
  // unchanged.
  EXPECT_EQ(out_.str(), hex + "\n");

  const fs::path set = dir_ / "set";
  // The nested folder makes the list carry a name with separators, looked up below as
  // "game/ui/common.respack".
  fs::create_directories(set / "game/ui");
  ASSERT_EQ(Run({"pack", "--key", P("studio.pem"), "--out", (set / "game/ui/common.respack").string(),
                 "a.bin=" + P("code.bin")}),
            0);
  EXPECT_EQ(Run({"verify", "--public-key", hex, (set / "game/ui/common.respack").string()}), 0) << err_.str();
  std::ofstream(set / "empty.respack", std::ios::binary);  // a 0-byte bundle
  ASSERT_EQ(Run({"version-list", "--version", "2.0.0", "--on-demand", "empty.respack", "--shipped",
                 P("VersionFile.bytesResPack"), set.string()}),
            0)
      << err_.str();
  EXPECT_THAT(out_.str(), HasSubstr("listed 2 bundles"));
  // Listing again does not list the list itself.
  ASSERT_EQ(Run({"version-list", "--version", "2.0.0", "--on-demand", "empty.respack", set.string()}), 0);
  EXPECT_THAT(out_.str(), HasSubstr("listed 2 bundles"));

  auto read = [](const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  const auto bytes = read(set / "VersionFile.bytes");
  // The second listing had no --shipped, so the copy dates from the first run. Equality therefore
  // also shows that listing an unchanged folder twice gives the same bytes.
  EXPECT_EQ(bytes, read(dir_ / "VersionFile.bytesResPack"));
  std::string version;
  const Main::ResPackMap map = Main::ResourceManager::GetResPackVersionList(bytes, version);
  EXPECT_EQ(version, "2.0.0");
  ASSERT_EQ(map.Count(), 2u);
  const auto* common = map.Find("game/ui/common.respack");
  // The ASSERT form leaves the test on a null result, so the dereferences below are not reached.
  ASSERT_NE(common, nullptr);
  EXPECT_EQ(common->Size, fs::file_size(set / "game/ui/common.respack"));
  EXPECT_EQ(common->MD5, Net::ToHexLower(Net::Md5OfFile(set / "game/ui/common.respack")));
  EXPECT_TRUE(common->IsFirstData);
  const auto* empty = map.Find("empty.respack");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->Size, 0u);
  // The MD5 of zero bytes, as the file was created and never written to.
  EXPECT_EQ(empty->MD5, "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_FALSE(empty->IsFirstData);

  // The command line is well formed, so an on-demand name that matches no file is a failure with
  // status 1, not a usage error with status 2.
  EXPECT_EQ(Run({"version-list", "--version", "1", "--on-demand", "missing.respack", set.string()}), 1);
  EXPECT_THAT(err_.str(), HasSubstr("names no bundle"));
  EXPECT_EQ(Run({"version-list", "--version", "1", P("nothing-here")}), 1);
}

}  // namespace
}  // namespace Tools
