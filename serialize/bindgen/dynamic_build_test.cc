// DynamicBuild over the sample module's descriptions alone (this process
// loads no generated binds): registration order, refusals and the option
// index.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "runtime/logging/n_debug.h"
#include "serialize/bindgen/fast2_build_method.h"
#include "serialize/bindgen/testdata/sample_types.h"
#include "serialize/net_convert_fast2.h"

namespace {

using Net::Serialize::Fast2BuildMethod;
using Net::Serialize::NetConvertFast2;

// Loads the sample module before the lookup, since the name is found only once its descriptions
// are registered. A missing name records a failure but still returns null to the caller.
const Net::Type* T(std::string_view name) {
  Sample::SampleTypesModule();
  const Net::Type* t = Net::Registry::FindType(name);
  EXPECT_NE(t, nullptr) << name;
  return t;
}

// Collects log and error lines in arrival order, so a test can check both the text and the level.
// The handlers hold a pointer to this object, so they must be gone before it is.
struct Logs {
  std::vector<std::string> lines;
  Logs() {
    // A line is "[time][Level] text": keep the level and the text.
    const auto keep = [this](std::string_view level, std::string_view s) {
      // The first "] " is the one after the level, because time and level are joined by "][" with
      // no space. "[t][Log] done" is cut to "done"; a line without the mark is kept whole.
      const size_t at = s.find("] ");
      lines.push_back(std::string(level) + " " + std::string(at == std::string_view::npos ? s : s.substr(at + 2)));
    };
    Net::NDebug::LogHandle().Add([keep](std::string_view s) { keep("log", s); });
    Net::NDebug::LogErrorHandle().Add([keep](std::string_view s) { keep("error", s); });
  }
  // Clear drops all handlers, not just the two added here, so two Logs objects should not overlap.
  ~Logs() {
    Net::NDebug::LogHandle().Clear();
    Net::NDebug::LogErrorHandle().Clear();
  }
};

// A closed set: the types that Hero's members need are all in it. Hero may come last or first, as
// members link to binds made in the same call; the order matters for the indices.
std::vector<const Net::Type*> Bindable() {
  return {T("Game.Player"),      T("Game.Item"), T("Game.Stats"), T("Game.Grade"),
          T("Game.Outer+Inner"), T("Game.Node"), T("Game.Hero")};
}

TEST(DynamicBuild, RegistersAfterTheTablesInTheOrderGiven) {
  Logs logs;
  const auto types = Bindable();
  ASSERT_TRUE(Fast2BuildMethod::DynamicBuild(types));
  EXPECT_EQ(logs.lines.back(), "log 编译成功");
  // 96 framework indices, no table of this module, then three per type.
  for (size_t i = 0; i < types.size(); ++i) {
    // Each type takes three consecutive indices. Player (i = 0) has 96 and its array 97; Item (i =
    // 1) starts at 99, and Hero (i = 6) at 114.
    EXPECT_EQ(NetConvertFast2::TypeToIndex(types[i]), 96 + 3 * i) << types[i]->FullName();
    EXPECT_EQ(NetConvertFast2::TypeToIndex(Net::Registry::FindType(types[i]->FullName() + "[]")), 97 + 3 * i);
  }
  // The registered binds encode: Player {hp 5} is 01 01 05.
  auto p = std::make_shared<Sample::Player>();
  // The other members, name and dead, keep their defaults and so are left out of the bytes.
  p->hp = 5;
  auto s = NetConvertFast2::SerializeObject(Net::Object::Box(p));
  ASSERT_EQ(s->Count(), 3);
  EXPECT_EQ(s->Buffer()[0], 0x01);
  EXPECT_EQ(NetConvertFast2::DeserializeObject<std::shared_ptr<Sample::Player>>(s)->hp, 5);
}

TEST(DynamicBuild, AMemberWithoutABindRegistersNothing) {
  Logs logs;
  NetConvertFast2::Init();
  // Counted after Init, so the framework's own entries are already in and any difference would
  // come from the refused call.
  const auto before = NetConvertFast2::Types().Count();
  // Hero's items, weapon and root need Item's and Node's binds, which neither
  // this call nor any table has; Pack's members cannot be walked.
  for (const std::vector<const Net::Type*>& types :
       {std::vector<const Net::Type*>{T("Game.Hero")}, std::vector<const Net::Type*>{T("Game.Item"), T("Game.Pack")}}) {
    // Drops the lines of the previous round, so that lines[0] below is this call's heading.
    logs.lines.clear();
    EXPECT_FALSE(Fast2BuildMethod::DynamicBuild(types));
    ASSERT_GE(logs.lines.size(), 2u);
    EXPECT_EQ(logs.lines[0], "error 编译错误：");
    EXPECT_EQ(NetConvertFast2::Types().Count(), before);
    EXPECT_FALSE(NetConvertFast2::Types1().ContainsKey(types[0]));
  }
}

TEST(DynamicBuild, ATypeGivenTwiceRaisesToTheCaller) {
  // Both entries can be linked, so this is no linking problem: the call raises instead of logging
  // and returning false.
  const Net::Type* twice[] = {T("Game.Player"), T("Game.Player")};
  try {
    Fast2BuildMethod::DynamicBuild(twice);
    FAIL() << "no error";
  } catch (const Net::GeneralError& e) {
    EXPECT_EQ(e.Message(), "已经添加Game.Player键，不需要添加了!");
  }
}

TEST(DynamicBuild, OptionIndexAndNoFiles) {
  const auto dir = std::filesystem::temp_directory_path() / ("dynamic_build_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto cwd = std::filesystem::current_path();
  // The working directory becomes an empty folder, so a file written to a relative path would show
  // up in the is_empty check below.
  std::filesystem::current_path(dir);
  const Net::Type* one[] = {T("Game.Player")};
  // -1 and 9 lie just outside the range 0 to 8; the check comes before any bind is made.
  EXPECT_THROW(Fast2BuildMethod::DynamicBuild(-1, one), Net::IndexOutOfRangeError);
  EXPECT_THROW(Fast2BuildMethod::DynamicBuild(9, one), Net::IndexOutOfRangeError);
  // Nine calls register the same type without the duplicate error, so a repeat across calls is
  // accepted where a repeat within one call is not.
  for (int i = 0; i <= 8; ++i) EXPECT_TRUE(Fast2BuildMethod::DynamicBuild(i, one)) << i;
  EXPECT_EQ(Fast2BuildMethod::CompilerOptions().at(8), "/langversion:7");
  EXPECT_TRUE(std::filesystem::is_empty(dir));
  // Step out of the folder before deleting it, as it is the process's current directory.
  std::filesystem::current_path(cwd);
  std::filesystem::remove_all(dir);
}

}  // namespace
