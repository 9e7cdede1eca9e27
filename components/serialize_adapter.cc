/*
 * Picks a serialize adapter by type when the component is created, gives it the encryption
 * settings and adds it to the client of the ClientManager beside it.
 */
#include "components/serialize_adapter.h"

#include "components/client_manager.h"
#include "net/protocol/serialize_adapters.h"
#include "platform/core/errors.h"
#include "runtime/util/util_settings.h"

namespace Net::Component {

SerializeAdapter::SerializeAdapter() : password(UtilSettings::ScramblerPassword.Get()) {}

// Lists the fields by hand, so a new setting must be added here too or clones will lose it.
SerializeAdapter::SerializeAdapter(const SerializeAdapter& other)
    : SingleCase(other), type(other.type), isEncrypt(other.isEncrypt), password(other.password) {}

void SerializeAdapter::OnCreate() {
  // When this returns false, no adapter is installed.
  if (!OnCreateSingle()) return;
  Init();
}

void SerializeAdapter::Init() {
  std::shared_ptr<Adapter::SerializeAdapterBase> adapter;
  switch (type) {
    case SerializeAdapterType::PB_JSON_FAST:
      adapter = std::make_shared<Adapter::SerializeFastAdapter>();
      break;
    case SerializeAdapterType::Binary:
      adapter = std::make_shared<Adapter::SerializeAdapter>();
      break;
    case SerializeAdapterType::Binary2:
      adapter = std::make_shared<Adapter::SerializeAdapter2>();
      break;
    case SerializeAdapterType::Binary3:
      adapter = std::make_shared<Adapter::SerializeAdapter3>();
      break;
    // Returns before the manager is looked up, which is why Default works without one.
    default:
      return;
  }
  Engine::Ref<ClientManager> manager = GetComponent<ClientManager>();
  if (manager.IsNull()) throw NullReferenceError("Object reference not set to an instance of an object.");
  // Configured before AddAdapter, so the client receives the adapter with its settings in place.
  adapter->IsEncrypt(isEncrypt);
  adapter->Password(password);
  manager->client()->AddAdapter(adapter);
}

}  // namespace Net::Component
