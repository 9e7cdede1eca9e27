#pragma once
// Test support: a concrete client over the fake transport, a small RPC codec
// for 'D' entries (the default codec needs the type-name serializer), and
// frame helpers that build the peer's frames and read back the client's.
//
// TestClient runs on a ManualTickClock and a ManualExecutor: the identify
// wait advances one round per executor item, the network loop advances only
// when the test calls its steps, and Close's wait advances the clock instead
// of waiting for it. It does not start the network thread (single-thread
// mode on a shared timer the tests never tick).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "net/client/client_base.h"
#include "net/protocol/adapter_interfaces.h"
#include "net/testdata/fake_transport.h"
#include "net/testdata/log_lines.h"
#include "platform/threading/executor.h"
#include "platform/time/clock.h"

namespace Net::Testing {

// Payload of a 'D' entry: the name (segment string), the hash (compact
// 16-bit), the parameter count (compact) and each parameter as a tag byte
// (1 int32, 2 string, 3 uint16) and its value.
struct TestRpcCodec {
  static Net::Array<uint8_t> Serialize(const Share::RPCModel& model);
  static Share::FuncData Deserialize(const Net::Array<uint8_t>& buffer, int32_t index, int32_t count);
  static std::vector<uint8_t> Encode(const std::string& func, const Net::Array<Net::Object>& pars, uint16_t hash = 0);
};

// One entry as the wire carries it.
struct WireEntry {
  bool kernel = false;  // 'D' when true, else 'J'
  uint8_t cmd = 0;
  std::vector<uint8_t> payload;
  friend bool operator==(const WireEntry&, const WireEntry&) = default;
};

// A sealed frame of the entries (default package adapter when null).
Net::Array<uint8_t> BuildFrame(const std::vector<WireEntry>& entries, Adapter::IPackageAdapter* adapter = nullptr);
// The entries of one frame the client wrote; empty when it does not read
// as a whole frame.
std::vector<WireEntry> ReadFrame(const Net::Array<uint8_t>& frame, Adapter::IPackageAdapter* adapter = nullptr);
// The payload of an identify reply: user id, identity and, when
// `withAdapter`, the adapter name and the version.
std::vector<uint8_t> IdentifyReply(int32_t uid, const std::string& identify, bool withAdapter = false,
                                   const std::string& adapterName = "", int32_t version = 1);
// How many logged lines contain `text`.
int LinesContaining(const LogLines& logs, std::string_view text);
// Compact encodings for payloads built by hand.
std::vector<uint8_t> Compact(uint64_t value);

class TestClient final : public Client::ClientBase {
 public:
  static std::shared_ptr<TestClient> Create(ManualTickClock& clock, ManualExecutor& executor,
                                            bool useStageThread = false);
  // The same over another socket factory (the POSIX one for loopback
  // tests); Factory() and Link() are then unavailable.
  static std::shared_ptr<TestClient> Create(ManualTickClock& clock, ManualExecutor& executor,
                                            std::shared_ptr<SocketFactory> sockets);

  TestClient(ManualTickClock& clock, ManualExecutor& executor, std::shared_ptr<FakeSocketFactory> factory,
             bool useStageThread, std::shared_ptr<SocketFactory> sockets = nullptr);

  FakeSocketFactory& Factory() const { return *factory_; }
  const std::shared_ptr<FakeRlp>& Kernel() const { return kernel_; }
  // The link of the current socket (the newest one made).
  std::shared_ptr<FakeLink> Link() const { return factory_ ? factory_->LastLink() : nullptr; }
  ManualTickClock& TestClock() const { return clock_; }
  ManualExecutor& TestExecutor() const { return executor_; }

  // Connect, answer the identify request with `uid`, and run the wait to
  // its end; true when connected. The queued events stay queued.
  bool ConnectAndIdentify(int32_t uid = 7, const std::string& identify = "id-7");
  // Feeds one frame of entries as a datagram and runs one tick.
  void Receive(const std::vector<WireEntry>& entries);
  // The entries of every frame written since the last call, in order.
  std::vector<WireEntry> WrittenEntries();

  using ClientBase::CloseSocket;
  using ClientBase::IdentifyHandle;

 protected:
  void CloseWait(int32_t ms) override;

 private:
  ManualTickClock& clock_;
  ManualExecutor& executor_;
  std::shared_ptr<FakeSocketFactory> factory_;
  std::shared_ptr<FakeRlp> kernel_;
};

}  // namespace Net::Testing
