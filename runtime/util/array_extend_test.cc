/*
 * Exercises the collection, loop, reflection and scene helpers on small inputs whose results can
 * be worked out by hand. The fixture owns a world, and GoogleTest builds a fresh fixture for each
 * TEST_F, so scene objects do not carry over between tests. Destruction is deferred, so those
 * tests call PumpFrame before they expect objects to be gone. The reflection test has to call
 * Register before it sets members by name.
 */
#include "runtime/util/array_extend.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <unordered_set>

#include "collections/hash_set_safe.h"
#include "platform/core/dictionary.h"
#include "runtime/util/display_only.h"

namespace Net {
namespace {

using Engine::Ref;
using Engine::SceneObject;

// Gives the reflection test one plain field and one getter and setter pair, and serves elsewhere
// as the script component that can be enabled, disabled or destroyed.
struct Mover : Engine::Script {
  float speed = 0;
  int32_t level = 0;
  int32_t Level() const { return level; }
  void Level(int32_t v) { level = v; }
};
enum class Flags : int32_t { None = 0, A = 1, B = 2 };
struct Marked {
  int32_t hp = 0;
  Flags flags = Flags::None;
};

void Register() {
  Registry::LoadModule("ArrayExtendTest", [](ModuleBuilder& m) {
    // Level names both the getter and the setter, so each needs a cast to select its overload.
    m.Type<Mover>("Test.Mover")
        .Field("speed", &Mover::speed)
        .Property("Level", static_cast<int32_t (Mover::*)() const>(&Mover::Level),
                  static_cast<void (Mover::*)(int32_t)>(&Mover::Level));
    m.Type<Marked>("Test.Marked")
        .Field("hp", &Marked::hp, DisplayOnly("Hit points"))
        .Field("flags", &Marked::flags, EnumFlags{});
  });
}

Engine::WorldConfig Quiet() {
  Engine::WorldConfig c;
  c.clock = std::make_shared<Engine::ManualEngineClock>(0.25);
  c.memoryPreferences = true;
  c.echoConsole = false;
  return c;
}

// Objects creates n scene objects named o0, o1 and so on; Active reads their states back in the
// same order, so a whole pattern can be compared in one expectation.
class ArrayExtendTest : public ::testing::Test {
 protected:
  std::vector<Ref<SceneObject>> Objects(int n) {
    std::vector<Ref<SceneObject>> v;
    for (int i = 0; i < n; ++i) v.push_back(world.CreateSceneObject("o" + std::to_string(i)));
    return v;
  }
  static std::vector<bool> Active(const std::vector<Ref<SceneObject>>& v) {
    std::vector<bool> out;
    for (const auto& o : v) out.push_back(o->IsActive());
    return out;
  }
  Engine::World world{Quiet()};
};

TEST_F(ArrayExtendTest, LoopsAndLookups) {
  // Each value is ten times its position, so the values seen tell which positions were visited.
  Array<int32_t> ten(10);
  for (int i = 0; i < 10; ++i) ten[i] = i * 10;
  std::vector<int32_t> seen;
  // The third argument is an end position, not a length: positions 2, 3 and 4 are visited.
  ArrayExtend::For(ten, 2, 5, [&](int32_t v) { seen.push_back(v); });
  EXPECT_EQ(seen, (std::vector<int32_t>{20, 30, 40}));
  seen.clear();
  // A start at or past the end returns before the range check, so a reversed range is empty and
  // not an error.
  ArrayExtend::For(ten, 5, 2, [&](int32_t v) { seen.push_back(v); });
  EXPECT_TRUE(seen.empty());
  ArrayExtend::For(ten, 8, [&](int32_t v) { seen.push_back(v); });
  EXPECT_EQ(seen, (std::vector<int32_t>{80, 90}));
  // The end 11 exceeds the length 10, which is checked before the first callback runs.
  EXPECT_THROW(ArrayExtend::For(ten, 8, 11, [](int32_t) {}), IndexOutOfRangeError);

  std::vector<std::string> words{"a", "bb", "ccc"};
  std::string joined;
  ArrayExtend::For(words, [&](int32_t i, const std::string& w) { joined += std::to_string(i) + w; });
  EXPECT_EQ(joined, "0a1bb2ccc");
  int indexSum = 0;
  // A string does not convert to int32_t, so this callback falls through to the index form: 0 + 1
  // + 2 = 3.
  ArrayExtend::For(words, [&](int32_t i) { indexSum += i; });
  EXPECT_EQ(indexSum, 3);
  int calls = 0;
  // Four calls here, plus 1 + 2 + 3 from the list elements below, make 10.
  Loop::For(4, [&](int32_t) { ++calls; });
  Loop::Foreach(List<int32_t>{1, 2, 3}, [&](int32_t v) { calls += v; });
  EXPECT_EQ(calls, 10);

  // A throwing callback ends the loop.
  int visited = 0;
  EXPECT_THROW(ArrayExtend::For(ten,
                                [&](int32_t v) {
                                  ++visited;
                                  if (v == 20) throw InvalidOperationError("stop");
                                }),
               InvalidOperationError);
  // The values 0, 10 and 20 were visited; the count rises before the throw, so the third visit is
  // included.
  EXPECT_EQ(visited, 3);

  EXPECT_EQ(ArrayExtend::Find(ten, [](int32_t v) { return v > 35; }), 40);
  // A miss gives int32_t{}, the same as a found 0; the form with an out parameter tells the two
  // apart by its bool.
  EXPECT_EQ(ArrayExtend::Find(ten, [](int32_t v) { return v > 1000; }), 0);
  // Starts out non-null so that the check below proves a miss resets the item and does not just
  // leave it alone.
  std::shared_ptr<int> item = std::make_shared<int>(1);
  std::vector<std::shared_ptr<int>> ptrs{std::make_shared<int>(5)};
  EXPECT_FALSE(ArrayExtend::Find(
      ptrs, [](const std::shared_ptr<int>& p) { return *p == 6; }, item));
  EXPECT_EQ(item, nullptr);
  // A default-constructed Array or List is null, which is a different error from being empty.
  EXPECT_THROW(ArrayExtend::Find(Array<int32_t>(), [](int32_t) { return true; }), ArgumentNullError);
  EXPECT_THROW(ArrayExtend::For(List<int32_t>(), [](int32_t) {}), ArgumentNullError);

  // The fixed seed starts the generator from a known state. Seeing all 10 distinct values in 400
  // draws shows that the first and last positions can both be picked.
  RandomHelper::InitSeed(3);
  std::set<int32_t> picked;
  for (int i = 0; i < 400; ++i) picked.insert(ArrayExtend::Random(ten));
  EXPECT_EQ(picked.size(), 10u);
  // Length 0 but not null, so it passes the null check and fails on the empty range.
  EXPECT_THROW(ArrayExtend::Random(Array<int32_t>(int32_t{0})), IndexOutOfRangeError);

  std::unordered_set<std::string> paths{"a.dll", "b.dll"};
  auto arr = ArrayExtend::ToArray(paths);
  EXPECT_EQ(arr.Length(), 2);
  EXPECT_EQ(ArrayExtend::ToArray(std::set<int>{}).Length(), 0);
  System::HashSetSafe<int32_t> hs;
  hs.Add(4);
  int hsSum = 0;
  ArrayExtend::For(hs, [&](int32_t v) { hsSum += v; });
  EXPECT_EQ(hsSum, 4);
  EXPECT_EQ(ArrayExtend::ToArray(hs).Length(), 1);

  Array<uint8_t> bytes{1, 2, 3, 4, 5};
  EXPECT_TRUE(ContentEquals(ArrayExtend::ToArray(bytes, 1, 3), Array<uint8_t>{2, 3, 4}));
  // An index equal to the length is valid as long as count is 0.
  EXPECT_EQ(ArrayExtend::ToArray(bytes, 5, 0).Length(), 0);
  // Only 5 - 3 = 2 bytes remain from index 3, so a count of 3 is refused.
  EXPECT_THROW(ArrayExtend::ToArray(bytes, 3, 3), ArgumentOutOfRangeError);
}

TEST_F(ArrayExtendTest, ActivationForms) {
  auto three = Objects(3);
  ArrayExtend::SetActiveAll(three, true, 1);
  EXPECT_EQ(Active(three), (std::vector<bool>{false, true, false}));
  auto four = Objects(4);
  // The end is exclusive: positions 1 and 2 get false, while 0 and 3 get the opposite.
  ArrayExtend::SetActiveAll(four, false, 1, 3);
  EXPECT_EQ(Active(four), (std::vector<bool>{true, false, false, true}));
  // Unlike SetActiveAll this leaves positions outside the range alone, so position 3 stays active.
  ArrayExtend::SetActives(four, false, 0, 1);
  EXPECT_EQ(Active(four), (std::vector<bool>{false, false, false, true}));
  // The range is checked against the 4 elements before any of them is touched.
  EXPECT_THROW(ArrayExtend::SetActives(four, true, 2, 5), IndexOutOfRangeError);

  // A script reaches its scene object; a transform and null are passed over.
  auto host = world.CreateSceneObject("host");
  auto mover = host->AddComponent<Mover>();
  auto other = world.CreateSceneObject("other");
  std::vector<Ref<Engine::Component>> parts{mover, other->GetTransform(), nullptr};
  ArrayExtend::SetActives(parts, false);
  EXPECT_FALSE(host->IsActive());
  EXPECT_TRUE(other->IsActive());

  // Enabling: only script components.
  auto image = other->AddComponent<Engine::Image>();
  std::vector<Ref<Engine::Behaviour>> behaviours{mover, image};
  ArrayExtend::SetEnableds(behaviours, false);
  EXPECT_FALSE(mover->Enabled());
  EXPECT_TRUE(image->Enabled());
  ArrayExtend::SetEnabledsAll(behaviours, true, 0);
  EXPECT_TRUE(mover->Enabled());
  // Only position 1 is in range, so the mover at position 0 gets the opposite of true and is
  // switched off again.
  ArrayExtend::SetEnabledsAll(behaviours, true, 1, 2);
  EXPECT_FALSE(mover->Enabled());

  auto sprite = Engine::MakeRef<Engine::Sprite>("s");
  ArrayExtend::SetSprites(List<Ref<Engine::Image>>{image}, sprite);
  EXPECT_EQ(image->GetSprite(), sprite);
}

TEST_F(ArrayExtendTest, FieldsAndPropertiesByDeclaredType) {
  // SetMember finds members through TypeOf<Mover>(), so the type must be registered first.
  Register();
  std::vector<Ref<Mover>> movers;
  for (int i = 0; i < 3; ++i) movers.push_back(world.CreateSceneObject("m")->AddComponent<Mover>());
  ArrayExtend::SetField(movers, "speed", Object::Box(2.5f));
  ArrayExtend::SetProperty(movers, "Level", Object::Box(int32_t{7}));
  for (const auto& m : movers) {
    EXPECT_EQ(m->speed, 2.5f);
    EXPECT_EQ(m->level, 7);
  }
  EXPECT_THROW(ArrayExtend::SetField(movers, "nope", Object::Box(1)), ArgumentNullError);
  // speed is registered as a field, and the property lookup does not search fields.
  EXPECT_THROW(ArrayExtend::SetProperty(movers, "speed", Object::Box(1)), ArgumentNullError);
  // An empty collection returns before the name is looked up, so even an unknown name does not
  // throw.
  ArrayExtend::SetField(std::vector<Ref<Mover>>{}, "nope", Object::Box(1));  // empty: nothing

  const auto* hp = TypeOf<Marked>()->GetField("hp");
  ASSERT_NE(hp->GetMark<DisplayOnly>(), nullptr);
  EXPECT_EQ(hp->GetMark<DisplayOnly>()->text, "Hit points");
  // The mark on hp is also found when asked for as PropertyAttribute.
  EXPECT_NE(hp->GetMark<PropertyAttribute>(), nullptr);
  EXPECT_NE(TypeOf<Marked>()->GetField("flags")->GetMark<EnumFlags>(), nullptr);
}

TEST_F(ArrayExtendTest, DestructionAfterThePumpedFrame) {
  // Lists: live objects destroyed, already destroyed ones skipped, list emptied.
  auto objs = Objects(3);
  // Destroyed at once, so the list below holds a dead reference between two live ones.
  world.DestroyNow(objs[1]);
  auto list = List<Ref<SceneObject>>::New();
  for (auto& o : objs) list.Add(o);
  ArrayExtend::ClearObjects(list);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_FALSE(objs[0]->IsDestroyed());  // at the end of the frame
  world.PumpFrame();
  EXPECT_TRUE(objs[0]->IsDestroyed());
  EXPECT_TRUE(objs[2]->IsDestroyed());

  // Component lists take their scene objects; arrays destroy the component only.
  auto a = world.CreateSceneObject("a");
  auto b = world.CreateSceneObject("b");
  std::vector<Ref<Mover>> comps{a->AddComponent<Mover>()};
  auto bm = b->AddComponent<Mover>();
  // Same element type as the vector above, but the array overload destroys the component itself
  // and leaves its scene object b alive.
  Array<Ref<Mover>> arr{bm};
  ArrayExtend::ClearObjects(comps);
  ArrayExtend::ClearObjects(arr);
  EXPECT_TRUE(comps.empty());
  EXPECT_EQ(arr.Length(), 1);
  world.PumpFrame();
  EXPECT_TRUE(a->IsDestroyed());
  EXPECT_TRUE(bm->IsDestroyed());
  EXPECT_FALSE(b->IsDestroyed());

  // Maps.
  std::map<int, Ref<SceneObject>> map{{1, world.CreateSceneObject("m1")}};
  // Keeps a reference outside the map, which is already empty when the destruction is checked. d1
  // does the same for the dictionary.
  auto m1 = map[1];
  ArrayExtend::ClearObjects(map);
  EXPECT_TRUE(map.empty());
  Dictionary<int, Ref<SceneObject>> dict = Dictionary<int, Ref<SceneObject>>::New();
  auto d1 = world.CreateSceneObject("d1");
  dict.Add(1, d1);
  // Dictionary is emptied through Clear() and std::map through clear(); ClearObjects picks
  // whichever the type offers at compile time.
  ArrayExtend::ClearObjects(dict);
  EXPECT_EQ(dict.Count(), 0);
  world.PumpFrame();
  EXPECT_TRUE(m1->IsDestroyed());
  EXPECT_TRUE(d1->IsDestroyed());
}

TEST_F(ArrayExtendTest, ChildrenLayersAndSiblingOrder) {
  auto root = world.CreateSceneObject("root");
  // The root's 3, the new 5 and the grandchild's 0 all differ, so a write that reached too far
  // would show.
  root->Layer(3);
  std::vector<Ref<SceneObject>> kids;
  for (int i = 0; i < 3; ++i) kids.push_back(world.CreateSceneObject("k" + std::to_string(i), root->GetTransform()));
  auto grandchild = world.CreateSceneObject("g", kids[0]->GetTransform());
  ArrayExtend::SetLayer(root, 5);
  EXPECT_EQ(root->Layer(), 3);
  for (auto& k : kids) EXPECT_EQ(k->Layer(), 5);
  EXPECT_EQ(grandchild->Layer(), 0);

  // Positions in this vector become sibling indexes: k2 gets 0, k0 gets 1 and k1 gets 2.
  std::vector<Ref<Engine::Transform>> order{kids[2]->GetTransform(), kids[0]->GetTransform(), kids[1]->GetTransform()};
  ArrayExtend::SortTransforms(order);
  EXPECT_EQ(root->GetTransform()->GetChild(0), kids[2]->GetTransform());
  EXPECT_EQ(root->GetTransform()->GetChild(1), kids[0]->GetTransform());
  EXPECT_EQ(root->GetTransform()->GetChild(2), kids[1]->GetTransform());

  ArrayExtend::ClearChildObjects(root);
  world.PumpFrame();
  for (auto& k : kids) EXPECT_TRUE(k->IsDestroyed());
  // Only direct children are passed to the destroy call; the grandchild goes along with its parent
  // k0.
  EXPECT_TRUE(grandchild->IsDestroyed());
  EXPECT_FALSE(root->IsDestroyed());
}

TEST(RectExtTest, PointToAxisAndMultiply) {
  const Engine::Rect r(10, 20, 100, 50);
  const struct {
    Engine::Vector2 p;
    // For {-5, 30}, x lies left of the rectangle and clamps to t = 0, giving -1; y gives t = (30 -
    // 20) / 50 = 0.2, and 2 * 0.2 - 1 = -0.6.
    float x, y;
  } cases[] = {{{60, 45}, 0, 0}, {{10, 20}, -1, -1}, {{500, 500}, 1, 1}, {{-5, 30}, -1, -0.6f}};
  for (const auto& c : cases) {
    const auto v = RectExt::PointToAxis(r, c.p);
    EXPECT_FLOAT_EQ(v.x, c.x);
    EXPECT_FLOAT_EQ(v.y, c.y);
  }
  // Zero width takes the no-extent branch, so x is -1 whatever the point is.
  const auto flat = RectExt::PointToAxis(Engine::Rect(0, 0, 0, 10), {3, 5});
  EXPECT_EQ(flat.x, -1.0f);
  const auto m = OtherExtend::Multiply({1, 2, 3}, {4, 5, -6});
  EXPECT_EQ(m.x, 4);
  EXPECT_EQ(m.y, 10);
  EXPECT_EQ(m.z, -18);
}

}  // namespace
}  // namespace Net
