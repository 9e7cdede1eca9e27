#include "runtime/util/assembly_helper.h"

#include <gtest/gtest.h>

#include "runtime/util/log_seam.h"
#include "runtime/util/string_helper.h"
#include "runtime/util/type_extend.h"
#include "runtime/util/util_settings.h"

namespace {

using Net::Object;
using Net::Registry;
using Net::TypeOf;
using Net::Helper::AssemblyHelper;
using Net::Helper::TypeExtend;

std::vector<std::string>& Lines() {
  static std::vector<std::string> lines;
  return lines;
}
void Capture(std::string_view text) { Lines().emplace_back(text); }

enum class Shade : int32_t { Light, Dark };
struct Foo {};
struct Outer {
  struct Inner {};
};
struct IMark {
  virtual ~IMark() = default;
  virtual int Which() const = 0;
};
struct MarkA : IMark {
  int Which() const override { return 1; }
};
struct MarkB : IMark {
  int Which() const override { return 2; }
};
struct IBroken {
  virtual ~IBroken() = default;
};
struct NoCtor : IBroken {};

using IntList = Net::List<int32_t>;
using Bag = Net::Dictionary<std::string, IntList>;
using Nested = Net::Dictionary<std::string, Net::Dictionary<std::string, int32_t>>;

const std::string kListInt = "System.Collections.Generic.List`1[System.Int32]";
const std::string kBag = "System.Collections.Generic.Dictionary`2[System.String," + kListInt + "]";
const std::string kNested =
    "System.Collections.Generic.Dictionary`2[System.String,System.Collections.Generic.Dictionary`2[System.String,"
    "System.Int32]]";

class AssemblyHelperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool once = [] {
      Registry::LoadModule("UtilTest", [](Net::ModuleBuilder& m) {
        m.Enum<Shade>("Util.Shade");
        m.Type<Foo>("Util.Foo").DefaultCtor();
        m.Type<Outer::Inner>("Util.Outer+Inner");
        m.Interface<IMark>("Util.IMark");
        m.Type<MarkA>("Util.MarkA").Interface<IMark>().DefaultCtor();
        m.Type<MarkB>("Util.MarkB").Interface<IMark>().DefaultCtor();
        m.Interface<IBroken>("Util.IBroken");
        m.Type<NoCtor>("Util.NoCtor").Interface<IBroken>();
      });
      // Instances that C++ code uses register on first use.
      TypeOf<IntList>();
      TypeOf<Bag>();
      TypeOf<Net::Array<int32_t>>();
      TypeOf<Net::Array<Foo>>();
      TypeOf<Net::List<Foo>>();
      TypeOf<Net::List<IntList>>();
      Net::Util::SetErrorLog(&Capture);
      return true;
    }();
    (void)once;
    Lines().clear();
  }
};

TEST_F(AssemblyHelperTest, FoundNamesAreSearchedOnce) {
  const uint64_t before = AssemblyHelper::SearchCount();
  EXPECT_EQ(AssemblyHelper::GetType("Util.Foo"), TypeOf<Foo>());
  EXPECT_EQ(AssemblyHelper::GetType("Util.Foo"), TypeOf<Foo>());
  EXPECT_EQ(AssemblyHelper::SearchCount(), before + 1);
  EXPECT_TRUE(AssemblyHelper::TypeDictContains("Util.Foo"));
  EXPECT_EQ(AssemblyHelper::GetType("Util.Outer+Inner"), TypeOf<Outer::Inner>());
  EXPECT_EQ(AssemblyHelper::GetType(kListInt), TypeOf<IntList>());
  EXPECT_EQ(AssemblyHelper::GetType(kBag), TypeOf<Bag>());
  EXPECT_EQ(AssemblyHelper::GetType("System.Int32[]"), TypeOf<Net::Array<int32_t>>());
  EXPECT_TRUE(Lines().empty());
}

TEST_F(AssemblyHelperTest, MissesLogEveryCallButSearchOnce) {
  const uint64_t before = AssemblyHelper::SearchCount();
  EXPECT_EQ(AssemblyHelper::GetType("Util.Ghost"), nullptr);
  EXPECT_EQ(AssemblyHelper::GetType("Util.Ghost"), nullptr);
  EXPECT_EQ(AssemblyHelper::SearchCount(), before + 1);
  EXPECT_TRUE(AssemblyHelper::NotTypesContains("Util.Ghost"));
  ASSERT_EQ(Lines().size(), 2u);
  EXPECT_EQ(Lines()[0],
            "找不到类型:Util.Ghost, 类型太复杂时需要使用 AssemblyHelper.AddFindType(type) 标记后面要查找的类");

  // A module loaded later may define it: NotTypes is cleared.
  struct Ghost {};
  Registry::LoadModule("Later", [](Net::ModuleBuilder& m) { m.Type<Ghost>("Util.Ghost"); });
  EXPECT_EQ(AssemblyHelper::GetType("Util.Ghost"), TypeOf<Ghost>());
  EXPECT_FALSE(AssemblyHelper::NotTypesContains("Util.Ghost"));
}

