/*
 * Registers the test types as a module of their own, loaded after the serialize module. Several
 * entries differ on purpose in what they declare, such as a constructor, the wire mark, a field's
 * visibility or the not-serialized flag, so the code under test meets these cases through the
 * registry. The order of the calls is itself test data for the Fast types.
 */
#include "serialize/testdata/clone_types.h"

#include "platform/reflection/registry.h"
#include "serialize/serialize_types.h"

namespace Net::Serialize::CloneTest {

// Unit and Hero name this function as a friend; without that, the pointers to guild, secret and
// hidden would not compile. Its signature must therefore match the friend declarations.
void BuildCloneTypes(Net::ModuleBuilder& m) {
  using Net::Visibility;
  m.Type<Item>("Game.Item")
      .DefaultCtor()
      .Wire()
      .Field("id", &Item::id)
      .Field("name", &Item::name)
      .Field("links", &Item::links)
      .Field("chain", &Item::chain);
  m.Struct<Stats>("Game.Stats")
      .DefaultCtor()
      .Wire()
      .Field("hp", &Stats::hp)
      .Field("speed", &Stats::speed)
      .Field("badge", &Stats::badge);
  m.Type<Unit>("Game.Unit")
      .DefaultCtor()
      .Wire()
      .Field("level", &Unit::level)
      .Field("guild", &Unit::guild, Visibility::Protected)
      .Field("secret", &Unit::secret, Visibility::Private);
  m.Type<Hero::Bag>("Game.Hero+Bag")
      .DefaultCtor()
      .Wire()
      .Field("slots", &Hero::Bag::slots)
      .Field("first", &Hero::Bag::first);
  // Lists Hero's own fields; level, guild and secret belong to Unit, which is registered above and
  // linked through Base.
  m.Type<Hero>("Game.Hero")
      .Base<Unit>()
      .DefaultCtor()
      .Wire()
      .Field("id", &Hero::id)
      .Field("plain", &Hero::plain)
      .Field("name", &Hero::name)
      .Field("scores", &Hero::scores)
      .Field("marks", &Hero::marks)
      .Field("items", &Hero::items)
      .Field("pack", &Hero::pack)
      .Field("table", &Hero::table)
      .Field("stats", &Hero::stats)
      .Field("bag", &Hero::bag)
      .Field("spare", &Hero::spare)
      .Field("label", &Hero::label)
      .Field("cache", &Hero::cache, Net::NotSerializedFlag{})
      .Field("hidden", &Hero::hidden, Visibility::Private);
  m.Type<Pointers>("Game.Pointers")
      .DefaultCtor()
      .Wire()
      .Field("n", &Pointers::n)
      .Field("raw", &Pointers::raw)
      .Field("rawItems", &Pointers::rawItems)
      .Field("rawList", &Pointers::rawList);
  // Locked can be made only from an int, so it has neither a default constructor nor the wire
  // mark; Holder below has both, yet lists Locked elements.
  m.Type<Locked>("Game.Locked").Ctor<int32_t>().Field("value", &Locked::value);
  m.Type<Holder>("Game.Holder").DefaultCtor().Wire().Field("locked", &Holder::locked);
  // Has a default constructor but no wire mark, unlike Boxed, which holds it as a field.
  m.Struct<Box<int32_t>>("Game.Box`1").Args<int32_t>().DefaultCtor().Field("value", &Box<int32_t>::value);
  m.Type<Boxed>("Game.Boxed").DefaultCtor().Wire().Field("box", &Boxed::box);
  m.Type<Node>("Game.Node").DefaultCtor().Wire().Field("value", &Node::value).Field("next", &Node::next);

  // The two namespaces alternate here, so registration order differs from an order grouped by
  // namespace; keep the sequence when adding types.
  m.Type<Fast::A::One>("Fast.A.One").DefaultCtor().Wire().Field("a", &Fast::A::One::a);
  m.Type<Fast::B::Two>("Fast.B.Two").DefaultCtor().Wire().Field("b", &Fast::B::Two::b);
  // Shape is abstract and cannot be created, so no constructor is registered.
  m.Type<Fast::A::Shape>("Fast.A.Shape");
  m.Type<Fast::A::Three>("Fast.A.Three").DefaultCtor().Wire().Field("c", &Fast::A::Three::c);
  m.Type<Fast::B::Four>("Fast.B.Four").DefaultCtor().Wire().Field("d", &Fast::B::Four::d);
}

const Net::Module& CloneTestTypesModule() {
  // Loaded before the static below, so the serialize module precedes this one in the registry.
  Net::Serialize::SerializeTypesModule();
  static const Net::Module& m = Net::Registry::LoadModule("Brennick.Serialize.CloneTest", &BuildCloneTypes);
  return m;
}

}  // namespace Net::Serialize::CloneTest
