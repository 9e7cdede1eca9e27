#include "serialize/net_convert_binary.h"

#include "platform/core/errors.h"
#include "platform/text/format.h"

namespace Net::Serialize {

namespace {
[[noreturn]] void Pending() { throw NotSupportedError("NetConvertBinary: not built yet"); }
}  // namespace

Net::Object Member::GetValue(const Net::Object& obj) const { return obj; }
void Member::SetValue(Net::Object& obj, const Net::Object& v) const { obj = v; }
void Member::GetValueCall(const Net::Object&) {}
void Member::SetValueCall(const Net::Object&) {}
std::string Member::ToString() const { return Net::Format("{0} {1}", name, Type != nullptr ? Type->FullName() : ""); }

Net::Object FPMember::GetValue(const Net::Object& obj) const { return getValue(obj); }
void FPMember::SetValue(Net::Object& obj, const Net::Object& v) const { setValue(obj, v); }

const NetConvertBinary::Tables& NetConvertBinary::Current() { Pending(); }
bool NetConvertBinary::Init() { Pending(); }
void NetConvertBinary::AddSerializeBaseType() { Pending(); }
void NetConvertBinary::AddBaseType(const Net::Type*) { Pending(); }
void NetConvertBinary::AddSerializeType(const Net::Type*, std::optional<std::vector<std::string>>,
                                        std::vector<std::string>) {
  Pending();
}
void NetConvertBinary::AddNetworkType(std::span<const Net::Type* const>) { Pending(); }
void NetConvertBinary::AddNetworkTypeAssembly(const Net::Type*) { Pending(); }
void NetConvertBinary::AddNetworkAssembly(std::span<const Net::Module* const>) { Pending(); }
void NetConvertBinary::MakeNonSerializedAttribute(std::type_index) { Pending(); }
uint16_t NetConvertBinary::TypeToIndex(const Net::Type*) { Pending(); }
const Net::Type* NetConvertBinary::IndexToType(uint16_t) { Pending(); }
std::shared_ptr<const MemberList> NetConvertBinary::GetMembers(const Net::Type*) { Pending(); }
Net::Array<uint8_t> NetConvertBinary::SerializeModel(const Share::RPCModel&, bool) { Pending(); }
Share::FuncData NetConvertBinary::DeserializeModel(const Net::Array<uint8_t>&, int32_t, int32_t, bool, bool) {
  Pending();
}
Net::Array<uint8_t> NetConvertBinary::Serialize(const std::optional<std::string>&, const Net::Array<Net::Object>&) {
  Pending();
}
Share::FuncData NetConvertBinary::Deserialize(const Net::Array<uint8_t>&, int32_t, int32_t, bool, bool) { Pending(); }
bool NetConvertBinary::SerializeObject(System::Segment&, const Net::Object&, bool, bool) { Pending(); }
std::shared_ptr<System::Segment> NetConvertBinary::SerializeObject(const Net::Object&, bool, bool) { Pending(); }
std::shared_ptr<System::Segment> NetConvertBinary::Serialize(const Net::Object&, bool, bool) { Pending(); }
Net::Object NetConvertBinary::DeserializeObject(const std::shared_ptr<System::Segment>&, const Net::Type*, bool, bool,
                                                bool) {
  Pending();
}
Net::Object NetConvertBinary::Deserialize(const std::shared_ptr<System::Segment>&, bool, bool, bool) { Pending(); }
void NetConvertBinary::WriteObject(System::Segment&, const Net::Type*, const Net::Object&, bool, bool) { Pending(); }
Net::Object NetConvertBinary::ReadObject(System::Segment&, const Net::Type*, bool, bool) { Pending(); }
void NetConvertBinary::ThrowUnregistered(const char* cppName) {
  throw InvalidOperationError(std::string("Type not registered: ") + cppName);
}
Net::Object NetConvertBinary::DeserializeWindow(const Net::Array<uint8_t>&, int32_t, int32_t, const Net::Type*, bool,
                                                bool) {
  Pending();
}

}  // namespace Net::Serialize