TEST_F(AssemblyHelperTest, GenericSplitsAndTheirLimits) {
  // A two-argument generic inside a two-argument generic cannot be split:
  // the failing piece and the whole name each log a line.
  const uint64_t before = AssemblyHelper::SearchCount();
  EXPECT_EQ(AssemblyHelper::GetType(kNested), nullptr);
  EXPECT_EQ(Lines().size(), 2u);
  EXPECT_EQ(Lines().back().rfind("找不到类型:" + kNested + ",", 0), 0u);
  EXPECT_FALSE(AssemblyHelper::NotTypesContains(kNested));  // generic misses are searched again
  EXPECT_EQ(AssemblyHelper::GetType(kNested), nullptr);
  EXPECT_GE(AssemblyHelper::SearchCount(), before + 2);

  // Once C++ code makes the instance, the exact text finds it; AddFindType
  // puts it in TypeDict at once.
  AssemblyHelper::AddFindType(TypeOf<Nested>());
  EXPECT_TRUE(AssemblyHelper::TypeDictContains(kNested));
  EXPECT_EQ(AssemblyHelper::GetType(kNested), TypeOf<Nested>());

  // An instance that no C++ code made does not exist.
  EXPECT_EQ(AssemblyHelper::GetType("System.Collections.Generic.List`1[System.Double]"), nullptr);
  EXPECT_EQ(AssemblyHelper::GetType("System.Collections.Generic.List`1[Util.Nothing]"), nullptr);
  EXPECT_EQ(AssemblyHelper::GetType("Nope`1[System.Int32]"), nullptr);
  EXPECT_EQ(AssemblyHelper::GetType("["), nullptr);
  EXPECT_EQ(AssemblyHelper::GetType(""), nullptr);
}

TEST_F(AssemblyHelperTest, DepthLimitStopsDeepNames) {
  std::string deep;
  for (int i = 0; i < 5000; ++i) deep += "System.Collections.Generic.List`1[";
  deep += "System.Int32";
  deep += std::string(5000, ']');
  EXPECT_EQ(AssemblyHelper::GetType(deep), nullptr);
  EXPECT_LE(Lines().size(), 40u);  // one line per failing level, up to the limit

  Net::ScopedSetting depth(Net::UtilSettings::TypeNameMaxDepth, 1);
  Lines().clear();
  const std::string two = "System.Collections.Generic.List`1[System.Collections.Generic.List`1[System.Double]]";
  EXPECT_EQ(AssemblyHelper::GetType(two), nullptr);
  EXPECT_EQ(Lines().size(), 2u);
}

TEST_F(AssemblyHelperTest, CapsResolveWithoutRemembering) {
  Net::ScopedSetting dictCap(Net::UtilSettings::TypeDictCap, 0);
  Net::ScopedSetting notCap(Net::UtilSettings::NotTypesCap, 0);
  EXPECT_EQ(AssemblyHelper::GetType("Util.MarkA"), TypeOf<MarkA>());
  EXPECT_FALSE(AssemblyHelper::TypeDictContains("Util.MarkA"));
  const uint64_t before = AssemblyHelper::SearchCount();
  EXPECT_EQ(AssemblyHelper::GetType("Util.Capped"), nullptr);
  EXPECT_EQ(AssemblyHelper::GetType("Util.Capped"), nullptr);
  EXPECT_FALSE(AssemblyHelper::NotTypesContains("Util.Capped"));
  EXPECT_EQ(AssemblyHelper::SearchCount(), before + 2);
  EXPECT_EQ(Lines().size(), 2u);  // every miss is still logged
  // AddFindType entries stay past the cap.
  AssemblyHelper::AddFindType(TypeOf<MarkB>());
  EXPECT_TRUE(AssemblyHelper::TypeDictContains("Util.MarkB"));
}

TEST_F(AssemblyHelperTest, ModulesAndInterfaces) {
  EXPECT_EQ(AssemblyHelper::GetTypeNotOptimized("Util.Foo"), TypeOf<Foo>());
  EXPECT_EQ(AssemblyHelper::GetTypeNotOptimized(kListInt), nullptr);  // instances are in no module
  EXPECT_EQ(AssemblyHelper::GetRunAssembly("UtilTest")->Name(), "UtilTest");
  EXPECT_EQ(AssemblyHelper::GetRunAssembly("System"), Registry::Modules()[0]);
  EXPECT_EQ(AssemblyHelper::GetRunAssembly("Nope"), nullptr);

  EXPECT_EQ(AssemblyHelper::GetInterfaceTypes(TypeOf<IMark>()),
            (std::vector<const Net::Type*>{TypeOf<MarkA>(), TypeOf<MarkB>()}));
  auto marks = AssemblyHelper::GetInterfaceInstances<IMark>();
  ASSERT_EQ(marks.size(), 2u);
  EXPECT_EQ(marks[0]->Which(), 1);
  EXPECT_EQ(marks[1]->Which(), 2);
  EXPECT_THROW(AssemblyHelper::GetInterfaceInstances(TypeOf<IBroken>()), Net::InvalidOperationError);
}

