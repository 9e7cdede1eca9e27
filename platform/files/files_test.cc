#include "platform/files/files.h"

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/errors.h"

namespace Net {
namespace {

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("files_test_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    files_testing::SetBeforeRenameHook(nullptr);
    fs::remove_all(dir_);
  }
  static std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir_)) out.push_back(e.path().filename().string());
    return out;
  }

  fs::path dir_;
};

TEST_F(FilesTest, ReplaceWritesTheWholeContent) {
  fs::path p = dir_ / "network.config";
  AtomicReplace(p, std::string_view("first"));
  EXPECT_EQ(Read(p), "first");
  std::string big(1 << 20, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31);
  AtomicReplace(p, std::string_view(big));
  EXPECT_EQ(Read(p), big);
  AtomicReplace(p, std::span<const uint8_t>());
  EXPECT_EQ(Read(p), "");
  EXPECT_EQ(Names(), std::vector<std::string>{"network.config"});  // no temporary left
}

TEST_F(FilesTest, FaultBetweenWriteAndRenameKeepsTheOldContent) {
  fs::path p = dir_ / "data.json";
  AtomicReplace(p, std::string_view("old"));
  fs::path seen;
  files_testing::SetBeforeRenameHook([&](const fs::path& temp) {
    seen = temp;
    // The temporary is complete, in the same folder, before the rename.
    EXPECT_EQ(temp.parent_path(), dir_);
    EXPECT_EQ(Read(temp), "new content");
    throw std::runtime_error("power cut");
  });
  EXPECT_THROW(AtomicReplace(p, std::string_view("new content")), IOError);
  EXPECT_FALSE(seen.empty());
  EXPECT_FALSE(fs::exists(seen));
  EXPECT_EQ(Read(p), "old");
  EXPECT_EQ(Names(), std::vector<std::string>{"data.json"});

  files_testing::SetBeforeRenameHook(nullptr);
  AtomicReplace(p, std::string_view("new content"));
  EXPECT_EQ(Read(p), "new content");
}

TEST_F(FilesTest, FailuresRaiseIOErrorAndLeaveNoTemporary) {
  EXPECT_THROW(AtomicReplace(dir_ / "missing" / "x", std::string_view("a")), IOError);
  // A folder in the way: the rename fails.
  fs::create_directories(dir_ / "taken" / "inner");
  EXPECT_THROW(AtomicReplace(dir_ / "taken", std::string_view("a")), IOError);
  EXPECT_EQ(Names(), std::vector<std::string>{"taken"});
}

TEST(CheckedJoinTest, Refusals) {
  const fs::path folder = "/data/res";
  for (std::string_view bad : {
           std::string_view(""),
           std::string_view("/etc/passwd"),
           std::string_view("/"),
           std::string_view("."),
           std::string_view(".."),
           std::string_view("../x"),
           std::string_view("a/../../x"),
           std::string_view("a/.."),
           std::string_view("./a"),
           std::string_view("a/./b"),
           std::string_view("a/"),
           std::string_view("a//b"),
           std::string_view("a\\b"),
           std::string_view("..\\x"),
           std::string_view("\\"),
           std::string_view("a\0b", 3),
           std::string_view("\0", 1),
       }) {
    EXPECT_FALSE(CheckedJoin(folder, bad).has_value()) << "[" << bad << "]";
  }
}

TEST(CheckedJoinTest, Accepted) {
  const fs::path folder = "/data/res";
  struct Case {
    const char* name;
    const char* path;
  };
  const Case cases[] = {
      {"a", "/data/res/a"},
      {"game/download/hotfix.respack", "/data/res/game/download/hotfix.respack"},
      {"...", "/data/res/..."},
      {".hidden", "/data/res/.hidden"},
      {"a..b/c.", "/data/res/a..b/c."},
      {"资源/包", "/data/res/资源/包"},
  };
  for (const Case& c : cases) {
    auto p = CheckedJoin(folder, c.name);
    ASSERT_TRUE(p.has_value()) << c.name;
    EXPECT_EQ(p->string(), c.path);
  }
}

}  // namespace
}  // namespace Net
