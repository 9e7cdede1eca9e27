#include "serialize/bindgen/bind_templates.h"

namespace Net::Serialize::BindTemplates {

const std::string_view kTypeBind = R"(namespace Binding::{NAMESPACE} {

using Net::Serialize::NetConvertBase;
using Net::System::Segment;

class {TYPENAME}Bind final : public Net::Serialize::Bind<{TYPENAME}Bind, {TYPE}> {
 public:
  void Write(const {TYPE}& value, Segment& stream) const override;
  {TYPE} Read(Segment& stream) const override;
};

class {TYPENAME}ArrayBind final : public Net::Serialize::Bind<{TYPENAME}ArrayBind, Net::Array<{TYPE}>> {
 public:
  void Write(const Net::Array<{TYPE}>& value, Segment& stream) const override;
  Net::Array<{TYPE}> Read(Segment& stream) const override;
};

class {TYPENAME}GenericBind final : public Net::Serialize::Bind<{TYPENAME}GenericBind, Net::List<{TYPE}>> {
 public:
  void Write(const Net::List<{TYPE}>& value, Segment& stream) const override;
  Net::List<{TYPE}> Read(Segment& stream) const override;
};

}  // namespace Binding::{NAMESPACE}
{BINDINCLUDES}
namespace Binding::{NAMESPACE} {

inline void {TYPENAME}Bind::Write(const {TYPE}& value_, Segment& stream) const {{DEPTHGUARD}
  const auto& value = Net::Serialize::BindGen::Deref(value_);
  const int32_t bitPos = Net::Serialize::ReserveBitmap(stream, {SIZE});
  uint8_t bits[{SIZE}] = {};
{Split}  if ({Condition}) {
    NetConvertBase::SetBit(bits[{BITPOS}], {FIELDINDEX}, true);
    stream.Write(value.{FIELDNAME});
  }
{Split}  if ({Condition}) {
    NetConvertBase::SetBit(bits[{BITPOS}], {FIELDINDEX}, true);
    {BINDTYPE}().Write(value.{FIELDNAME}, stream);
  }
{Split}  if ({Condition}) {
    NetConvertBase::SetBit(bits[{BITPOS}], {FIELDINDEX}, true);
    {DICTIONARY}<{KEYTYPE}, {VALUETYPE}>().Write(value.{FIELDNAME}, stream, {BINDTYPE}());
  }
{Split}  (void)value;
  for (int32_t i = 0; i < {SIZE}; ++i) Net::Serialize::StoreBitmap(stream, bitPos + i, bits[i]);
}

inline {TYPE} {TYPENAME}Bind::Read(Segment& stream) const {{DEPTHGUARD}
  uint8_t bits[{SIZE}];
  for (int32_t i = 0; i < {SIZE}; ++i) bits[i] = stream.ReadByte();
  {TYPE} result = Net::Serialize::BindGen::New<{TYPE}>();
  auto& value = Net::Serialize::BindGen::Deref(result);
{Split}  if (NetConvertBase::GetBit(bits[{BITPOS}], {FIELDINDEX})) {READCHECK}{SETTER}(stream.{READTYPE}());
{Split}  if (NetConvertBase::GetBit(bits[{BITPOS}], {FIELDINDEX})) {SETTER}({BINDTYPE}().Read(stream));
{Split}  if (NetConvertBase::GetBit(bits[{BITPOS}], {FIELDINDEX}))
    {SETTER}({DICTIONARY}<{KEYTYPE}, {VALUETYPE}>().Read(stream, {BINDTYPE}()));
{Split}  (void)value;
  return result;
}

}  // namespace Binding::{NAMESPACE}
)";

const std::string_view kArrayBind = R"(
namespace Binding::{NAMESPACE} {

inline void {TYPENAME}ArrayBind::Write(const Net::Array<{TYPE}>& value, Segment& stream) const {
  if (value.IsNull()) Net::Serialize::detail::ThrowNullInstance();
  const int32_t count = value.Length();
  stream.Write(count);
  if (count == 0) return;
  const {TYPENAME}Bind bind;
  for (const auto& item : value) bind.Write(item, stream);
}

inline Net::Array<{TYPE}> {TYPENAME}ArrayBind::Read(Segment& stream) const {
  const int32_t count = Net::Serialize::ReadCount(stream);
  Net::Array<{TYPE}> value(count);
  if (count == 0) return value;
  const {TYPENAME}Bind bind;
  for (int32_t i = 0; i < count; ++i) value[i] = bind.Read(stream);
  return value;
}

}  // namespace Binding::{NAMESPACE}
)";

