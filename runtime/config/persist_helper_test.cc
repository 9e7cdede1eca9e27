/*
 * Checks the JSON files, the list of boot methods and the source position table, using a temporary
 * folder per test. The fixture points the base path and the error log at functions in this file,
 * so a test sees its own files and log lines. The boot types count their calls in globals, and the
 * tests compare these counts with what the file on disk names.
 */
#include "runtime/config/persist_helper.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/reflection/registry.h"
#include "runtime/config/app.h"
#include "runtime/config/base_path_seam.h"
#include "runtime/config/script_helper.h"
#include "runtime/util/log_seam.h"

namespace {

namespace fs = std::filesystem;
using Net::PersistHelper;
using TextMap = Net::Dictionary<std::string, std::string>;

// The seam takes a plain function pointer, which cannot carry a fixture object, so the path lives
// in static storage.
std::string& Base() {
  static std::string base;
  return base;
}
std::string BaseSource() { return Base(); }
std::vector<std::string>& Lines() {
  static std::vector<std::string> lines;
  return lines;
}
void Capture(std::string_view text) { Lines().emplace_back(text); }

int g_runs_a = 0, g_runs_b = 0, g_unmarked = 0, g_with_arg = 0;

struct Boot {
  static void Start() { ++g_runs_a; }
  static void Plain() { ++g_unmarked; }
  static void Late() { ++g_runs_a; }
};
// Arg is marked like Start but takes a parameter, so it can be collected into the file and still
// must not be run.
struct BootB {
  static void Start() { ++g_runs_b; }
  static void Arg(int32_t) { ++g_with_arg; }
};
struct BootCopy {  // same full name as Boot, in another module
  static void Start() { ++g_runs_b; }
};
// Start is marked when registered, yet it counts as g_unmarked, because a method of an interface
// must not run either.
struct IHook {
  virtual ~IHook() = default;
  static void Start() { ++g_unmarked; }
};

class PersistTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep the folders apart, so tests running in parallel processes
    // do not delete each other's files.
    Base() = (fs::temp_directory_path() / ("brennick_persist_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                 .string();
    fs::remove_all(Base());
    fs::create_directories(Base());
    Net::ConfigSeam::SetBasePathSource(&BaseSource);
    Net::Util::SetErrorLog(&Capture);
    // The list is static and outlives a test, so lines from an earlier one have to go before lines
    // are counted.
    Lines().clear();
  }
  void TearDown() override {
    fs::remove_all(Base());
    Net::ConfigSeam::SetBasePathSource(nullptr);
    Net::Util::SetErrorLog(nullptr);
  }
  // Bypasses PersistHelper::Serialize, so that a test can plant malformed text byte for byte.
  static void Write(const std::string& name, const std::string& text) {
    fs::create_directories(PersistHelper::GetPath());
    std::ofstream(PersistHelper::GetFilePath(name), std::ios::binary) << text;
  }
  static std::string Read(const std::string& name) {
    std::ifstream in(PersistHelper::GetFilePath(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(PersistTest, FolderRulesAndDefaults) {
  EXPECT_EQ(PersistHelper::GetPath(), Base() + "/ProjectSettings/brnet/");
  EXPECT_EQ(PersistHelper::GetFilePath("a.json"), Base() + "/ProjectSettings/brnet/a.json");

  // Exists never creates the folder.
  EXPECT_FALSE(PersistHelper::Exists("a.json"));
  EXPECT_FALSE(fs::exists(PersistHelper::GetPath()));

  // A missing file gives a new empty map and leaves the empty folder behind.
  TextMap m = PersistHelper::Deserialize<TextMap>("a.json");
  // MakeDefault takes T::New() where the type has one, so a missing file must give a real empty
  // map and not a null one.
  ASSERT_FALSE(m.IsNull());
  EXPECT_EQ(m.Count(), 0);
  EXPECT_TRUE(fs::is_directory(PersistHelper::GetPath()));
  EXPECT_TRUE(fs::is_empty(PersistHelper::GetPath()));

  // JSON null gives the default value.
  Write("null.json", "null");
  // Holds an entry, so that getting the default back can be told from getting a new empty map.
  TextMap fallback = TextMap{{"k", "v"}};
  EXPECT_EQ(PersistHelper::Deserialize<TextMap>("null.json", fallback), fallback);

  // Names stay inside the folder.
  for (const char* bad : {"../x.json", "/etc/passwd", "a/../../x", ""}) {
    SCOPED_TRACE(bad);
    // "a/../../x" starts inside the folder but ends one level above it. Reading and writing throw
    // for such names, while Exists just says false.
    EXPECT_THROW(PersistHelper::Deserialize<TextMap>(bad), Net::ArgumentError);
    EXPECT_THROW(PersistHelper::Serialize(fallback, bad), Net::ArgumentError);
    EXPECT_FALSE(PersistHelper::Exists(bad));
  }
}

TEST_F(PersistTest, RoundTripKeepsOrderCompact) {
  TextMap m = TextMap::New();
  // "z" goes in before "a", so a writer or reader that sorted the keys would fail the checks
  // below.
  m.Set("z", "1");
  m.Set("a", "2");
  PersistHelper::Serialize(m, "o.json");
  EXPECT_TRUE(PersistHelper::Exists("o.json"));
  EXPECT_EQ(Read("o.json"), R"({"z":"1","a":"2"})");
  TextMap back = PersistHelper::Deserialize<TextMap>("o.json");
  std::vector<std::string> keys;
  for (auto kv : back) keys.push_back(kv.first);
  EXPECT_EQ(keys, (std::vector<std::string>{"z", "a"}));

  // Malformed text, wrong shapes and deep nesting are SerializationErrors.
  for (const char* bad :
       {"{", "[1]", R"({"a":1})", "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]"}) {
    // The first text fails in the parser, the second is not an object, and the third has a number
    // where the map needs a string.
    SCOPED_TRACE(bad);
    Write("bad.json", bad);
    EXPECT_THROW(PersistHelper::Deserialize<TextMap>("bad.json"), Net::SerializationError);
  }
}

const Net::Module& BootModules() {
  // The static initializer registers both modules once per process, however many tests call this.
  static const Net::Module& m = []() -> const Net::Module& {
    Net::Registry::LoadModule("BootA", [](Net::ModuleBuilder& b) {
      b.Type<Boot>("Boot.Main")
          .Method("Start", &Boot::Start, Net::LoadTimeMethod{}, Net::Visibility::Private)
          .Method("Plain", &Boot::Plain);
      // Both methods are marked and Arg is registered last, which is why Collect is expected to
      // write Arg for this type.
      b.Type<BootB>("Boot.Other")
          .Method("Start", &BootB::Start, Net::LoadTimeMethod{})
          .Method("Arg", &BootB::Arg, Net::LoadTimeMethod{});
      b.Interface<IHook>("Boot.IHook").Method("Start", &IHook::Start, Net::LoadTimeMethod{});
    });
    return Net::Registry::LoadModule("BootB", [](Net::ModuleBuilder& b) {
      b.Type<BootCopy>("Boot.Main").Method("Start", &BootCopy::Start, Net::LoadTimeMethod{});
    });
  }();
  return m;
}

TEST_F(PersistTest, CollectWritesMarkedMethodsAndInitRunsThem) {
  BootModules();
  Net::App::Collect();
  // A later marked method of one type replaces an earlier; interfaces are skipped.
  EXPECT_EQ(Read(Net::App::kFileName), R"({"Boot.Main":"Start","Boot.Other":"Arg"})");

  g_runs_a = g_runs_b = g_unmarked = g_with_arg = 0;
  // The file names an unmarked method, a method with a parameter, a missing
  // type and a marked one.
  Write(Net::App::kFileName, R"({"Boot.Main":"Plain","Boot.Other":"Arg","Boot.Missing":"Start","Boot.Main ":"Start"})");
  Net::App::Init();
  // The fourth key, "Boot.Main " with a trailing space, names a marked method but matches no type.
  // The counters only go up, so a sum of 0 proves that none of the four entries ran.
  EXPECT_EQ(g_unmarked + g_with_arg + g_runs_a + g_runs_b, 0);

  // "Boot.Main" is defined by two modules: it runs once per module.
  Write(Net::App::kFileName, R"({"Boot.Main":"Start","Boot.Other":"Start"})");
  Net::App::Setup();
  EXPECT_EQ(g_runs_a, 1);
  // One run comes from BootCopy, the second module's "Boot.Main", and one from BootB, which shares
  // the counter.
  EXPECT_EQ(g_runs_b, 2);

  // An empty or missing file does nothing.
  fs::remove(PersistHelper::GetFilePath(Net::App::kFileName));
  Net::App::Init();
  // Still the 1 left by Setup, since the counters were not zeroed in between.
  EXPECT_EQ(g_runs_a, 1);
}

TEST_F(PersistTest, SequencePointLinesAreChecked) {
  using Points = Net::Dictionary<std::string, Net::SequencePoint>;
  // 12.0 is parsed as a float but is accepted, because casting it to int32_t and back gives the
  // same value.
  auto ok = PersistHelper::DeserializeText(R"({"A.B":{"FilePath":"a.cs","StartLine":12.0}})", Points::New());
  EXPECT_EQ(ok["A.B"], Net::SequencePoint("a.cs", 12));
  // 2147483648 and -2147483649 lie one step outside the int32_t range, 1e300 fails the range test
  // before it is cast, 1.5 comes back from the cast as 1, and 3 is not an object.
  for (const char* bad : {R"({"A.B":{"StartLine":1e300}})", R"({"A.B":{"StartLine":2147483648}})",
                          R"({"A.B":{"StartLine":-2147483649}})", R"({"A.B":{"StartLine":1.5}})", R"({"A.B":3})"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(PersistHelper::DeserializeText(bad, Points::New()), Net::SerializationError);
  }
}

TEST_F(PersistTest, ScriptHelperMalformedFileLogsOnceAndGivesEmpty) {
  Write(Net::ScriptHelper::kFileName, R"({"A.B":{"FilePath":"a.cs","StartLine":"x"}})");
  EXPECT_EQ(Net::ScriptHelper::Cache().Count(), 0);
  EXPECT_EQ(Net::ScriptHelper::Cache().Count(), 0);
  // Two calls but one line: the failed load is kept as an empty table and not tried again.
  ASSERT_EQ(Lines().size(), 1u);
  EXPECT_NE(Lines()[0].find("sourceCodeTextPoint.json"), std::string::npos);
}

TEST_F(PersistTest, ScriptHelperMissingFileGivesEmpty) {
  EXPECT_EQ(Net::ScriptHelper::Cache().Count(), 0);
  EXPECT_TRUE(Lines().empty());
}

// Holds only when this is the first use of Cache() in the process, as a table loaded by an earlier
// test would be returned instead.
TEST_F(PersistTest, ScriptHelperReadsPositions) {
  Write(Net::ScriptHelper::kFileName,
        R"({"Game.Player.Move":{"FilePath":"Player.cs","StartLine":12},"Game.Player.Stop":{"FilePath":null}})");
  auto cache = Net::ScriptHelper::Cache();
  ASSERT_EQ(cache.Count(), 2);
  EXPECT_EQ(cache["Game.Player.Move"], Net::SequencePoint("Player.cs", 12));
  // A null FilePath stays unset and an absent StartLine stays 0, which equals a default
  // SequencePoint.
  EXPECT_EQ(cache["Game.Player.Stop"], Net::SequencePoint());
  // Kept for the life of the process.
  fs::remove(PersistHelper::GetFilePath(Net::ScriptHelper::kFileName));
  EXPECT_EQ(Net::ScriptHelper::Cache().Count(), 2);
}

}  // namespace
