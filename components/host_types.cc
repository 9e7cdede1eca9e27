/*
 * Makes and connects network clients from settings, and ties log modes to the engine console.
 * CreateClient() turns the transport into a class name, calls that class's constructor through
 * reflection and applies Configure(); Connect() picks one address for the host name and sends a
 * single zero byte once connected. The state that outlasts a call is the process-wide resolver and
 * the mutex that guards it.
 */
#include "components/host_types.h"

#include <mutex>

#include "platform/core/errors.h"
#include "platform/engine/console.h"
#include "platform/net/end_point.h"
#include "platform/reflection/registry.h"
#include "platform/text/format.h"
#include "runtime/logging/n_debug.h"
#include "runtime/util/assembly_helper.h"
#include "runtime/util/random_safe.h"

namespace Net::Component {

std::string_view TransportName(TransportProtocol protocol) {
  switch (protocol) {
    case TransportProtocol::Tcp:
      return "Tcp";
    case TransportProtocol::Rlp:
      return "Rlp";
    case TransportProtocol::Udx:
      return "Udx";
    case TransportProtocol::Kcp:
      return "Kcp";
    case TransportProtocol::Web:
      return "Web";
  }
  return "";
}

namespace Host {

namespace {

std::mutex& ResolverLock() {
  static std::mutex lock;
  return lock;
}
Resolver& ResolverSlot() {
  static Resolver resolver;
  return resolver;
}

std::vector<std::string> DefaultResolve(const std::string& host) {
  std::vector<std::string> out;
  for (const auto& e : ResolveIPv4Addresses(host)) out.push_back(e.AddressText());
  return out;
}

}  // namespace

// The host and port are handed over when the client connects (Connect
// below), the only time the client reads them.
void Configure(Client::ClientBase& client, const ClientSettings& s) {
  client.LogRpc(s.debugRpc);
  client.IsMultiThread(!s.singleThread);
  client.ReconnectCount(s.reconnectCount);
  client.ReconnectInterval(s.reconnectInterval);
  client.SetHeartTime(s.heartLimit, s.heartInterval);
}

std::shared_ptr<Client::ClientBase> CreateClient(const ClientSettings& settings) {
  const std::string name = Net::Format("Net.Client.{0}Client", TransportName(settings.protocol));
  const Type* type = Helper::AssemblyHelper::GetType(name);
  if (type == nullptr) throw GeneralError(Net::Format("请导入:{0}协议!!!", TransportName(settings.protocol)));
  if (!type->IsSubclassOf(TypeOf<Client::ClientBase>()))
    throw NullReferenceError(Net::Format("{0} is not a network client.", name));
  const ConstructorInfo* ctor = type->GetConstructor({TypeOf<bool>()});
  if (ctor == nullptr) throw InvalidOperationError(Net::Format("{0} has no public constructor (bool).", name));
  auto client = ctor->Invoke({Net::Object::Box(true)}).To<std::shared_ptr<Client::ClientBase>>();
  if (!client) throw NullReferenceError(Net::Format("{0} made no client.", name));
  Configure(*client, settings);
  return client;
}

void SetResolver(Resolver resolver) {
  std::lock_guard<std::mutex> g(ResolverLock());
  ResolverSlot() = std::move(resolver);
}

std::string PickHost(const std::string& ip) {
  Resolver resolver;
  {
    // Copied under the lock but called without it: a name lookup can block, and a resolver that
    // itself called SetResolver() would deadlock on this mutex.
    std::lock_guard<std::mutex> g(ResolverLock());
    resolver = ResolverSlot();
  }
  const std::vector<std::string> all = resolver ? resolver(ip) : DefaultResolve(ip);
  std::vector<std::string> same;
  EndPoint parsed;
  // TryParse() serves as the filter here, and port 0 is only a filler. From two IPv4 addresses and
  // one IPv6 address the two IPv4 ones remain, and one of them is picked at random.
  for (const auto& a : all)
    if (EndPoint::TryParse(a, 0, parsed)) same.push_back(a);
  if (same.empty()) return ip;
  return same[static_cast<size_t>(RandomHelper::Range(0, static_cast<int32_t>(same.size())))];
}

Net::Task<bool> Connect(const std::shared_ptr<Client::ClientBase>& client, const std::string& ip, int32_t port) {
  const std::string host = PickHost(ip);
  // The callback is handed to the client itself, so a shared_ptr inside it could keep the client
  // alive in a cycle. If the client is gone by then, nothing is sent.
  std::weak_ptr<Client::ClientBase> weak = client;
  return client->Connect(host, port, [weak](bool ok) {
    if (!ok) return;
    if (auto c = weak.lock()) c->Send(Net::Array<uint8_t>{uint8_t{0}});
  });
}

namespace {

struct Binding {
  LogHandler log, warning, error;
};

// The handlers are for plain messages, warnings and errors, in that order; an empty one leaves
// that kind unbound. With OnlyWarnAndError a warning goes to Engine::LogError and a plain message
// nowhere.
Binding BindingOf(LogMode mode) {
  const LogHandler info(&Engine::Log), warn(&Engine::LogWarning), err(&Engine::LogError);
  switch (mode) {
    case LogMode::Default:
      return {info, warn, err};
    case LogMode::LogAll:
      return {info, info, info};
    case LogMode::LogAndWarning:
      return {info, info, err};
    case LogMode::WarnAndError:
      return {info, err, err};
    case LogMode::OnlyError:
      return {nullptr, nullptr, err};
    case LogMode::OnlyWarnAndError:
      return {nullptr, err, err};
    case LogMode::None:
      break;
  }
  return {};
}

}  // namespace

void BindLogMode(LogMode mode) {
  if (mode == LogMode::None) return;
  const Binding b = BindingOf(mode);
  NDebug::BindLogAll(b.log, b.warning, b.error);
}

void RemoveLogMode(LogMode mode) {
  if (mode == LogMode::None) return;
  // The handlers are rebuilt from the mode, so this must be the mode that was bound. Binding
  // LogAll and removing OnlyError would ask for an error handler that was never added.
  const Binding b = BindingOf(mode);
  NDebug::RemoveLogAll(b.log, b.warning, b.error);
}

}  // namespace Host

}  // namespace Net::Component
