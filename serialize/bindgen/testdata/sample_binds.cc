#include "serialize/bindgen/testdata/sample_binds.h"

#include "BindingType.h"
#include "serialize/bindgen/testdata/sample_types.h"
#include "serialize/serialize_types.h"

namespace Sample {

const Net::Module& SampleModuleWithBinds() {
  Net::Serialize::SerializeTypesModule();
  static const Net::Module& m = Net::Registry::LoadModule("BindgenSample", [](Net::ModuleBuilder& b) {
    RegisterSampleTypes(b);
    Binding::Sample::RegisterBinds(b);
  });
  return m;
}

}  // namespace Sample
