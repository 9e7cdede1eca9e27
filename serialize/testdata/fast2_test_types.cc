/*
 * Encodes Sample as a two-byte presence bitmap followed by only the members that are set, and
 * describes the test types to the reflection registry. Write and Read must agree on bit numbers
 * and member order, because nothing in the body names a member. BindingType's table pairs value
 * types with binds, while Build registers those binds by name, so a new type needs an entry in
 * both. Fast2TestTypesModule loads the serialize module first, then this one.
 */
#include "serialize/testdata/fast2_test_types.h"

#include "platform/reflection/registry.h"
#include "serialize/serialize_types.h"

namespace Binding::Fast2Test {

using ::Fast2Test::Sample;

void Fast2TestSampleBind::Write(const std::shared_ptr<Sample>& value, Net::System::Segment& stream) const {
  if (value == nullptr) Net::Serialize::detail::ThrowNullInstance();
  // The bits are known only once the members have been tested, so two bytes are held here and
  // filled in at the end. Eleven members need eleven bits: eight in b0, three in b1. With only
  // count = 5 and flag = true, b0 is 0x01 | 0x04 = 0x05, b1 is 0, and the body holds count, then
  // flag.
  const int32_t at = Net::Serialize::ReserveBitmap(stream, 2);
  uint8_t b0 = 0;
  uint8_t b1 = 0;
  if (value->count != 0) {
    b0 |= 0x01;
    stream.Write(value->count);
  }
  if (Net::Serialize::HasText(value->title)) {
    b0 |= 0x02;
    stream.Write(std::string_view(*value->title));
  }
  if (value->flag) {
    b0 |= 0x04;
    stream.Write(value->flag);
  }
  if (value->kind != ::Fast2Test::Kind::None) {
    b0 |= 0x08;
    stream.Write(value->kind);
  }
  if (value->where.x != 0 || value->where.y != 0 || value->where.z != 0) {
    b0 |= 0x10;
    NetVector3Bind().Write(value->where, stream);
  }
  // The test is for null, not for length: an empty array still sets its bit and is written, so
  // Read can tell it from null. The other collections below follow the same rule.
  if (!value->numbers.IsNull()) {
    b0 |= 0x20;
    BaseArrayBind<int32_t>().Write(value->numbers, stream);
  }
  if (!value->tags.IsNull()) {
    b0 |= 0x40;
    BaseListBind<std::string>().Write(value->tags, stream);
  }
  if (value->item != nullptr) {
    b0 |= 0x80;
    Fast2TestItemBind().Write(value->item, stream);
  }
  if (!value->items.IsNull()) {
    b1 |= 0x01;
    Fast2TestItemArrayBind().Write(value->items, stream);
  }
  if (!value->names.IsNull()) {
    b1 |= 0x02;
    DictionaryBind<int32_t, std::string>().Write(value->names, stream, SystemStringBind());
  }
  if (value->spots != nullptr) {
    b1 |= 0x04;
    MyDictionaryBind<int32_t, Net::Vector3>().Write(value->spots, stream, NetVector3Bind());
  }
  Net::Serialize::StoreBitmap(stream, at, b0);
  Net::Serialize::StoreBitmap(stream, at + 1, b1);
}

// Members whose bit is clear keep the defaults of a new Sample, which are the values Write leaves
// out. The reads must stay in Write's order, as each one starts where the last ended. Bits 0x08 to
// 0x80 of b1 are ignored.
std::shared_ptr<Sample> Fast2TestSampleBind::Read(Net::System::Segment& stream) const {
  const uint8_t b0 = stream.ReadByte();
  const uint8_t b1 = stream.ReadByte();
  auto value = std::make_shared<Sample>();
  if (b0 & 0x01) value->count = stream.ReadInt32();
  if (b0 & 0x02) value->title = stream.ReadString();
  if (b0 & 0x04) value->flag = stream.ReadBoolean();
  if (b0 & 0x08) value->kind = stream.ReadEnum<::Fast2Test::Kind>();
  if (b0 & 0x10) value->where = NetVector3Bind().Read(stream);
  if (b0 & 0x20) value->numbers = BaseArrayBind<int32_t>().Read(stream);
  if (b0 & 0x40) value->tags = BaseListBind<std::string>().Read(stream);
  if (b0 & 0x80) value->item = Fast2TestItemBind().Read(stream);
  if (b1 & 0x01) value->items = Fast2TestItemArrayBind().Read(stream);
  if (b1 & 0x02) value->names = DictionaryBind<int32_t, std::string>().Read(stream, SystemStringBind());
  if (b1 & 0x04) value->spots = MyDictionaryBind<int32_t, Net::Vector3>().Read(stream, NetVector3Bind());
  return value;
}

BindingType::BindingType() {
  using Net::Serialize::AddTablePairs;
  AddTablePairs<std::shared_ptr<::Fast2Test::Item>, Fast2TestItemBind, Fast2TestItemArrayBind,
                Fast2TestItemGenericBind>(bindTypes_);
  AddTablePairs<std::shared_ptr<Sample>, Fast2TestSampleBind, Fast2TestSampleArrayBind, Fast2TestSampleGenericBind>(
      bindTypes_);
}

}  // namespace Binding::Fast2Test

namespace Fast2Test {

namespace {

using Net::Serialize::RegisterBind;

void Build(Net::ModuleBuilder& m) {
  namespace B = Binding::Fast2Test;
  m.Enum<Kind>("Fast2Test.Kind")
      .Value("None", Kind::None)
      .Value("Small", Kind::Small)
      .Value("Negative", Kind::Negative);
  // The `2 is the number of type parameters; Args supplies the two types for this instance, the
  // one Sample::spots uses.
  m.Type<Net::System::MyDictionary<int32_t, Net::Vector3>>("Net.System.MyDictionary`2").Args<int32_t, Net::Vector3>();
  m.Type<Item>("Fast2Test.Item").DefaultCtor().Field("id", &Item::id).Field("name", &Item::name);
  m.Type<Sample>("Fast2Test.Sample")
      .DefaultCtor()
      .Field("count", &Sample::count)
      .Field("title", &Sample::title)
      .Field("flag", &Sample::flag)
      .Field("kind", &Sample::kind)
      .Field("where", &Sample::where)
      .Field("numbers", &Sample::numbers)
      .Field("tags", &Sample::tags)
      .Field("item", &Sample::item)
      .Field("items", &Sample::items)
      .Field("names", &Sample::names)
      .Field("spots", &Sample::spots);
  RegisterBind<B::Fast2TestItemBind>(m, "Binding.Fast2TestItemBind");
  RegisterBind<B::Fast2TestItemArrayBind>(m, "Binding.Fast2TestItemArrayBind");
  RegisterBind<B::Fast2TestItemGenericBind>(m, "Binding.Fast2TestItemGenericBind");
  RegisterBind<B::Fast2TestSampleBind>(m, "Binding.Fast2TestSampleBind");
  RegisterBind<B::Fast2TestSampleArrayBind>(m, "Binding.Fast2TestSampleArrayBind");
  RegisterBind<B::Fast2TestSampleGenericBind>(m, "Binding.Fast2TestSampleGenericBind");
  m.Type<B::BindingType>("Binding.BindingType").Interface<Net::Serialize::IBindingType>().DefaultCtor();
}

}  // namespace

const Net::Module& Fast2TestTypesModule() {
  (void)Net::Serialize::SerializeTypesModule();
  // The static runs LoadModule once, even when several threads make the first call together.
  static const Net::Module& m = Net::Registry::LoadModule("Brennick.Serialize.Fast2Test", &Build);
  return m;
}

}  // namespace Fast2Test
