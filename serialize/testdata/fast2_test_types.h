#pragma once
// A game-like module for the bind-table serializer's tests, fuzz targets and
// benchmark: module "Brennick.Serialize.Fast2Test", loaded after the
// serialize module, with its own "Binding.BindingType" (SortingOrder 1) and
// hand-written binds in the generator's shape, in Binding::Fast2Test.
//
//   Fast2Test.Kind    an enumeration over int (needs no bind)
//   Fast2Test.Item    a class: id (int), name (string)
//   Fast2Test.Sample  a class with a member of every bind family: count,
//                     title, flag, kind, where (Net.Vector3), numbers (int[]),
//                     tags (List<string>), item (Item), items (Item[]),
//                     names (Dictionary<int,string>), spots
//                     (MyDictionary<int,Net.Vector3>)
// The table lists (Item, Item[], List<Item>, Sample, Sample[], List<Sample>).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "collections/my_dictionary.h"
#include "platform/core/array.h"
#include "platform/core/dictionary.h"
#include "platform/core/list.h"
#include "runtime/math/vector3.h"
#include "serialize/binds/base_binds.h"
#include "serialize/binds/dictionary_binds.h"
#include "serialize/binds/iserialize.h"
#include "serialize/binds/math_binds.h"
#include "serialize/binds/struct_binds.h"

namespace Net {
class Module;
}

namespace Fast2Test {

enum class Kind : int32_t { None = 0, Small = 1, Negative = -2 };

class Item {
 public:
  int32_t id = 0;
  std::optional<std::string> name;
};

class Sample {
 public:
  int32_t count = 0;
  std::optional<std::string> title;
  bool flag = false;
  Kind kind = Kind::None;
  Net::Vector3 where;
  Net::Array<int32_t> numbers;
  Net::List<std::string> tags;
  std::shared_ptr<Item> item;
  Net::Array<std::shared_ptr<Item>> items;
  Net::Dictionary<int32_t, std::string> names;
  std::shared_ptr<Net::System::MyDictionary<int32_t, Net::Vector3>> spots;
};

// Registers the module on its first call (after the serialize module).
const Net::Module& Fast2TestTypesModule();

}  // namespace Fast2Test

namespace Binding::Fast2Test {

class Fast2TestItemBind final : public Net::Serialize::Bind<Fast2TestItemBind, std::shared_ptr<::Fast2Test::Item>> {
 public:
  void Write(const std::shared_ptr<::Fast2Test::Item>& value, Net::System::Segment& stream) const override {
    if (value == nullptr) Net::Serialize::detail::ThrowNullInstance();
    const int32_t at = Net::Serialize::ReserveBitmap(stream, 1);
    uint8_t bits = 0;
    if (value->id != 0) {
      bits |= 0x01;
      stream.Write(value->id);
    }
    if (Net::Serialize::HasText(value->name)) {
      bits |= 0x02;
      stream.Write(std::string_view(*value->name));
    }
    Net::Serialize::StoreBitmap(stream, at, bits);
  }
  std::shared_ptr<::Fast2Test::Item> Read(Net::System::Segment& stream) const override {
    const uint8_t bits = stream.ReadByte();
    auto value = std::make_shared<::Fast2Test::Item>();
    if (bits & 0x01) value->id = stream.ReadInt32();
    if (bits & 0x02) value->name = stream.ReadString();
    return value;
  }
};
using Fast2TestItemArrayBind = StructArrayBind<Fast2TestItemBind>;
using Fast2TestItemGenericBind = StructListBind<Fast2TestItemBind>;

class Fast2TestSampleBind final
    : public Net::Serialize::Bind<Fast2TestSampleBind, std::shared_ptr<::Fast2Test::Sample>> {
 public:
  void Write(const std::shared_ptr<::Fast2Test::Sample>& value, Net::System::Segment& stream) const override;
  std::shared_ptr<::Fast2Test::Sample> Read(Net::System::Segment& stream) const override;
};
using Fast2TestSampleArrayBind = StructArrayBind<Fast2TestSampleBind>;
using Fast2TestSampleGenericBind = StructListBind<Fast2TestSampleBind>;

class BindingType : public Net::Serialize::IBindingType {
 public:
  BindingType();
  int32_t SortingOrder() const override { return 1; }
  const Net::Serialize::BindTypeMap& BindTypes() const override { return bindTypes_; }

 private:
  Net::Serialize::BindTypeMap bindTypes_;
};

}  // namespace Binding::Fast2Test
