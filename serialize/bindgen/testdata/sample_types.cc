#include "serialize/bindgen/testdata/sample_types.h"

#include "serialize/net_convert_binary.h"
#include "serialize/serialize_types.h"

namespace Sample {

namespace {

struct Local {
  int32_t v = 0;
};

}  // namespace

// The array and list instances of a type, which its array and list binds serve.
template <typename V>
void Forms() {
  (void)Net::TypeOf<Net::Array<V>>();
  (void)Net::TypeOf<Net::List<V>>();
}

void RegisterSampleTypes(Net::ModuleBuilder& m) {
  m.Enum<Mood>("Game.Mood").Value("Calm", Mood::Calm).Value("Happy", Mood::Happy).Value("Angry", Mood::Angry);
  m.Type<Player>("Game.Player")
      .DefaultCtor()
      .Wire()
      .Field("hp", &Player::hp)
      .Field("name", &Player::name)
      .Field("dead", &Player::dead);
  m.Type<Item>("Game.Item").DefaultCtor().Wire().Field("id", &Item::id).Field("name", &Item::name);
  m.Struct<Stats>("Game.Stats").DefaultCtor().Wire().Field("power", &Stats::power).Field("speed", &Stats::speed);
  m.Struct<Grade>("Game.Grade").DefaultCtor().Wire().Field("rank", &Grade::rank).Field("title", &Grade::title);
  m.Struct<Outer::Inner>("Game.Outer+Inner")
      .DefaultCtor()
      .Wire()
      .Field("level", &Outer::Inner::level)
      .Field("ratio", &Outer::Inner::ratio);
  m.Type<Bag<int32_t>>("Game.Bag`1").Args<int32_t>().DefaultCtor().Ctor<int32_t>().Wire();
  m.Type<ItemsById>("Net.System.MyDictionary`2").Args<int32_t, Item>().DefaultCtor();
  m.Type<Node>("Game.Node")
      .DefaultCtor()
      .Wire()
      .Field("id", &Node::id)
      .Field("children", &Node::children)
      .Field("next", &Node::next);
  m.Type<Pack>("Game.Pack").DefaultCtor().Wire().Field("bag", &Pack::bag).Field("byId", &Pack::byId);
  m.Type<Hero>("Game.Hero")
      .DefaultCtor()
      .Wire()
      .Field("alive", &Hero::alive)
      .Field("born", &Hero::born)
      .Field("name", &Hero::name)
      .Field("mood", &Hero::mood)
      .Field("initial", &Hero::initial)
      .Field("tiny", &Hero::tiny)
      .Field("level", &Hero::level)
      .Field("rank", &Hero::rank)
      .Field("code", &Hero::code)
      .Field("hp", &Hero::hp)
      .Field("flags", &Hero::flags)
      .Field("exp", &Hero::exp)
      .Field("uid", &Hero::uid)
      .Field("speed", &Hero::speed)
      .Field("ratio", &Hero::ratio)
      .Field("gold", &Hero::gold)
      .Field("scores", &Hero::scores)
      .Field("moods", &Hero::moods)
      .Field("items", &Hero::items)
      .Field("tags", &Hero::tags)
      .Field("moodList", &Hero::moodList)
      .Field("bagItems", &Hero::bagItems)
      .Field("names", &Hero::names)
      .Field("groups", &Hero::groups)
      .Field("lists", &Hero::lists)
      .Field("pos", &Hero::pos)
      .Field("stats", &Hero::stats)
      .Field("grade", &Hero::grade)
      .Field("inner", &Hero::inner)
      .Field("weapon", &Hero::weapon)
      .Field("secret", &Hero::secret, Net::Serialize::NonSerialized{})
      .Field("hidden", &Hero::hidden, Net::Visibility::Private)
      .Field("root", &Hero::root)
      .Property("Power", &Hero::Power)
      .Property("Luck", static_cast<int32_t (Hero::*)() const>(&Hero::Luck),
                static_cast<void (Hero::*)(int32_t)>(&Hero::Luck));
  Forms<std::shared_ptr<Player>>();
  Forms<std::shared_ptr<Item>>();
  Forms<Stats>();
  Forms<Grade>();
  Forms<Outer::Inner>();
  Forms<std::shared_ptr<Pack>>();
  Forms<std::shared_ptr<Node>>();
  Forms<std::shared_ptr<Hero>>();
}

const Net::Module& SampleTypesModule() {
  Net::Serialize::SerializeTypesModule();
  static const Net::Module& m = Net::Registry::LoadModule("BindgenSample", &RegisterSampleTypes);
  return m;
}

const Net::Module& BindgenEntry() {
  SampleTypesModule();
  static const Net::Module& m = Net::Registry::LoadModule(
      "BindgenSampleLocal", [](Net::ModuleBuilder& b) { b.Struct<Local>("Game.Local").Field("v", &Local::v); });
  return m;
}

}  // namespace Sample
