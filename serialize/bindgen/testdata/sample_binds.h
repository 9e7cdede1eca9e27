#pragma once
// The sample module with its generated binds: the types of
// RegisterSampleTypes, then the binds and the table that bindgen wrote
// (Binding::Sample::RegisterBinds), as the module "BindgenSample". A process
// loads either this or SampleTypesModule(), never both.

namespace Net {
class Module;
}

namespace Sample {

const Net::Module& SampleModuleWithBinds();

}  // namespace Sample
