#pragma once
// Test types of the deep copy and the table serializer, in the module
// "Brennick.Serialize.CloneTest" (CloneTestTypesModule(), registered after
// the serialize module).
//
// Game.Hero is a game-like object graph: arrays and lists of primitives and
// of classes, a dictionary, a structure holding a reference, a nested class
// made by the constructor, a class field the constructor leaves null, an
// engine object, a field marked not-serialized in the metadata, a private
// own field and inherited fields of every visibility.
//
// Namespaces "Fast.A" and "Fast.B" hold the types of the module-order
// tests: Fast.A.One, Fast.B.Two, Fast.A.Shape (abstract), Fast.A.Three,
// Fast.B.Four, in that registration order.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/array.h"
#include "platform/core/dictionary.h"
#include "platform/core/list.h"
#include "platform/engine/ui.h"

namespace Net {
class Module;
class ModuleBuilder;
}  // namespace Net

namespace Net::Serialize::CloneTest {

void BuildCloneTypes(Net::ModuleBuilder& m);
const Net::Module& CloneTestTypesModule();

// Game.Item
class Item {
 public:
  int32_t id = 0;
  std::string name;
  // A cycle through a collection: an item may list items that hold it.
  Net::Array<std::shared_ptr<Item>> links;
  Net::List<std::shared_ptr<Item>> chain;
};

// Game.Stats: a structure whose reference is shared by every copy.
struct Stats {
  int32_t hp = 0;
  float speed = 0;
  std::shared_ptr<Item> badge;
};

// Game.Unit: the base, with one field of each visibility.
class Unit {
 public:
  virtual ~Unit() = default;
  int32_t level = 0;

 protected:
  int32_t guild = 0;

 private:
  int32_t secret = 0;
  friend void BuildCloneTypes(Net::ModuleBuilder& m);
};

// Game.Hero : Game.Unit
class Hero : public Unit {
 public:
  // Game.Hero+Bag, made by Hero's constructor.
  class Bag {
   public:
    int32_t slots = 0;
    std::shared_ptr<Item> first;
  };

  Hero()
      : table(Net::Dictionary<int32_t, std::string>::New()),
        bag(std::make_shared<Bag>()),
        cache(std::make_shared<Item>()) {}

  int32_t id = 0;
  int32_t plain = 7;  // the constructor's value, kept where a copy skips 0
  std::string name;
  Net::Array<int32_t> scores;
  Net::List<int32_t> marks;
  Net::Array<std::shared_ptr<Item>> items;
  Net::List<std::shared_ptr<Item>> pack;
  Net::Dictionary<int32_t, std::string> table;
  Stats stats;
  std::shared_ptr<Bag> bag;
  std::shared_ptr<Item> spare;  // the constructor leaves it null
  std::shared_ptr<Engine::Text> label;
  std::shared_ptr<Item> cache;  // NotSerializedFlag

  int32_t Hidden() const { return hidden; }
  void Hidden(int32_t v) { hidden = v; }
  int32_t Guild() const { return guild; }
  void Guild(int32_t v) { guild = v; }

 private:
  int32_t hidden = 0;
  friend void BuildCloneTypes(Net::ModuleBuilder& m);
};

// Game.Pointers: fields of pointer kinds and collections of them.
class Pointers {
 public:
  int32_t n = 0;
  int32_t* raw = nullptr;
  Net::Array<Item*> rawItems;
  Net::List<Item*> rawList;
};

// Game.Locked: no parameterless constructor.
class Locked {
 public:
  explicit Locked(int32_t v) : value(v) {}
  int32_t value = 0;
};

// Game.Holder: a list of a type without a parameterless constructor.
class Holder {
 public:
  Net::List<std::shared_ptr<Locked>> locked;
};

// Game.Box`1[System.Int32]: a one-argument generic that is not a list.
template <typename T>
struct Box {
  T value{};
  bool operator==(const Box&) const = default;
};

// Game.Boxed
class Boxed {
 public:
  Box<int32_t> box;
};

// Game.Node: nests itself, for cycles and the depth limit.
class Node {
 public:
  int32_t value = 0;
  std::shared_ptr<Node> next;
};

}  // namespace Net::Serialize::CloneTest

namespace Fast::A {
class One {
 public:
  int32_t a = 0;
};
class Shape {
 public:
  virtual ~Shape() = default;
  virtual int32_t Sides() const = 0;
};
class Three {
 public:
  int32_t c = 0;
};
}  // namespace Fast::A

namespace Fast::B {
class Two {
 public:
  int32_t b = 0;
};
class Four {
 public:
  int32_t d = 0;
};
}  // namespace Fast::B
