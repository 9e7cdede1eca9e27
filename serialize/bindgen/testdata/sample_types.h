#pragma once
// The bind generator's sample game module: C++ namespace Sample, registered
// names under "Game" (so C++ and registered names differ). Hero has a
// member for every row of the generator's member-type and map-value tables;
// Outer::Inner is a nested type; Node can hold itself. Hero also has a
// NonSerialized field, a private field and a read-only property, which no
// bind covers.
//
// The description library registers the types only (RegisterSampleTypes);
// SampleTypesModule() loads them as the module "BindgenSample" for the
// generator and for binds built from the descriptions. The generated bind
// library adds SampleModuleWithBinds() (sample_binds.h), the same module
// with its generated binds and table.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "collections/my_dictionary.h"
#include "platform/core/array.h"
#include "platform/core/dictionary.h"
#include "platform/core/list.h"
#include "platform/reflection/registry.h"
#include "platform/time/date_time.h"
#include "platform/time/decimal.h"
#include "runtime/math/vector3.h"

namespace Sample {

enum class Mood : int32_t { Calm = 0, Happy = 1, Angry = 7 };

// The hp/name/dead type.
class Player {
 public:
  int32_t hp = 0;
  std::string name;
  bool dead = false;
};

class Item {
 public:
  int32_t id = 0;
  std::string name;
};

// A structure with its own ==.
struct Stats {
  int32_t power = 0;
  float speed = 0;
  friend bool operator==(const Stats&, const Stats&) = default;
};

// A structure without ==: compared member by member.
struct Grade {
  int16_t rank = 0;
  std::optional<std::string> title;
};

struct Outer {
  struct Inner {
    uint8_t level = 0;
    double ratio = 0;
    friend bool operator==(const Inner&, const Inner&) = default;
  };
};

// A one-argument collection other than List, made with a capacity.
template <typename E>
class Bag {
 public:
  Bag() = default;
  explicit Bag(int32_t capacity) { items.reserve(static_cast<size_t>(capacity)); }
  void Add(const E& item) { items.push_back(item); }
  int32_t Count() const { return static_cast<int32_t>(items.size()); }
  auto begin() const { return items.begin(); }
  auto end() const { return items.end(); }
  friend bool operator==(const Bag&, const Bag&) = default;
  std::vector<E> items;
};

// Holds itself through a list, a reference and a map.
class Node {
 public:
  int32_t id = 0;
  Net::List<std::shared_ptr<Node>> children;
  std::shared_ptr<Node> next;
};

using ItemsById = Net::System::MyDictionary<int32_t, std::shared_ptr<Item>>;

// Members the registry cannot walk (a user collection, a MyDictionary):
// generated binds only; binds built from descriptions refuse it.
class Pack {
 public:
  std::shared_ptr<Bag<int32_t>> bag;
  std::shared_ptr<ItemsById> byId;
};

class Hero {
 public:
  bool alive = false;
  Net::DateTime born;
  std::optional<std::string> name;
  Mood mood = Mood::Calm;
  char16_t initial = 0;
  int8_t tiny = 0;
  uint8_t level = 0;
  int16_t rank = 0;
  uint16_t code = 0;
  int32_t hp = 0;
  uint32_t flags = 0;
  int64_t exp = 0;
  uint64_t uid = 0;
  float speed = 0;
  double ratio = 0;
  Net::Decimal gold;
  Net::Array<int32_t> scores;
  Net::Array<Mood> moods;
  Net::Array<std::shared_ptr<Item>> items;
  Net::List<std::string> tags;
  Net::List<Mood> moodList;
  Net::List<std::shared_ptr<Item>> bagItems;
  Net::Dictionary<int32_t, std::string> names;
  Net::Dictionary<std::string, Net::Array<int32_t>> groups;
  Net::Dictionary<int32_t, Net::List<std::shared_ptr<Item>>> lists;
  Net::Vector3 pos;
  Stats stats;
  Grade grade;
  Outer::Inner inner;
  std::shared_ptr<Item> weapon;
  int32_t secret = 0;  // NonSerialized
  int32_t hidden = 0;  // private
  std::shared_ptr<Node> root;

  int32_t Power() const { return power_; }
  int32_t Luck() const { return luck_; }
  void Luck(int32_t v) { luck_ = v; }

 private:
  int32_t power_ = 0;
  int32_t luck_ = 0;
};

// Registers the sample types into a module being built.
void RegisterSampleTypes(Net::ModuleBuilder& m);
// The module "BindgenSample" with the types alone (after the serialize module).
const Net::Module& SampleTypesModule();
// The generator's entry: SampleTypesModule(), then the module
// "BindgenSampleLocal" with "Game.Local", a type no header can name.
const Net::Module& BindgenEntry();

}  // namespace Sample
