#pragma once
// Test types of the serializers: the module "Brennick.SerializeTest",
// registered after the serialize module by SerializeTestTypesModule(). Used
// by the serializers' tests, their fuzz targets and the benchmark.
//
// Members of every kind the reflected body knows (primitives, enums, nested
// structs and classes, arrays, lists and dictionaries of primitives and of
// objects), a small class hierarchy for polymorphic members, a type that
// can hold itself (Node), and plain types of 8, 9, 16, 17 and 300 members
// for the bitmap sizes.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/array.h"
#include "platform/core/dictionary.h"
#include "platform/core/list.h"
#include "platform/engine/object.h"
#include "platform/time/date_time.h"
#include "platform/time/decimal.h"
#include "runtime/math/vector3.h"

namespace Net {
class Module;
}  // namespace Net

namespace Net::Serialize::Testing {

enum class Mood : int32_t { Calm = 0, Happy = 1, Angry = 7 };
enum class Tiny : uint8_t { Zero = 0, Big = 200 };

// A class (held by shared_ptr) of three fields.
struct Inner {
  int32_t a = 0;
  std::optional<std::string> b;
  float c = 0;
};

// A struct of two fields.
struct Point {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const Point&) const = default;
};

// A polymorphic hierarchy: members read through the registry's accessors.
class Animal {
 public:
  virtual ~Animal() = default;
  int32_t legs = 0;
};
class Dog : public Animal {
 public:
  std::optional<std::string> bark;
};

// Every member kind of the reflected body.
class AllKinds {
 public:
  bool flag = false;
  uint8_t u8 = 0;
  int8_t i8 = 0;
  int16_t i16 = 0;
  uint16_t u16 = 0;
  char16_t ch = 0;
  int32_t i32 = 0;
  uint32_t u32 = 0;
  int64_t i64 = 0;
  uint64_t u64 = 0;
  float f32 = 0;
  double f64 = 0;
  Net::Decimal dec;
  Net::DateTime when;
  std::optional<std::string> text;
  std::string plain;
  Mood mood = Mood::Calm;
  Tiny tiny = Tiny::Zero;
  Point point;
  Net::Vector3 vec;
  std::shared_ptr<Inner> inner;
  std::shared_ptr<Animal> pet;
  Net::Array<int32_t> ints;
  Net::List<std::string> words;
  Net::Array<uint8_t> bytes;
  Net::Array<Mood> moods;
  Net::Array<std::shared_ptr<Inner>> inners;
  Net::List<std::shared_ptr<Inner>> innerList;
  Net::Array<Point> points;
  Net::Dictionary<int32_t, std::string> names;
  Net::Dictionary<std::string, Net::Array<int32_t>> groups;
  Net::Dictionary<int32_t, Net::List<int32_t>> lists;
  Net::Dictionary<int32_t, std::shared_ptr<Inner>> innerMap;
  int32_t hidden = 0;                            // marked NonSerialized
  std::shared_ptr<Engine::Object> engineObject;  // left out: engine objects never travel
  int32_t Level() const { return level_; }
  void Level(int32_t v) { level_ = v; }
  int32_t ReadOnly() const { return 1; }  // left out: cannot be written

 private:
  int32_t level_ = 0;
};

// A dictionary member whose key is not primitive.
class BadKey {
 public:
  Net::Dictionary<Net::Vector3, int32_t> map;
};

// A type that can hold itself.
class Node {
 public:
  int32_t value = 0;
  std::shared_ptr<Node> next;
};

// Registered in the test module but not in the serializer's table by
// default, for the `ignore` checks.
class Loose {
 public:
  int32_t x = 0;
};
class Holder {
 public:
  std::shared_ptr<Loose> loose;
};

// A registered class without a parameterless constructor: members of its
// type are left out of the walk.
class NoCtor {
 public:
  explicit NoCtor(int32_t v) : v_(v) {}
  int32_t v_ = 0;
};
class HasNoCtorMember {
 public:
  int32_t kept = 0;
  std::shared_ptr<NoCtor> dropped;
};

