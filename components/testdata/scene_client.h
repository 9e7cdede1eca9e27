#pragma once
// Test support: a client for scene tests, over the fake transport and with
// no socket exchange. Connect makes it ClientBase::Instance() and connected
// at once with the chosen user id; the operations the components queue are
// read back with TakeOperations. Received traffic goes in through the scene
// manager's OperationSync. Its clock and executor are manual, and nothing
// starts a thread.

#include <cstdint>
#include <memory>
#include <vector>

#include "net/client/client_base.h"
#include "platform/threading/executor.h"
#include "platform/time/clock.h"
#include "serialize/operation.h"

namespace Net::Component::Testing {

struct SceneClientServices {
  ManualTickClock clock;
  ManualExecutor executor;
};

class SceneClient final : private SceneClientServices, public Client::ClientBase {
 public:
  // Registers the test types (once), then makes a client.
  static std::shared_ptr<SceneClient> Create(bool useStageThread = true);
  // Connects: the client becomes ClientBase::Instance() (when none is),
  // connected, with `uid`.
  static std::shared_ptr<SceneClient> Connected(int32_t uid = 10000);

  explicit SceneClient(bool useStageThread);
  ~SceneClient() override;

  void NextUid(int32_t uid) noexcept { nextUid_ = uid; }
  ManualTickClock& TestClock() noexcept { return clock; }
  // The operations queued since the last take, in order.
  std::vector<Share::Operation> TakeOperations();
  // Only those with command `cmd`.
  std::vector<Share::Operation> TakeOperations(uint8_t cmd);
  // Connects through the real path's state changes, without a socket.
  Net::Task<bool> ConnectResult(const std::string& host, int32_t port, int32_t localPort,
                                std::function<void(bool)> callback) override;

 protected:
  void CloseWait(int32_t) override {}

 private:
  int32_t nextUid_ = 10000;
};

}  // namespace Net::Component::Testing
