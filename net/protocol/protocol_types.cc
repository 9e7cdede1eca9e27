/*
 * Enters the adapter interfaces and classes into the module builder under fixed names. The
 * interfaces come first, then the classes with their interfaces and default constructors. Wire()
 * decides which classes can be created from a name received over the network, and only the
 * serialize adapters carry it.
 */
#include "net/protocol/protocol_types.h"

#include "net/protocol/adapter_interfaces.h"
#include "net/protocol/listener_adapter.h"
#include "net/protocol/package_adapters.h"
#include "net/protocol/serialize_adapters.h"
#include "platform/reflection/registry.h"

namespace Net::Share {

void RegisterProtocolTypes(Net::ModuleBuilder& m) {
  using namespace Net::Adapter;
  m.Interface<IAdapter>("Net.Adapter.IAdapter");
  // IAdapter is listed explicitly here and on the classes below, next to the more specific
  // interface.
  m.Interface<ISerializeAdapter>("Net.Adapter.ISerializeAdapter").Interface<IAdapter>();
  m.Interface<IRPCAdapter>("Net.Adapter.IRPCAdapter").Interface<IAdapter>();
  m.Interface<INetworkHandle>("Net.Adapter.INetworkHandle");
  m.Interface<INetworkEvtAdapter>("Net.Adapter.INetworkEvtAdapter").Interface<INetworkHandle>().Interface<IAdapter>();
  m.Interface<IPackageAdapter>("Net.Adapter.IPackageAdapter").Interface<IAdapter>();

  // Only these may be named by a server (the identify reply).
  m.Type<SerializeAdapter>("Net.Adapter.SerializeAdapter")
      .Interface<ISerializeAdapter>()
      .Interface<IAdapter>()
      .DefaultCtor()
      .Wire();
  // SerializeAdapter2 behaves as SerializeAdapter does, but needs its own entry so that its name
  // resolves too. These strings are what a server sends, so renaming one breaks peers that use it.
  m.Type<SerializeAdapter2>("Net.Adapter.SerializeAdapter2")
      .Interface<ISerializeAdapter>()
      .Interface<IAdapter>()
      .DefaultCtor()
      .Wire();
  m.Type<SerializeAdapter3>("Net.Adapter.SerializeAdapter3")
      .Interface<ISerializeAdapter>()
      .Interface<IAdapter>()
      .DefaultCtor()
      .Wire();
  m.Type<SerializeFastAdapter>("Net.Adapter.SerializeFastAdapter")
      .Interface<ISerializeAdapter>()
      .Interface<IAdapter>()
      .DefaultCtor()
      .Wire();

  // From here on Wire() is left out on purpose: adding it would let a server choose package
  // adapters or the listener by name.
  m.Type<DataAdapter>("Net.Adapter.DataAdapter").Interface<IPackageAdapter>().Interface<IAdapter>().DefaultCtor();
  m.Type<MD5EncryptDataHeadAdapter>("Net.Adapter.MD5EncryptDataHeadAdapter")
      .Interface<IPackageAdapter>()
      .Interface<IAdapter>()
      .DefaultCtor();
  m.Type<MD5EncryptDataBodyAdapter>("Net.Adapter.MD5EncryptDataBodyAdapter")
      .Interface<IPackageAdapter>()
      .Interface<IAdapter>()
      .DefaultCtor();
  m.Type<EncryptDataBodyAdapter>("Net.Adapter.EncryptDataBodyAdapter")
      .Interface<IPackageAdapter>()
      .Interface<IAdapter>()
      .DefaultCtor();
  m.Type<ListenerAdapter>("Net.Adapter.ListenerAdapter")
      .Interface<INetworkEvtAdapter>()
      .Interface<INetworkHandle>()
      .Interface<IAdapter>()
      .DefaultCtor();
}

}  // namespace Net::Share