const std::string_view kGenericBind = R"(
namespace Binding::{NAMESPACE} {

inline void {TYPENAME}GenericBind::Write(const Net::List<{TYPE}>& value, Segment& stream) const {
  if (value.IsNull()) Net::Serialize::detail::ThrowNullInstance();
  const int32_t count = value.Count();
  stream.Write(count);
  if (count == 0) return;
  const {TYPENAME}Bind bind;
  for (const auto& item : value) bind.Write(item, stream);
}

inline Net::List<{TYPE}> {TYPENAME}GenericBind::Read(Segment& stream) const {
  const int32_t count = Net::Serialize::ReadCount(stream);
  auto value = Net::List<{TYPE}>::New(count);
  if (count == 0) return value;
  const {TYPENAME}Bind bind;
  for (int32_t i = 0; i < count; ++i) value.Add(bind.Read(stream));
  return value;
}

}  // namespace Binding::{NAMESPACE}
)";

const std::string_view kCollectionBind = R"(namespace Binding::{NAMESPACE} {

using Net::System::Segment;

class {TYPENAME}Bind final : public Net::Serialize::Bind<{TYPENAME}Bind, {TYPE}> {
 public:
  void Write(const {TYPE}& value, Segment& stream) const override;
  {TYPE} Read(Segment& stream) const override;
};

}  // namespace Binding::{NAMESPACE}
{BINDINCLUDES}
namespace Binding::{NAMESPACE} {

inline void {TYPENAME}Bind::Write(const {TYPE}& value_, Segment& stream) const {
  const auto& value = Net::Serialize::BindGen::Deref(value_);
  const int32_t count = Net::Serialize::BindGen::Count(value);
  stream.Write(count);
  if (count == 0) return;
  const {BINDTYPE} bind;
  for (const auto& item : value) bind.Write(item, stream);
}

inline {TYPE} {TYPENAME}Bind::Read(Segment& stream) const {
  const int32_t count = Net::Serialize::ReadCount(stream);
  {TYPE} result = Net::Serialize::BindGen::New<{TYPE}>({NEWARGS});
  if (count == 0) return result;
  auto& value = Net::Serialize::BindGen::Deref(result);
  const {BINDTYPE} bind;
  for (int32_t i = 0; i < count; ++i) Net::Serialize::BindGen::Add(value, bind.Read(stream));
  return result;
}

}  // namespace Binding::{NAMESPACE}
)";

const std::string_view kDictionaryBind = R"(namespace Binding::{NAMESPACE} {

using Net::System::Segment;

class Dictionary_{TKeyName}_{TValueName}_Bind final
    : public Net::Serialize::Bind<Dictionary_{TKeyName}_{TValueName}_Bind, {MAPTYPE}> {
 public:
  void Write(const {MAPTYPE}& value, Segment& stream) const override;
  {MAPTYPE} Read(Segment& stream) const override;
};

}  // namespace Binding::{NAMESPACE}
{BINDINCLUDES}
namespace Binding::{NAMESPACE} {

inline void Dictionary_{TKeyName}_{TValueName}_Bind::Write(const {MAPTYPE}& value_, Segment& stream) const {
  const auto& value = Net::Serialize::BindGen::Deref(value_);
  const int32_t count = value.Count();
  stream.Write(count);
  if (count == 0) return;
  const {BindTypeName} bind;
  Net::Serialize::BindGen::EachPair(value, [&](const {TKey}& key, const {TValue}& item) {
    stream.Write(key);
    bind.Write(item, stream);
  });
}

inline {MAPTYPE} Dictionary_{TKeyName}_{TValueName}_Bind::Read(Segment& stream) const {
  const int32_t count = Net::Serialize::ReadCount(stream);
  {MAPTYPE} result = Net::Serialize::BindGen::New<{MAPTYPE}>();
  auto& value = Net::Serialize::BindGen::Deref(result);
  const {BindTypeName} bind;
  for (int32_t i = 0; i < count; ++i) {
    auto key = static_cast<{TKey}>(stream.Read{READ}());
    value.Add(key, bind.Read(stream));
  }
  return result;
}

}  // namespace Binding::{NAMESPACE}
)";

}  // namespace Net::Serialize::BindTemplates
