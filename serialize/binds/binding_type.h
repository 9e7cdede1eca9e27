#pragma once
// The framework's bind table, "Binding.BindingType" in the serialize module:
// SortingOrder 0 and 48 pairs, for each of Net.Vector2, Net.Vector3,
// Net.Vector4, Net.Quaternion, Net.Rect, Net.Color, Net.Color32,
// Engine.Vector2, Engine.Vector3, Engine.Vector4, Engine.Quaternion,
// Engine.Rect, Engine.Color, Engine.Color32, Net.Share.Operation and
// Net.Share.OperationList in this order: the type to <Name>Bind, its array
// to <Name>ArrayBind, its list to <Name>GenericBind. With the base
// registration this gives the wire indices 48 to 95.
//
// Binds and tables of other modules live in a namespace of their own inside
// Binding and register under the same names ("Binding.<Name>",
// "Binding.BindingType") in their own module: the registry keys C++ types
// by type, so two classes of one qualified name would interpose.

#include <cstdint>

#include "serialize/binds/iserialize.h"

namespace Net {
class ModuleBuilder;
}

namespace Binding {

class BindingType : public Net::Serialize::IBindingType {
 public:
  BindingType();
  int32_t SortingOrder() const override { return 0; }
  const Net::Serialize::BindTypeMap& BindTypes() const override { return bindTypes_; }

 private:
  Net::Serialize::BindTypeMap bindTypes_;
};

}  // namespace Binding

namespace Net::Serialize {

// Registers, into the serialize module's build: ISerialize and IBindingType
// as interfaces, every framework bind as "Binding.<Name>" (ISerialize, a
// default constructor, never wire-constructible), then the table.
void RegisterFrameworkBinds(Net::ModuleBuilder& m);

}  // namespace Net::Serialize
