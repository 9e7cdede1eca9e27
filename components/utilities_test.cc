/*
 * Tests the small helpers around the networked components: value observers, the single-instance
 * bases, the resource table, the orbit camera and the type registration. Tests that need a scene
 * build their own world from QuietWorld, whose manual clock makes each pumped frame a known
 * length. They quit that world at the end, so a static such as Panel's remembered instance does
 * not carry a live component into the next test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "components/arpg_camera.h"
#include "components/command.h"
#include "components/component_types.h"
#include "components/network_resources.h"
#include "components/property_observer.h"
#include "components/single_case.h"
#include "components/testdata/scene_world.h"
#include "platform/engine/engine_types.h"
#include "platform/reflection/registry.h"

namespace Net::Component {
namespace {

using Testing::QuietWorld;

TEST(ObserverTest, NotifiesOnlyOnChange) {
  std::vector<int> seen;
  PropertyObserver<int> o(5, [&](int v) { seen.push_back(v); });
  // 5 equals the starting value and notifies nobody, 6 notifies, and 7 is stored silently because
  // of the false flag. So `seen` holds only 6 while the value reads 7.
  o.Value(5);
  o.Value(6);
  o.SetValue(7, false);
  EXPECT_EQ(seen, std::vector<int>{6});
  EXPECT_EQ(static_cast<int>(o), 7);
  EXPECT_EQ(o.ToString(), "7");

  PropertyObserverAuto<int> a("hp", true, 5, [&](int v) { seen.push_back(v); });
  a.Value(5);
  a.Value(8);
  // Both observers append to the same vector, so the 6 from the first one still comes before the
  // 8.
  EXPECT_EQ(seen, (std::vector<int>{6, 8}));
  EXPECT_EQ(PropertyObserverAuto<int>::From(3).Value(), 3);
  PropertyObserverAuto<int> unbound;
  // A default-made observer is bound to nothing, and both reading and writing throw instead of
  // falling back to a default value.
  EXPECT_THROW(unbound.Value(), NullReferenceError);
  EXPECT_THROW(unbound.SetValue(1, true), NullReferenceError);
}

TEST(ObserverTest, EqualValuesAreEqualButHashByIdentity) {
  PropertyObserver<std::string> a(std::string("x")), b(std::string("x")), c(std::string("y"));
  EXPECT_TRUE(a.Equals(b));
  EXPECT_FALSE(a.Equals(c));
  const IPropertyObserver<std::string>* asBase = &b;
  EXPECT_TRUE(a.Equals(asBase));
  PropertyObserverAuto<std::string> other("n", true, std::string("x"), nullptr);
  const IPropertyObserver<std::string>* otherClass = &other;
  // Both hold "x", but the observer classes differ, and that alone makes them unequal.
  EXPECT_FALSE(a.Equals(otherClass));
  EXPECT_NE(a.GetHashCode(), b.GetHashCode());
  EXPECT_EQ(a.GetHashCode(), a.GetHashCode());
}

class Panel : public SingleCase<Panel> {
 public:
  std::string TypeName() const override { return "Test.Panel"; }
};

TEST(SingleCaseTest, DuplicateDestroysItselfAndBackActionsUnwind) {
  Engine::World world(QuietWorld());
  EXPECT_TRUE(Panel::Instance().IsNull());
  auto first = world.CreateSceneObject("first")->AddComponent<Panel>();
  // The creation hook of `second` finds `first` still remembered, so it asks the world to destroy
  // its own scene object and leaves the static alone.
  auto second = world.CreateSceneObject("second")->AddComponent<Panel>();
  world.PumpFrame();
  EXPECT_TRUE(second->IsDestroyed());
  EXPECT_TRUE(Panel::Instance() == first);
  // The reference keeps the destroyed component readable; its flag was never set because the hook
  // returned early.
  EXPECT_FALSE(second->IsSingleInstance());

  std::vector<std::string> ran;
  EXPECT_TRUE(Panel::Show([&] { ran.push_back("A"); }) == first);
  // The actions now stack as A, then B. The first Hide(true) pops and runs B, the second runs A.
  Panel::Show([&] { ran.push_back("B"); });
  Panel::Hide(true);
  EXPECT_EQ(ran, std::vector<std::string>{"B"});
  EXPECT_FALSE(first->GetSceneObject()->IsActive());
  Panel::Hide(true);
  Panel::Hide(false);
  EXPECT_EQ(ran, (std::vector<std::string>{"B", "A"}));
  // Inactive objects are still found.
  EXPECT_TRUE(Panel::I() == first);
  world.Quit();
}

TEST(SingletonTest, OneLazyInstance) {
  struct Service {
    int n = 0;
  };
  // Service is local to this test, so its Singleton static is untouched by other code and starts
  // out empty.
  auto a = Singleton<Service>::Instance();
  a->n = 4;
  EXPECT_EQ(Singleton<Service>::Instance()->n, 4);
}

class Asset : public Engine::Object {
 public:
  using Engine::Object::Object;
};
// A sibling of Asset, needed only to make a cast fail.
class OtherAsset : public Engine::Object {};

TEST(NetworkResourcesTest, NumbersResourcesInLoadOrder) {
  ComponentTypesModule();
  Engine::World world(QuietWorld());
  std::vector<Engine::Ref<Engine::Object>> loaded;
  for (int i = 0; i < 3; ++i) {
    loaded.push_back(Engine::MakeRef<Asset>("a" + std::to_string(i)));
    world.GetResources().Register("r/" + std::to_string(i), loaded.back());
  }
  // The resources are registered before this line because the records are already expected right
  // after AddComponent, with no frame pumped.
  auto res = world.CreateSceneObject("res")->AddComponent<NetworkResources>();
  ASSERT_EQ(res->objectRecords.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    std::shared_ptr<ObjectRecord> r;
    ASSERT_TRUE(res->TryGetValue(loaded[static_cast<size_t>(i)], r));
    EXPECT_EQ(r->ID, i);
  }
  // Number 1 alone selects the asset, whatever the text says.
  EXPECT_TRUE(res->GetObject<Asset>(1, "ignored") == loaded[1]);
  // Record 1 holds an Asset, so asking for an unrelated type throws and does not return null.
  EXPECT_THROW(res->GetObject<OtherAsset>(1, ""), InvalidCastError);
  std::shared_ptr<ObjectRecord> none;
  EXPECT_FALSE(res->TryGetValue(Engine::MakeRef<Asset>("x"), none));
  world.Quit();
}

TEST(CameraTest, ClampAngleWrapsOnceThenClamps) {
  // One turn is added or removed before clamping: -370 + 360 = -10, and 400 - 360 = 40. 30 is
  // already in range and stays.
  EXPECT_FLOAT_EQ(ARPGcamera::ClampAngle(-370, -10, 70), -10);
  EXPECT_FLOAT_EQ(ARPGcamera::ClampAngle(400, -10, 70), 40);
  EXPECT_FLOAT_EQ(ARPGcamera::ClampAngle(30, -10, 70), 30);
}

TEST(CameraTest, LateHookOrbitsTheTarget) {
  Engine::World world(QuietWorld(0.5));
  auto target = world.CreateSceneObject("target");
  target->GetTransform()->Position({1, 2, 3});
  auto cam = world.CreateSceneObject("camera")->AddComponent<ARPGcamera>();
  cam->target = target->GetTransform();
  cam->key = 0;
  world.GetInput().SetAxis("Mouse X", 1.0f);
  world.GetInput().SetAxis("Mouse Y", -2.0f);
  world.GetInput().SetAxis("Mouse ScrollWheel", 0.01f);
  // Exactly one frame is pumped, since the axis values stay set and another frame would turn the
  // camera again.
  world.PumpFrame();

  // The same steps by hand: yaw 20 + 1 x 500 x 0.02 = 30, pitch 0 + 2 x 120 x
  // 0.02 = 4.8, distance 4 - 0.01 x 0.5 x 80 x 4 = 2.4.
  const double yaw = 30.0 * 0.017453292, pitch = 4.8 * 0.017453292, d = 2.4;
  // Forward (0, 0, 1) turned by pitch about X, then yaw about Y.
  const double fx = std::sin(yaw) * std::cos(pitch), fy = -std::sin(pitch), fz = std::cos(yaw) * std::cos(pitch);
  // The camera sits `distance` behind the target along forward, with 1.2 added to y. Here fy is
  // about -0.0837, so y comes to 2 + 0.201 + 1.2 = 3.401.
  const Engine::Vector3 p = cam->GetTransform()->Position();
  EXPECT_NEAR(cam->x, 30.0f, 1e-4f);
  EXPECT_NEAR(cam->y, 4.8f, 1e-4f);
  EXPECT_NEAR(cam->distance, 2.4f, 1e-4f);
  EXPECT_NEAR(p.x, 1 - fx * d, 1e-4);
  EXPECT_NEAR(p.y, 2 - fy * d + 1.2, 1e-4);
  EXPECT_NEAR(p.z, 3 - fz * d, 1e-4);
  world.Quit();
}

TEST(ComponentTypesTest, ModuleOrderAndComponentsByName) {
  const Net::Module& m = ComponentTypesModule();
  EXPECT_EQ(&m, &ComponentTypesModule());
  EXPECT_EQ(m.Name(), "Brennick.Components");
  const auto modules = Net::Registry::Modules();
  // Gives a module's position in the list, or the list's size when the name is absent, so a
  // missing Brennick.Net would fail the comparison below.
  auto at = [&](std::string_view name) {
    return std::find_if(modules.begin(), modules.end(), [&](const Module* x) { return x->Name() == name; }) -
           modules.begin();
  };
  EXPECT_LT(at("Brennick.Net"), at("Brennick.Components"));
  const Type* component = Engine::ComponentType();
  for (const char* name :
       {"Net.Component.NetworkObject", "Net.Component.NetworkSceneManager", "Net.Component.NetworkTime",
        "Net.Component.ClientManager", "Net.Component.NetworkManager", "Net.Component.SerializeAdapter",
        "Net.Component.NetworkTransform", "Net.Component.NetworkTransformMulti", "Net.Component.NetworkResources",
        "Net.Component.ARPGcamera"}) {
    SCOPED_TRACE(name);
    const Type* t = m.GetType(name);
    // Stops the test at a missing type, because the next lines dereference `t`.
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->IsSubclassOf(component));
    EXPECT_FALSE(t->IsWireConstructible());
    // Makes the component through its registered constructor, then clones it. Both must report the
    // registered name, which catches a type whose TypeName or Clone was left to its base.
    auto made = t->DefaultConstructor()->Invoke({}).To<std::shared_ptr<Engine::Component>>();
    EXPECT_EQ(made->TypeName(), name);
    EXPECT_EQ(made->Clone()->TypeName(), name);
  }
  const Type* behaviour = m.GetType("Net.Component.NetworkBehaviour");
  ASSERT_NE(behaviour, nullptr);
  // An abstract type cannot be made as the loop above does, so it is checked apart from the list.
  EXPECT_TRUE(behaviour->IsAbstract());
  EXPECT_TRUE(m.GetType("Net.Component.RoomData")->IsWireConstructible());
  EXPECT_TRUE(m.GetType("Net.Component.Command")->IsSubclassOf(Net::Registry::Find(typeid(Share::NetCmd))));
}

}  // namespace
}  // namespace Net::Component
