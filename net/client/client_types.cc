#include "net/client/client_types.h"

#include "net/client/client_base.h"
#include "net/client/tcp_client.h"
#include "net/client/udp_client.h"
#include "platform/reflection/registry.h"

namespace Net::Client {

void RegisterClientTypes(Net::ModuleBuilder& m) {
  m.Type<ClientBase>("Net.Client.ClientBase").Abstract();
  m.Type<TcpClient>("Net.Client.TcpClient").Base<ClientBase>().DefaultCtor().Ctor<bool>();
  m.Type<TcpClientTest>("Net.Client.TcpClientTest").Base<TcpClient>().DefaultCtor();
  m.Type<UdpClient>("Net.Client.UdpClient").Base<ClientBase>().DefaultCtor().Ctor<bool>();
  m.Type<RlpClient>("Net.Client.RlpClient").Base<UdpClient>().DefaultCtor();
}

}  // namespace Net::Client
