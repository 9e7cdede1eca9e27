#include "serialize/testdata/test_types.h"

#include "platform/reflection/registry.h"
#include "serialize/serialize_types.h"

namespace Net::Serialize::Testing {

namespace {
void Build(Net::ModuleBuilder&) {}
}  // namespace

const Net::Module& SerializeTestTypesModule() {
  SerializeTypesModule();
  static const Net::Module& module = Net::Registry::LoadModule("Brennick.SerializeTest", &Build);
  return module;
}

}  // namespace Net::Serialize::Testing
