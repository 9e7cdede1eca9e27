// bindgen: writes the C++ binds of a game module's registered types.
//
//   bindgen --out DIR --namespace NS [--include HEADER]...
//           [--type FULL.NAME]... [--module NAME]...
//
// Built once per game module by brennick_bindgen() (cmake/Bindgen.cmake),
// linked with the module's description library; BRENNICK_BINDGEN_ENTRY names
// the function that registers the module (after the serialize module) and
// BRENNICK_BINDGEN_HEADER the header that declares it. For each type it
// writes the type's bind with its array and list binds (and the side files
// of collection and map members), then the bind table "BindingType.h".
// Exits 1 with a message for an unknown type or module, a type that cannot
// be named in C++, or a folder it cannot write; 2 for bad arguments.

#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/reflection/registry.h"
#include "serialize/bindgen/bind_naming.h"
#include "serialize/bindgen/fast2_build_method.h"
#include "serialize/serialize_types.h"
#include BRENNICK_BINDGEN_HEADER

namespace {

using Net::Serialize::Fast2BuildMethod;

int Usage() {
  std::cerr << "usage: bindgen --out DIR --namespace NS [--include HEADER]... [--type FULL.NAME]... "
               "[--module NAME]...\n";
  return 2;
}

// The bindable types of a module: classes and structures, no enumerations,
// interfaces, abstract or generic types.
std::vector<const Net::Type*> ModuleTypes(const Net::Module& m) {
  std::vector<const Net::Type*> out;
  for (const Net::Type* t : m.Types()) {
    const bool kind = t->Kind() == Net::TypeKind::Class || t->Kind() == Net::TypeKind::Struct;
    if (kind && !t->IsAbstract() && !t->IsGenericType()) out.push_back(t);
  }
  return out;
}

int Run(int argc, char** argv) {
  std::string out, ns;
  std::vector<std::string> includes, typeNames, moduleNames;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (i + 1 >= argc) return Usage();
    const std::string v = argv[++i];
    if (a == "--out")
      out = v;
    else if (a == "--namespace")
      ns = v;
    else if (a == "--include")
      includes.push_back(v);
    else if (a == "--type")
      typeNames.push_back(v);
    else if (a == "--module")
      moduleNames.push_back(v);
    else
      return Usage();
  }
  if (out.empty() || ns.empty() || (typeNames.empty() && moduleNames.empty())) return Usage();

  Net::Serialize::SerializeTypesModule();
  BRENNICK_BINDGEN_ENTRY();

  std::vector<const Net::Type*> types;
  for (const std::string& name : typeNames) {
    const Net::Type* t = Net::Registry::FindType(name);
    if (t == nullptr) {
      std::cerr << "bindgen: unknown type " << name << "\n";
      return 1;
    }
    types.push_back(t);
  }
  for (const std::string& name : moduleNames) {
    const Net::Module* m = Net::Registry::FindModule(name);
    if (m == nullptr) {
      std::cerr << "bindgen: unknown module " << name << "\n";
      return 1;
    }
    for (const Net::Type* t : ModuleTypes(*m)) types.push_back(t);
  }
  // Every type must have a C++ name before anything is written.
  for (const Net::Type* t : types) Net::Serialize::BindNaming::CppValue(t);

  std::error_code ec;
  std::filesystem::create_directories(out, ec);
  if (ec) {
    std::cerr << "bindgen: cannot create " << out << ": " << ec.message() << "\n";
    return 1;
  }
  Fast2BuildMethod::Options().cppNamespace = ns;
  Fast2BuildMethod::Options().includes = includes;
  Net::Serialize::TypeSet set;
  for (const Net::Type* t : types) {
    if (!set.Add(t)) continue;
    Fast2BuildMethod::Build(t, out, true, true, {}, &set);
    Fast2BuildMethod::BuildArray(t, out);
    Fast2BuildMethod::BuildGeneric(t, out);
  }
  Fast2BuildMethod::BuildBindingType(set, out);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "bindgen: " << e.what() << "\n";
    return 1;
  }
}