// A class without members.
class EmptyClass {};

// Registered but not wire-constructible; counts its constructions.
class NotWire {
 public:
  NotWire() { ++constructed; }
  int32_t x = 0;
  static inline int constructed = 0;
};

struct Bits8 {
  int32_t f0 = 0;
  int32_t f1 = 0;
  int32_t f2 = 0;
  int32_t f3 = 0;
  int32_t f4 = 0;
  int32_t f5 = 0;
  int32_t f6 = 0;
  int32_t f7 = 0;
};

struct Bits9 {
  int32_t f0 = 0;
  int32_t f1 = 0;
  int32_t f2 = 0;
  int32_t f3 = 0;
  int32_t f4 = 0;
  int32_t f5 = 0;
  int32_t f6 = 0;
  int32_t f7 = 0;
  int32_t f8 = 0;
};

struct Bits16 {
  int32_t f0 = 0;
  int32_t f1 = 0;
  int32_t f2 = 0;
  int32_t f3 = 0;
  int32_t f4 = 0;
  int32_t f5 = 0;
  int32_t f6 = 0;
  int32_t f7 = 0;
  int32_t f8 = 0;
  int32_t f9 = 0;
  int32_t f10 = 0;
  int32_t f11 = 0;
  int32_t f12 = 0;
  int32_t f13 = 0;
  int32_t f14 = 0;
  int32_t f15 = 0;
};

struct Bits17 {
  int32_t f0 = 0;
  int32_t f1 = 0;
  int32_t f2 = 0;
  int32_t f3 = 0;
  int32_t f4 = 0;
  int32_t f5 = 0;
  int32_t f6 = 0;
  int32_t f7 = 0;
  int32_t f8 = 0;
  int32_t f9 = 0;
  int32_t f10 = 0;
  int32_t f11 = 0;
  int32_t f12 = 0;
  int32_t f13 = 0;
  int32_t f14 = 0;
  int32_t f15 = 0;
  int32_t f16 = 0;
};