TEST_F(AssemblyHelperTest, TypeNames) {
  EXPECT_EQ(AssemblyHelper::GetTypeName(TypeOf<Net::Array<int32_t>>()), "System.Int32[]");
  EXPECT_EQ(AssemblyHelper::GetTypeName(TypeOf<Outer::Inner>()), "Util.Outer.Inner");
  const char* w[] = {"b<", ">b", "n<", ">n", "ba<", ">ba", "a<", ">a", "bg<", ">bg", "g<", ">g"};
  auto wrapped = [&](const Net::Type* t) {
    return AssemblyHelper::GetTypeName(t, w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8], w[9], w[10], w[11]);
  };
  EXPECT_EQ(wrapped(TypeOf<Foo>()), "n<Util.Foo>n");
  EXPECT_EQ(wrapped(TypeOf<int32_t>()), "b<System.Int32>b");
  EXPECT_EQ(wrapped(TypeOf<Shade>()), "b<Util.Shade>b");  // an enum counts by its underlying integer
  EXPECT_EQ(wrapped(TypeOf<Net::Array<int32_t>>()), "ba<System.Int32[]>ba");
  EXPECT_EQ(wrapped(TypeOf<Net::Array<Foo>>()), "a<n<Util.Foo>n[]>a");
  EXPECT_EQ(wrapped(TypeOf<Net::List<Foo>>()), "System.Collections.Generic.List<g<n<Util.Foo>n>g>");
  EXPECT_EQ(wrapped(TypeOf<Bag>()),
            "System.Collections.Generic.Dictionary<bg<System.String>bg,g<System.Collections.Generic.List<bg<System."
            "Int32>bg>>g>");

  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"Util.Foo", "Util.Foo"},
      {"System.Int32[]", "System.Int32[]"},
      {kListInt, "System.Collections.Generic.List<System.Int32>"},
      {"System.Collections.Generic.List`1[" + kListInt + "]",
       "System.Collections.Generic.List<System.Collections.Generic.List<System.Int32>>"},
      {"System.Collections.Generic.Dictionary`2[System.String,System.Int32[]]",
       "System.Collections.Generic.Dictionary<System.String,System.Int32[]>"},
      {kBag, "System.Collections.Generic.Dictionary<System.String,System.Collections.Generic.List<System.Int32>>"},
  };
  for (const auto& c : cases) EXPECT_EQ(AssemblyHelper::GetCodeTypeName(c.in), c.out) << c.in;
}

TEST_F(AssemblyHelperTest, TypeExtend) {
  EXPECT_EQ(TypeExtend::GetArrayItemType(TypeOf<Net::Array<int32_t>>()), TypeOf<int32_t>());
  EXPECT_EQ(TypeExtend::GetArrayItemType(TypeOf<IntList>()), TypeOf<int32_t>());
  EXPECT_EQ(TypeExtend::GetArrayItemType(TypeOf<Bag>()), TypeOf<std::string>());
  EXPECT_EQ(TypeExtend::GetArrayItemType(TypeOf<Foo>()), nullptr);
  EXPECT_EQ(TypeExtend::GetInterfaceGenericTypeArguments(TypeOf<Bag>()),
            (std::vector<const Net::Type*>{TypeOf<std::string>(), TypeOf<IntList>()}));
  try {
    TypeExtend::GetInterfaceGenericTypeArguments(TypeOf<Foo>());
    FAIL();
  } catch (const Net::GeneralError& e) {
    EXPECT_EQ(e.Message(), "获取接口失败!");
  }
  EXPECT_TRUE(TypeExtend::IsInterfaceType(TypeOf<MarkA>(), TypeOf<IMark>()));
  EXPECT_FALSE(TypeExtend::IsInterfaceType(TypeOf<Foo>(), TypeOf<IMark>()));
  EXPECT_FALSE(TypeExtend::IsInterfaceType(TypeOf<IMark>(), TypeOf<IMark>()));
}

TEST(StringHelperTest, FindHitCountAndRemoveHit) {
  using Net::Helper::StringHelper;
  EXPECT_EQ(StringHelper::FindHitCount("a,b,c", ','), 2);
  EXPECT_EQ(StringHelper::FindHitCount("", ','), 0);
  struct Case {
    int32_t hit;
    std::string out;
  };
  for (const Case& c : {Case{0, "a"}, Case{1, "a,b"}, Case{2, "a,b,c"}, Case{-1, "a,b,c"}}) {
    std::string s = "a,b,c";
    StringHelper::RemoveHit(s, ',', c.hit);
    EXPECT_EQ(s, c.out) << c.hit;
  }
}

}  // namespace
