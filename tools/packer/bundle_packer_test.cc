#include "tools/packer/bundle_packer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "platform/core/errors.h"
#include "platform/engine/resource_bundle.h"
#include "platform/engine/world.h"

namespace Tools {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

class PackerTest : public ::testing::Test {
 protected:
  PackerTest() : keys_(Net::Ed25519GenerateKeyPair()) {
    dir_ = fs::temp_directory_path() / ("packer_test_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    Write("code.bin", std::string(3000, 'c'));
    Write("entry.json", R"({"name":"Entry","components":[]})");
    Write("broken.json", R"({"name":)");
    WritePrivateKeyPem(dir_ / "key.pem", keys_.PrivateKey);
  }
  ~PackerTest() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  void Write(const std::string& name, const std::string& text) { std::ofstream(dir_ / name, std::ios::binary) << text; }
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
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(ReadPrivateKeyPem(dir_ / "key.pem"), keys_.PrivateKey);

  ASSERT_EQ(Run({"pack", "--key", P("key.pem"), "--out", P("b.respack"), "--zlib", "Code.dll.bytes=" + P("code.bin"),
                 "--template", "gameentry.tmpl=" + P("entry.json")}),
            0)
      << err_.str();
  ASSERT_EQ(Run({"list", P("b.respack")}), 0);
  EXPECT_THAT(out_.str(), HasSubstr("data\tzlib"));
  EXPECT_THAT(out_.str(), HasSubstr("\t3000\t"));
  EXPECT_THAT(out_.str(), HasSubstr("template\tzlib"));
  EXPECT_THAT(out_.str(), HasSubstr("2 assets, signature algorithm 1"));
  EXPECT_EQ(Run({"verify", "--public-key", Net::Ed25519KeyToHex(keys_.PublicKey), P("b.respack")}), 0);
  EXPECT_EQ(out_.str(), "ok\n");
  auto other = Net::Ed25519GenerateKeyPair();
  EXPECT_EQ(Run({"verify", "--public-key", Net::Ed25519KeyToHex(other.PublicKey), P("b.respack")}), 1);
  EXPECT_THAT(err_.str(), HasSubstr("signature does not verify"));

  // The engine opens what the tool packed.
  Engine::WorldConfig c;
  c.memoryPreferences = true;
  c.echoConsole = false;
  c.bundlePublicKey = keys_.PublicKey;
  Engine::World world(c);
  auto b = Engine::ResourceBundle::LoadFromFile(P("b.respack"));
  ASSERT_TRUE(b);
  EXPECT_EQ(b->LoadDataAsset("code.dll.bytes"), std::vector<uint8_t>(3000, 'c'));
  EXPECT_TRUE(b->LoadTemplate("gameentry.tmpl"));
}

TEST_F(PackerTest, FaultsAndUsage) {
  EXPECT_EQ(Run({}), 2);
  EXPECT_EQ(Run({"unpack"}), 2);
  EXPECT_EQ(Run({"pack", "--out", P("x")}), 2);  // no key
  EXPECT_EQ(Run({"pack", "--key", P("key.pem"), "--out", P("x"), "noequals"}), 2);
  EXPECT_EQ(Run({"pack", "--key", P("code.bin"), "--out", P("x"), "a=" + P("code.bin")}), 1);  // not a key
  EXPECT_THAT(err_.str(), HasSubstr("no Ed25519 private key"));
  EXPECT_EQ(Run({"pack", "--key", P("key.pem"), "--out", P("x"), "--template", "e=" + P("broken.json")}), 1);
  EXPECT_THAT(err_.str(), HasSubstr("not an object template"));
  EXPECT_EQ(Run({"pack", "--key", P("key.pem"), "--out", P("x"), "a=" + P("missing")}), 1);
  EXPECT_EQ(Run({"pack", "--key", P("key.pem"), "--out", P("x"), "a=" + P("code.bin"), "A=" + P("code.bin")}), 1);
  EXPECT_THAT(err_.str(), HasSubstr("Duplicate asset name"));
  EXPECT_FALSE(fs::exists(dir_ / "x"));
  EXPECT_EQ(Run({"list", P("code.bin")}), 1);
  EXPECT_THAT(err_.str(), HasSubstr("bad magic"));
  EXPECT_EQ(Run({"verify", "--public-key", "zz", P("code.bin")}), 1);
}

}  // namespace
}  // namespace Tools