struct Bits300 {
  int32_t f0 = 0;
  int32_t f1 = 0;
  int32_t f2 = 0;
  int32_t f3 = 0;
  int32_t f4 = 0;
  int32_t f5 = 0;
  int32_t f6 = 0;
  int32_t f7 = 0;
  int32_t f8 = 0;
  int32_t f9 = 0;
  int32_t f10 = 0;
  int32_t f11 = 0;
  int32_t f12 = 0;
  int32_t f13 = 0;
  int32_t f14 = 0;
  int32_t f15 = 0;
  int32_t f16 = 0;
  int32_t f17 = 0;
  int32_t f18 = 0;
  int32_t f19 = 0;
  int32_t f20 = 0;
  int32_t f21 = 0;
  int32_t f22 = 0;
  int32_t f23 = 0;
  int32_t f24 = 0;
  int32_t f25 = 0;
  int32_t f26 = 0;
  int32_t f27 = 0;
  int32_t f28 = 0;
  int32_t f29 = 0;
  int32_t f30 = 0;
  int32_t f31 = 0;
  int32_t f32 = 0;
  int32_t f33 = 0;
  int32_t f34 = 0;
  int32_t f35 = 0;
  int32_t f36 = 0;
  int32_t f37 = 0;
  int32_t f38 = 0;
  int32_t f39 = 0;
  int32_t f40 = 0;
  int32_t f41 = 0;
  int32_t f42 = 0;
  int32_t f43 = 0;
  int32_t f44 = 0;
  int32_t f45 = 0;
  int32_t f46 = 0;
  int32_t f47 = 0;
  int32_t f48 = 0;
  int32_t f49 = 0;
  int32_t f50 = 0;
  int32_t f51 = 0;
  int32_t f52 = 0;
  int32_t f53 = 0;
  int32_t f54 = 0;
  int32_t f55 = 0;
  int32_t f56 = 0;
  int32_t f57 = 0;
  int32_t f58 = 0;
  int32_t f59 = 0;
  int32_t f60 = 0;
  int32_t f61 = 0;
  int32_t f62 = 0;
  int32_t f63 = 0;
  int32_t f64 = 0;
  int32_t f65 = 0;
  int32_t f66 = 0;
  int32_t f67 = 0;
  int32_t f68 = 0;
  int32_t f69 = 0;
  int32_t f70 = 0;
  int32_t f71 = 0;
  int32_t f72 = 0;
  int32_t f73 = 0;
  int32_t f74 = 0;
  int32_t f75 = 0;
  int32_t f76 = 0;
  int32_t f77 = 0;
  int32_t f78 = 0;
  int32_t f79 = 0;
  int32_t f80 = 0;
  int32_t f81 = 0;
  int32_t f82 = 0;
  int32_t f83 = 0;
  int32_t f84 = 0;
  int32_t f85 = 0;
  int32_t f86 = 0;
  int32_t f87 = 0;
  int32_t f88 = 0;
  int32_t f89 = 0;
  int32_t f90 = 0;
  int32_t f91 = 0;
  int32_t f92 = 0;
  int32_t f93 = 0;
  int32_t f94 = 0;
  int32_t f95 = 0;
  int32_t f96 = 0;
  int32_t f97 = 0;
  int32_t f98 = 0;
  int32_t f99 = 0;
  int32_t f100 = 0;
  int32_t f101 = 0;
  int32_t f102 = 0;
  int32_t f103 = 0;
  int32_t f104 = 0;
  int32_t f105 = 0;
  int32_t f106 = 0;
  int32_t f107 = 0;
  int32_t f108 = 0;
  int32_t f109 = 0;
  int32_t f110 = 0;
  int32_t f111 = 0;
  int32_t f112 = 0;
  int32_t f113 = 0;
  int32_t f114 = 0;
  int32_t f115 = 0;
  int32_t f116 = 0;
  int32_t f117 = 0;
  int32_t f118 = 0;
  int32_t f119 = 0;
  int32_t f120 = 0;
  int32_t f121 = 0;
  int32_t f122 = 0;
  int32_t f123 = 0;
  int32_t f124 = 0;
  int32_t f125 = 0;
  int32_t f126 = 0;
  int32_t f127 = 0;
  int32_t f128 = 0;
  int32_t f129 = 0;
  int32_t f130 = 0;
  int32_t f131 = 0;
  int32_t f132 = 0;
  int32_t f133 = 0;
  int32_t f134 = 0;
  int32_t f135 = 0;
  int32_t f136 = 0;
  int32_t f137 = 0;
  int32_t f138 = 0;
  int32_t f139 = 0;
  int32_t f140 = 0;
  int32_t f141 = 0;
  int32_t f142 = 0;
  int32_t f143 = 0;
  int32_t f144 = 0;
  int32_t f145 = 0;
  int32_t f146 = 0;
  int32_t f147 = 0;
  int32_t f148 = 0;
  int32_t f149 = 0;
  int32_t f150 = 0;
  int32_t f151 = 0;
  int32_t f152 = 0;
  int32_t f153 = 0;
  int32_t f154 = 0;
  int32_t f155 = 0;
  int32_t f156 = 0;
  int32_t f157 = 0;
  int32_t f158 = 0;
  int32_t f159 = 0;
  int32_t f160 = 0;
  int32_t f161 = 0;
  int32_t f162 = 0;
  int32_t f163 = 0;
  int32_t f164 = 0;
  int32_t f165 = 0;
  int32_t f166 = 0;
  int32_t f167 = 0;
  int32_t f168 = 0;
  int32_t f169 = 0;
  int32_t f170 = 0;
  int32_t f171 = 0;
  int32_t f172 = 0;
  int32_t f173 = 0;
  int32_t f174 = 0;
  int32_t f175 = 0;
  int32_t f176 = 0;
  int32_t f177 = 0;
  int32_t f178 = 0;
  int32_t f179 = 0;
  int32_t f180 = 0;
  int32_t f181 = 0;
  int32_t f182 = 0;
  int32_t f183 = 0;
  int32_t f184 = 0;
  int32_t f185 = 0;
  int32_t f186 = 0;
  int32_t f187 = 0;
  int32_t f188 = 0;
  int32_t f189 = 0;
  int32_t f190 = 0;
  int32_t f191 = 0;
  int32_t f192 = 0;
  int32_t f193 = 0;
  int32_t f194 = 0;
  int32_t f195 = 0;
  int32_t f196 = 0;
  int32_t f197 = 0;
  int32_t f198 = 0;
  int32_t f199 = 0;
  int32_t f200 = 0;
  int32_t f201 = 0;
  int32_t f202 = 0;
  int32_t f203 = 0;
  int32_t f204 = 0;
  int32_t f205 = 0;
  int32_t f206 = 0;
  int32_t f207 = 0;
  int32_t f208 = 0;
  int32_t f209 = 0;
  int32_t f210 = 0;
  int32_t f211 = 0;
  int32_t f212 = 0;
  int32_t f213 = 0;
  int32_t f214 = 0;
  int32_t f215 = 0;
  int32_t f216 = 0;
  int32_t f217 = 0;
  int32_t f218 = 0;
  int32_t f219 = 0;
  int32_t f220 = 0;
  int32_t f221 = 0;
  int32_t f222 = 0;
  int32_t f223 = 0;
  int32_t f224 = 0;
  int32_t f225 = 0;
  int32_t f226 = 0;
  int32_t f227 = 0;
  int32_t f228 = 0;
  int32_t f229 = 0;
  int32_t f230 = 0;
  int32_t f231 = 0;
  int32_t f232 = 0;
  int32_t f233 = 0;
  int32_t f234 = 0;
  int32_t f235 = 0;
  int32_t f236 = 0;
  int32_t f237 = 0;
  int32_t f238 = 0;
  int32_t f239 = 0;
  int32_t f240 = 0;
  int32_t f241 = 0;
  int32_t f242 = 0;
  int32_t f243 = 0;
  int32_t f244 = 0;
  int32_t f245 = 0;
  int32_t f246 = 0;
  int32_t f247 = 0;
  int32_t f248 = 0;
  int32_t f249 = 0;
  int32_t f250 = 0;
  int32_t f251 = 0;
  int32_t f252 = 0;
  int32_t f253 = 0;
  int32_t f254 = 0;
  int32_t f255 = 0;
  int32_t f256 = 0;
  int32_t f257 = 0;
  int32_t f258 = 0;
  int32_t f259 = 0;
  int32_t f260 = 0;
  int32_t f261 = 0;
  int32_t f262 = 0;
  int32_t f263 = 0;
  int32_t f264 = 0;
  int32_t f265 = 0;
  int32_t f266 = 0;
  int32_t f267 = 0;
  int32_t f268 = 0;
  int32_t f269 = 0;
  int32_t f270 = 0;
  int32_t f271 = 0;
  int32_t f272 = 0;
  int32_t f273 = 0;
  int32_t f274 = 0;
  int32_t f275 = 0;
  int32_t f276 = 0;
  int32_t f277 = 0;
  int32_t f278 = 0;
  int32_t f279 = 0;
  int32_t f280 = 0;
  int32_t f281 = 0;
  int32_t f282 = 0;
  int32_t f283 = 0;
  int32_t f284 = 0;
  int32_t f285 = 0;
  int32_t f286 = 0;
  int32_t f287 = 0;
  int32_t f288 = 0;
  int32_t f289 = 0;
  int32_t f290 = 0;
  int32_t f291 = 0;
  int32_t f292 = 0;
  int32_t f293 = 0;
  int32_t f294 = 0;
  int32_t f295 = 0;
  int32_t f296 = 0;
  int32_t f297 = 0;
  int32_t f298 = 0;
  int32_t f299 = 0;
};

const Net::Module& SerializeTestTypesModule();
// The module, then NetConvertBinary::Init() and the sample types in the
// serializer's table, in this order: Inner (79), Point, Animal, Dog,
// AllKinds, Node (84), Holder, BadKey. Loose stays out.
void RegisterSampleTypes();

}  // namespace Net::Serialize::Testing
