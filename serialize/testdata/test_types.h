#pragma once
// Test types of the serializers: the module "Brennick.SerializeTest",
// registered after the serialize module by SerializeTestTypesModule().

namespace Net {
class Module;
}  // namespace Net

namespace Net::Serialize::Testing {

const Net::Module& SerializeTestTypesModule();

}  // namespace Net::Serialize::Testing
