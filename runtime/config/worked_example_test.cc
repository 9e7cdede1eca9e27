// The worked example of docs/ARCHITECTURE.md: a derived game class and what
// each consumer of the registry sees of it.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/reflection/registry.h"
#include "runtime/config/app.h"
#include "runtime/config/base_path_seam.h"
#include "runtime/config/persist_helper.h"
#include "runtime/util/assembly_helper.h"

namespace {

namespace fs = std::filesystem;
using Net::TypeOf;

// Marks are plain structs: the registration attaches an instance to a member and the test reads it
// back by type.
struct RPC {
  uint8_t cmd = 0;
  uint16_t hash = 0;
};
struct SyncVar {
  uint16_t id = 0;
  const char* hook = nullptr;
};
struct NonSerialized {};

struct Vec {
  float x = 0;
};
class Unit {
 public:
  virtual ~Unit() = default;
  int32_t id = 0;
};
// Counts Boot calls, so the test can tell a hook that ran from one merely listed.
inline int g_boots = 0;
class Player : public Unit {
 public:
  int32_t hp = 100;
  Net::List<Vec> path;
  int32_t GetLevel() const { return level; }
  void SetLevel(int32_t v) { level = v; }
  void Move(int32_t, std::string) {}
  static void Boot() { ++g_boots; }
  // Public in C++ but registered as private: the visibility given at registration decides what
  // GetFields() shows.
  int32_t cache = 0;
  // Not registered as a field; the registry reaches it through the Level property.
  int32_t level = 1;
};

// Holds the folder outside the test body, since BaseSource is passed as a plain function and
// cannot capture it.
std::string& Base() {
  static std::string b;
  return b;
}
std::string BaseSource() { return Base(); }

std::vector<std::string> Names(const std::vector<const Net::MemberInfo*>& v) {
  std::vector<std::string> out;
  for (auto* m : v) out.push_back(m->Name());
  return out;
}

TEST(WorkedExample, WhatEachConsumerSees) {
  Net::Registry::LoadModule("Example", [](Net::ModuleBuilder& m) {
    m.Struct<Vec>("Game.Vec").DefaultCtor().Field("x", &Vec::x);
    m.Type<Unit>("Game.Unit").DefaultCtor().Field("id", &Unit::id);
    m.Type<Player>("Game.Player")
        .Base<Unit>()
        .DefaultCtor()
        .Field("hp", &Player::hp, SyncVar{.id = 1, .hook = "OnHp"})
        .Field("path", &Player::path)
        .Field("cache", &Player::cache, NonSerialized{}, Net::Visibility::Private)
        .Property("Level", &Player::GetLevel, &Player::SetLevel)
        .Method("Move", &Player::Move, RPC{.hash = 7})
        .Method("Boot", &Player::Boot, Net::LoadTimeMethod{});
  });
  const Net::Type* p = Net::Helper::AssemblyHelper::GetType("Game.Player");
  ASSERT_EQ(p, TypeOf<Player>());
  // The generic name resolves to the same Type as TypeOf, with the element written under its
  // registered name.
  EXPECT_EQ(Net::Helper::AssemblyHelper::GetType("System.Collections.Generic.List`1[Game.Vec]"),
            TypeOf<Net::List<Vec>>());

  // Reflection serializer: public instance fields, then read-write properties.
  EXPECT_EQ(Names(p->GetFields()), (std::vector<std::string>{"hp", "path", "id"}));
  std::vector<std::string> props;
  for (auto* m : p->GetProperties())
    if (m->CanRead() && m->CanWrite() && !m->IsIndexed()) props.push_back(m->Name());
  EXPECT_EQ(props, std::vector<std::string>{"Level"});
  EXPECT_TRUE(p->GetField("cache", Net::kAllInstance)->GetMarks().Has(typeid(NonSerialized)));

  // Deep copy: own fields of any visibility, inherited non-private ones.
  EXPECT_EQ(Names(p->GetFields(Net::kAllInstance)), (std::vector<std::string>{"hp", "path", "cache", "id"}));

  // RPC walk: methods, then properties, then fields.
  std::vector<std::string> walk;
  // An entry carries either a method or another member, so method is tested before member is read.
  // Boot is absent from the walk: it is static, and kAllInstance asks for instance members.
  for (const auto& m : p->GetMembers(Net::kAllInstance)) walk.push_back(m.method ? m.method->Name() : m.member->Name());
  EXPECT_EQ(walk, (std::vector<std::string>{"Move", "Level", "hp", "path", "cache", "id"}));
  const Net::MethodInfo* move = p->GetMethod("Move");
  EXPECT_EQ(move->GetMark<RPC>()->hash, 7);
  EXPECT_EQ(move->SignatureText(), "Void Move(Int32, System.String)");
  EXPECT_STREQ(p->GetField("hp")->GetMark<SyncVar>()->hook, "OnHp");

  // Load-time hooks.
  Base() = (fs::temp_directory_path() / ("brennick_example_" + std::to_string(::getpid()))).string();
  fs::remove_all(Base());
  // Must come before Collect, whose file lands below this base path.
  Net::ConfigSeam::SetBasePathSource(&BaseSource);
  Net::App::Collect();
  std::ifstream in(Net::PersistHelper::GetFilePath(Net::App::kFileName));
  // Collect writes the type name and the name of its marked method, here a single pair.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), R"({"Game.Player":"Boot"})");
  Net::App::Init();
  // Exactly one call over Collect and Init together.
  EXPECT_EQ(g_boots, 1);
  fs::remove_all(Base());
  // Base now names a deleted folder, so the source is unset for later tests in the process.
  Net::ConfigSeam::SetBasePathSource(nullptr);
}

}  // namespace
