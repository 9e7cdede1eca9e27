#include "serialize/clone_helper.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/buffers/buffer_pool.h"
#include "serialize/net_convert_binary.h"
#include "serialize/testdata/clone_types.h"
#include "serialize/testdata/test_support.h"

namespace Net::Serialize {
namespace {

using CloneTest::Box;
using CloneTest::Boxed;
using CloneTest::Hero;
using CloneTest::Holder;
using CloneTest::Item;
using CloneTest::Locked;
using CloneTest::Pointers;
using CloneTest::Stats;

// Segments waiting in the class of BufferPool::Take().
int32_t PoolWaiting() {
  std::lock_guard<std::recursive_mutex> lock(System::BufferPool::SyncRoot());
  return System::BufferPool::STACKS()[System::BufferPool::ClassIndex(System::BufferPool::Size())].Count();
}

class CloneHelperTest : public ::testing::Test {
 protected:
  void SetUp() override { CloneTest::CloneTestTypesModule(); }

  static std::shared_ptr<Item> MakeItem(int32_t id, std::string name) {
    auto i = std::make_shared<Item>();
    i->id = id;
    i->name = std::move(name);
    return i;
  }

  // A source graph with every kind of field set.
  struct Graph {
    std::shared_ptr<Hero> hero = std::make_shared<Hero>();
    std::shared_ptr<Item> a = MakeItem(1, "a");
    std::shared_ptr<Item> badge = MakeItem(2, "badge");
    std::shared_ptr<Item> spare = MakeItem(3, "spare");
    std::shared_ptr<Engine::Text> label = std::make_shared<Engine::Text>();
    Graph() {
      Hero& h = *hero;
      h.level = 3;
      h.Guild(4);
      h.Hidden(9);
      h.id = 5;
      h.plain = 0;
      h.name = "Aria";
      h.scores = Net::Array<int32_t>{1, 2, 3};
      h.marks = Net::List<int32_t>{4, 5};
      h.items = Net::Array<std::shared_ptr<Item>>{a, nullptr};
      h.pack = Net::List<std::shared_ptr<Item>>{a, nullptr};
      h.table.Add(1, "x");
      h.stats = Stats{10, 1.5f, badge};
      h.bag->slots = 2;
      h.bag->first = a;
      h.spare = spare;
      h.label = label;
      h.cache->id = 42;
    }
  };
};

TEST_F(CloneHelperTest, DeepCopyFollowsTheCopyRules) {
  Graph g;
  auto c = CloneHelper::DeepCopy<std::shared_ptr<Hero>>(Object::Box(g.hero));
  ASSERT_NE(c, nullptr);
  ASSERT_NE(c, g.hero);
  // Values as they are, own private and inherited protected fields included.
  EXPECT_EQ(c->id, 5);
  EXPECT_EQ(c->plain, 0);
  EXPECT_EQ(c->name, "Aria");
  EXPECT_EQ(c->level, 3);
  EXPECT_EQ(c->Guild(), 4);
  EXPECT_EQ(c->Hidden(), 9);
  // Arrays and lists of primitives: new collections, same elements.
  EXPECT_NE(c->scores, g.hero->scores);
  EXPECT_TRUE(ContentEquals(c->scores, g.hero->scores));
  EXPECT_NE(c->marks, g.hero->marks);
  ASSERT_EQ(c->marks.Count(), 2);
  EXPECT_EQ(c->marks[1], 5);
  // An array of classes [a, null]: [copy of a, null].
  ASSERT_EQ(c->items.Length(), 2);
  ASSERT_NE(c->items[0], nullptr);
  EXPECT_NE(c->items[0], g.a);
  EXPECT_EQ(c->items[0]->id, 1);
  EXPECT_EQ(c->items[0]->name, "a");
  EXPECT_EQ(c->items[1], nullptr);
  // A list of classes [a, null]: two new instances, the second as constructed.
  ASSERT_EQ(c->pack.Count(), 2);
  EXPECT_NE(c->pack[0], g.a);
  EXPECT_EQ(c->pack[0]->name, "a");
  ASSERT_NE(c->pack[1], nullptr);
  EXPECT_EQ(c->pack[1]->id, 0);
  EXPECT_EQ(c->pack[1]->name, "");
  // The dictionary is the new object's own, without the source's entries.
  EXPECT_NE(c->table, g.hero->table);
  EXPECT_EQ(c->table.Count(), 0);
  // A structure is assigned as a value: its reference is shared.
  EXPECT_EQ(c->stats.hp, 10);
  EXPECT_EQ(c->stats.speed, 1.5f);
  EXPECT_EQ(c->stats.badge, g.badge);
  // A nested class made by the constructor is copied into; its class field
  // that the constructor leaves null stays null.
  ASSERT_NE(c->bag, g.hero->bag);
  EXPECT_EQ(c->bag->slots, 2);
  EXPECT_EQ(c->bag->first, nullptr);
  // A class field the constructor leaves null stays null.
  EXPECT_EQ(c->spare, nullptr);
  // An engine object is copied by reference.
  EXPECT_EQ(c->label, g.label);
  // A field marked not-serialized in the metadata is left alone.
  ASSERT_NE(c->cache, g.hero->cache);
  EXPECT_EQ(c->cache->id, 0);
  // The source is unchanged.
  EXPECT_EQ(g.hero->bag->first, g.a);
  EXPECT_EQ(g.hero->table.Count(), 1);
}

TEST_F(CloneHelperTest, DeepCopyFormsAgree) {
  Graph g;
  Object boxed = Object::Box(g.hero);
  Object byRunTime = CloneHelper::DeepCopy(boxed);
  Object byType = CloneHelper::DeepCopy(TypeOf<Hero>(), boxed);
  for (const Object& o : {byRunTime, byType}) {
    ASSERT_EQ(o.GetType(), TypeOf<Hero>());
    auto h = o.To<std::shared_ptr<Hero>>();
    EXPECT_NE(h, g.hero);
    EXPECT_EQ(h->name, "Aria");
    EXPECT_EQ(h->items[0]->name, "a");
  }
  // A base type copies the base's fields only.
  auto u = CloneHelper::DeepCopy<std::shared_ptr<CloneTest::Unit>>(boxed);
  EXPECT_EQ(Object::Box(u).GetType(), TypeOf<CloneTest::Unit>());
  EXPECT_EQ(u->level, 3);
}

TEST_F(CloneHelperTest, DeepCopyOfAStructureStartsFromItsDefault) {
  auto badge = MakeItem(7, "b");
  Stats s{12, 2.5f, badge};
  Stats c = CloneHelper::DeepCopy<Stats>(Object::Box(s));
  EXPECT_EQ(c.hp, 12);
  EXPECT_EQ(c.speed, 2.5f);
  // The step runs into the default value, whose class field is null: it stays null.
  EXPECT_EQ(c.badge, nullptr);
}

TEST_F(CloneHelperTest, CopySharesEveryReference) {
  Graph g;
  auto c = CloneHelper::Copy<std::shared_ptr<Hero>>(Object::Box(g.hero));
  ASSERT_NE(c, g.hero);
  const Hero& h = *g.hero;
  EXPECT_EQ(c->id, 5);
  EXPECT_EQ(c->plain, 0);
  EXPECT_EQ(c->level, 3);
  EXPECT_EQ(c->Guild(), 4);
  EXPECT_EQ(c->Hidden(), 9);
  EXPECT_EQ(c->scores, h.scores);
  EXPECT_EQ(c->marks, h.marks);
  EXPECT_EQ(c->items, h.items);
  EXPECT_EQ(c->pack, h.pack);
  EXPECT_EQ(c->table, h.table);
  EXPECT_EQ(c->stats.badge, h.stats.badge);
  EXPECT_EQ(c->bag, h.bag);
  EXPECT_EQ(c->spare, h.spare);
  EXPECT_EQ(c->label, h.label);
  EXPECT_EQ(c->cache, h.cache);
}

TEST_F(CloneHelperTest, PointerKindsAreSkipped) {
  int32_t x = 1;
  Item item;
  auto p = std::make_shared<Pointers>();
  p->n = 3;
  p->raw = &x;
  p->rawItems = Net::Array<Item*>{&item};
  p->rawList = Net::List<Item*>{&item};
  auto d = CloneHelper::DeepCopy<std::shared_ptr<Pointers>>(Object::Box(p));
  EXPECT_EQ(d->n, 3);
  EXPECT_EQ(d->raw, nullptr);
  EXPECT_TRUE(d->rawItems.IsNull());
  EXPECT_TRUE(d->rawList.IsNull());
  // Copy skips the pointer field; collections of pointers are shared.
  auto c = CloneHelper::Copy<std::shared_ptr<Pointers>>(Object::Box(p));
  EXPECT_EQ(c->n, 3);
  EXPECT_EQ(c->raw, nullptr);
  EXPECT_EQ(c->rawItems, p->rawItems);
}

TEST_F(CloneHelperTest, Failures) {
  auto holder = std::make_shared<Holder>();
  holder->locked = Net::List<std::shared_ptr<Locked>>{std::make_shared<Locked>(1)};
  auto boxed = std::make_shared<Boxed>();
  boxed->box.value = 4;
  auto locked = std::make_shared<Locked>(2);
  auto hero = std::make_shared<Hero>();

  // A type without a parameterless constructor: at the top and as a list element.
  EXPECT_THROW(CloneHelper::DeepCopy(Object::Box(locked)), InvalidOperationError);
  EXPECT_THROW(CloneHelper::Copy<std::shared_ptr<Locked>>(Object::Box(locked)), InvalidOperationError);
  EXPECT_THROW(CloneHelper::DeepCopy(Object::Box(holder)), InvalidOperationError);
  // An empty list makes no element.
  holder->locked = Net::List<std::shared_ptr<Locked>>::New();
  EXPECT_NO_THROW(CloneHelper::DeepCopy(Object::Box(holder)));
  // A one-argument generic that is not an indexable list.
  EXPECT_THROW(CloneHelper::DeepCopy(Object::Box(boxed)), InvalidCastError);

  // A null target, in every form, before anything is made (Locked has no
  // parameterless constructor, so a made instance would raise otherwise).
  const std::vector<std::function<void()>> nulls = {
      [] { CloneHelper::Instance(Object()); },
      [] { CloneHelper::Instance<std::shared_ptr<Hero>>(Object()); },
      [] { CloneHelper::Copy<std::shared_ptr<Locked>>(Object()); },
      [] { CloneHelper::DeepCopy(Object()); },
      [] { CloneHelper::DeepCopy<std::shared_ptr<Locked>>(Object()); },
      [] { CloneHelper::DeepCopy(TypeOf<Locked>(), Object()); },
  };
  for (size_t i = 0; i < nulls.size(); ++i) EXPECT_THROW(nulls[i](), NullReferenceError) << "form " << i;
}

TEST_F(CloneHelperTest, CyclesThroughCollectionsAreKept) {
  // Through an array element and through a list element, onto itself.
  auto a = MakeItem(1, "a");
  a->links = Net::Array<std::shared_ptr<Item>>{a};
  a->chain = Net::List<std::shared_ptr<Item>>{a};
  auto c = CloneHelper::DeepCopy<std::shared_ptr<Item>>(Object::Box(a));
  ASSERT_NE(c, a);
  EXPECT_EQ(c->links[0], c);
  EXPECT_EQ(c->chain[0], c);

  // Two objects that list each other.
  auto x = MakeItem(1, "x");
  auto y = MakeItem(2, "y");
  x->links = Net::Array<std::shared_ptr<Item>>{y};
  y->chain = Net::List<std::shared_ptr<Item>>{x};
  auto cx = CloneHelper::DeepCopy<std::shared_ptr<Item>>(Object::Box(x));
  auto cy = cx->links[0];
  ASSERT_NE(cy, y);
  EXPECT_EQ(cy->name, "y");
  EXPECT_EQ(cy->chain[0], cx);

  // Break the cycles, or the test leaks them.
  for (const auto& i : {a, c, x, y, cx, cy}) {
    i->links = nullptr;
    i->chain = nullptr;
  }
}

TEST_F(CloneHelperTest, SharedElementsWithoutACycleBecomeDistinctCopies) {
  auto a = MakeItem(1, "root");
  auto b = MakeItem(2, "b");
  a->links = Net::Array<std::shared_ptr<Item>>{b, b};
  a->chain = Net::List<std::shared_ptr<Item>>{b, b};
  auto c = CloneHelper::DeepCopy<std::shared_ptr<Item>>(Object::Box(a));
  EXPECT_NE(c->links[0], c->links[1]);
  EXPECT_NE(c->chain[0], c->chain[1]);
  EXPECT_NE(c->links[0], c->chain[0]);
  for (const auto& e : {c->links[0], c->links[1], c->chain[0], c->chain[1]}) {
    EXPECT_NE(e, b);
    EXPECT_EQ(e->name, "b");
  }
}

TEST_F(CloneHelperTest, InstanceCopiesWhatTheBodyCarries) {
  Graph g;
  auto c = CloneHelper::Instance<std::shared_ptr<Hero>>(Object::Box(g.hero));
  ASSERT_NE(c, nullptr);
  ASSERT_NE(c, g.hero);
  EXPECT_EQ(c->id, 5);
  EXPECT_EQ(c->name, "Aria");
  EXPECT_EQ(c->level, 3);
  // 0 is absent from the body: the constructor's value stays.
  EXPECT_EQ(c->plain, 7);
  // Non-public fields are not walked.
  EXPECT_EQ(c->Guild(), 0);
  EXPECT_EQ(c->Hidden(), 0);
  EXPECT_NE(c->scores, g.hero->scores);
  EXPECT_TRUE(ContentEquals(c->scores, g.hero->scores));
  ASSERT_EQ(c->items.Length(), 2);
  ASSERT_NE(c->items[0], nullptr);
  EXPECT_NE(c->items[0], g.a);
  EXPECT_EQ(c->items[0]->name, "a");
  EXPECT_EQ(c->items[1], nullptr);
  ASSERT_EQ(c->pack.Count(), 2);
  EXPECT_EQ(c->pack[0]->name, "a");
  EXPECT_EQ(c->pack[1], nullptr);
  // The body carries dictionaries and nested objects as distinct copies.
  ASSERT_EQ(c->table.Count(), 1);
  EXPECT_NE(c->table, g.hero->table);
  ASSERT_NE(c->stats.badge, nullptr);
  EXPECT_NE(c->stats.badge, g.badge);
  EXPECT_EQ(c->stats.badge->name, "badge");
  EXPECT_EQ(c->bag->slots, 2);
  ASSERT_NE(c->bag->first, nullptr);
  EXPECT_EQ(c->bag->first->name, "a");
  ASSERT_NE(c->spare, nullptr);
  EXPECT_EQ(c->spare->name, "spare");
  // Engine objects are never serialized: the constructor's null stays.
  EXPECT_EQ(c->label, nullptr);
  // The metadata's not-serialized flag is not the serializer's mark.
  EXPECT_EQ(c->cache->id, 42);
  // Instance of a structure.
  Stats s = CloneHelper::Instance<Stats>(Object::Box(Stats{4, 0.5f, g.badge}));
  EXPECT_EQ(s.hp, 4);
  EXPECT_EQ(s.badge->name, "badge");
  EXPECT_NE(s.badge, g.badge);
}

TEST_F(CloneHelperTest, InstanceRefusesAFailedWrite) {
  using CloneTest::Node;
  // The pool's next buffer holds a valid body of the same type.
  auto valid = std::make_shared<Node>();
  valid->value = 99;
  {
    auto seg = System::BufferPool::Take();
    ASSERT_TRUE(NetConvertBinary::SerializeObject(*seg, Object::Box(valid), false, true));
    System::BufferPool::Push(seg);
  }
  const int32_t waiting = PoolWaiting();
  auto node = std::make_shared<Node>();
  node->next = node;  // nests past Serialize.MaxDepth
  std::vector<std::string> errors;
  {
    Testing::ErrorLog log;
    EXPECT_THROW(CloneHelper::Instance(Object::Box(node)), SerializationError);
    errors = log.Lines();
  }
  node->next = nullptr;
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].rfind("序列化:", 0), 0u) << errors[0];
  EXPECT_EQ(PoolWaiting(), waiting);
  // A write that succeeds in the same buffer still copies.
  EXPECT_EQ(CloneHelper::Instance<std::shared_ptr<Node>>(Object::Box(valid))->value, 99);
  EXPECT_EQ(PoolWaiting(), waiting);
}

}  // namespace
}  // namespace Net::Serialize
