#pragma once
// Net::Component::SerializeAdapter (not the adapter of the same name in
// Net::Adapter): at creation it installs a serialize adapter of the chosen
// type on the client of the ClientManager on the same scene object, making
// that client when missing, so the adapter is in place before the host
// connects. `password` is handed on only and never logged; like the packet
// scrambler's, it is obfuscation, not security.

#include <cstdint>

#include "components/host_types.h"
#include "components/single_case.h"

namespace Net::Component {

class SerializeAdapter : public SingleCase<SerializeAdapter> {
 public:
  SerializeAdapter();
  SerializeAdapter(const SerializeAdapter& other);

  SerializeAdapterType type = SerializeAdapterType::Default;
  bool isEncrypt = false;
  int32_t password;

  // Installs the adapter; NullReferenceError without a ClientManager on
  // the object (Default needs none).
  void Init();

  std::string TypeName() const override { return "Net.Component.SerializeAdapter"; }
  std::shared_ptr<Engine::Component> Clone() const override { return std::make_shared<SerializeAdapter>(*this); }

 protected:
  void OnCreate() override;
};

}  // namespace Net::Component
