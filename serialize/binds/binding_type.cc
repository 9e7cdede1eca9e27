#include "serialize/binds/binding_type.h"

#include <string_view>

#include "platform/reflection/registry.h"
#include "serialize/binds/base_binds.h"
#include "serialize/binds/math_binds.h"
#include "serialize/binds/operation_binds.h"

namespace Net::Serialize::detail {

void ThrowNullInstance() { throw NullReferenceError("Object reference not set to an instance of an object."); }
void ThrowNegativeCount() { throw SerializationError("A negative count was read."); }
void ThrowBeyondWindow() { throw SerializationError("Read past the end of the payload."); }

}  // namespace Net::Serialize::detail

namespace Binding::detail {

void ThrowNotBaseValue(const std::string& text) { throw Net::GeneralError("错误!基类不能序列化这个类:" + text); }
void ThrowNotBaseElement() { throw Net::GeneralError("错误!"); }

}  // namespace Binding::detail

namespace Binding {

#define BRENNICK_TABLE_TRIPLE(T, Name) \
  Net::Serialize::AddTablePairs<T, Name##Bind, Name##ArrayBind, Name##GenericBind>(bindTypes_)

BindingType::BindingType() {
  bindTypes_.reserve(48);
  BRENNICK_TABLE_TRIPLE(Net::Vector2, NetVector2);
  BRENNICK_TABLE_TRIPLE(Net::Vector3, NetVector3);
  BRENNICK_TABLE_TRIPLE(Net::Vector4, NetVector4);
  BRENNICK_TABLE_TRIPLE(Net::Quaternion, NetQuaternion);
  BRENNICK_TABLE_TRIPLE(Net::Rect, NetRect);
  BRENNICK_TABLE_TRIPLE(Net::Color, NetColor);
  BRENNICK_TABLE_TRIPLE(Net::Color32, NetColor32);
  BRENNICK_TABLE_TRIPLE(Engine::Vector2, EngineVector2);
  BRENNICK_TABLE_TRIPLE(Engine::Vector3, EngineVector3);
  BRENNICK_TABLE_TRIPLE(Engine::Vector4, EngineVector4);
  BRENNICK_TABLE_TRIPLE(Engine::Quaternion, EngineQuaternion);
  BRENNICK_TABLE_TRIPLE(Engine::Rect, EngineRect);
  BRENNICK_TABLE_TRIPLE(Engine::Color, EngineColor);
  BRENNICK_TABLE_TRIPLE(Engine::Color32, EngineColor32);
  BRENNICK_TABLE_TRIPLE(Net::Share::Operation, NetShareOperation);
  BRENNICK_TABLE_TRIPLE(Net::Share::OperationList, NetShareOperationList);
}

#undef BRENNICK_TABLE_TRIPLE

}  // namespace Binding

namespace Net::Serialize {

#define BRENNICK_BIND_TRIPLE(Name)                                         \
  RegisterBind<Binding::Name##Bind>(m, "Binding." #Name "Bind");           \
  RegisterBind<Binding::Name##ArrayBind>(m, "Binding." #Name "ArrayBind"); \
  RegisterBind<Binding::Name##GenericBind>(m, "Binding." #Name "GenericBind")

void RegisterFrameworkBinds(Net::ModuleBuilder& m) {
  m.Interface<ISerialize<>>("Net.Serialize.ISerialize");
  m.Interface<IBindingType>("Net.Serialize.IBindingType");
  BRENNICK_BIND_TRIPLE(NetVector2);
  BRENNICK_BIND_TRIPLE(NetVector3);
  BRENNICK_BIND_TRIPLE(NetVector4);
  BRENNICK_BIND_TRIPLE(NetQuaternion);
  BRENNICK_BIND_TRIPLE(NetRect);
  BRENNICK_BIND_TRIPLE(NetColor);
  BRENNICK_BIND_TRIPLE(NetColor32);
  BRENNICK_BIND_TRIPLE(EngineVector2);
  BRENNICK_BIND_TRIPLE(EngineVector3);
  BRENNICK_BIND_TRIPLE(EngineVector4);
  BRENNICK_BIND_TRIPLE(EngineQuaternion);
  BRENNICK_BIND_TRIPLE(EngineRect);
  BRENNICK_BIND_TRIPLE(EngineColor);
  BRENNICK_BIND_TRIPLE(EngineColor32);
  BRENNICK_BIND_TRIPLE(EngineVector2Int);
  BRENNICK_BIND_TRIPLE(EngineVector3Int);
  BRENNICK_BIND_TRIPLE(EngineRectInt);
  BRENNICK_BIND_TRIPLE(EngineRectOffset);
  BRENNICK_BIND_TRIPLE(NetShareOperation);
  BRENNICK_BIND_TRIPLE(NetShareOperationList);
  RegisterBind<Binding::SystemByteBind>(m, "Binding.SystemByteBind");
  RegisterBind<Binding::SystemSByteBind>(m, "Binding.SystemSByteBind");
  RegisterBind<Binding::SystemBooleanBind>(m, "Binding.SystemBooleanBind");
  RegisterBind<Binding::SystemInt16Bind>(m, "Binding.SystemInt16Bind");
  RegisterBind<Binding::SystemUInt16Bind>(m, "Binding.SystemUInt16Bind");
  RegisterBind<Binding::SystemCharBind>(m, "Binding.SystemCharBind");
  RegisterBind<Binding::SystemInt32Bind>(m, "Binding.SystemInt32Bind");
  RegisterBind<Binding::SystemUInt32Bind>(m, "Binding.SystemUInt32Bind");
  RegisterBind<Binding::SystemSingleBind>(m, "Binding.SystemSingleBind");
  RegisterBind<Binding::SystemInt64Bind>(m, "Binding.SystemInt64Bind");
  RegisterBind<Binding::SystemUInt64Bind>(m, "Binding.SystemUInt64Bind");
  RegisterBind<Binding::SystemDoubleBind>(m, "Binding.SystemDoubleBind");
  RegisterBind<Binding::SystemStringBind>(m, "Binding.SystemStringBind");
  RegisterBind<Binding::SystemDecimalBind>(m, "Binding.SystemDecimalBind");
  m.Type<Binding::BindingType>("Binding.BindingType").Interface<IBindingType>().DefaultCtor();
}

#undef BRENNICK_BIND_TRIPLE

}  // namespace Net::Serialize
