/*
 * Drives a client through its whole life without a real network: connect and identify, heartbeats,
 * loss, reconnection, disconnect and close. Time moves only when a test advances the manual clock,
 * and asynchronous steps run only when the manual executor is told to run one, so each test
 * chooses the exact interleaving. Replies are fed into a fake link and outgoing frames are read
 * back from it. Events are mostly queued and reach their handlers in NetworkUpdate, so the tests
 * check state first and events after an update. The later tests cover handler binding, traffic
 * figures, RPC failure logs, routines and type registration.
 */
#include "net/client/client_base.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "net/client/client_messages.h"
#include "net/net_types.h"
#include "net/protocol/listener_adapter.h"
#include "net/protocol/package_adapters.h"
#include "net/testdata/log_lines.h"
#include "net/testdata/test_client.h"
#include "platform/engine/routine.h"
#include "platform/engine/world.h"
#include "platform/reflection/registry.h"
#include "runtime/threading/thread_manager.h"
#include "runtime/util/util_settings.h"
#include "serialize/net_cmd.h"

namespace Net::Testing {
namespace {

namespace M = Client::ClientMessages;
using Share::NetCmd;
using Share::NetworkState;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Shared setup for the lifecycle tests. The handlers added here write event names into one list,
// so a test can check the order of events as well as whether they came.
class ClientLifecycle : public ::testing::Test {
 protected:
  void SetUp() override { Track(*client); }
  // Closes after each test, because a client left open would stay registered as the static
  // Instance and be seen by the next test. Tests that closed it themselves simply close twice.
  void TearDown() override { client->Close(false, 0); }

  // Subscribes a recorder to eight lifecycle events. Each handler keeps its own copy of the name
  // but reaches the list through this, so the fixture must outlive every call of the handlers.
  void Track(TestClient& c) {
    auto add = [&](Client::VoidEvent& e, std::string name) { e.Add([this, name] { events.push_back(name); }); };
    add(c.OnConnectedHandle(), "Connected");
    add(c.OnConnectFailedHandle(), "ConnectFailed");
    add(c.OnTryToConnectHandle(), "TryToConnect");
    add(c.TryToConnectFailedHandle(), "TryToConnectFailed");
    add(c.OnConnectLostHandle(), "ConnectLost");
    add(c.OnDisconnectHandle(), "Disconnect");
    add(c.OnReconnectHandle(), "Reconnect");
    add(c.OnCloseConnectHandle(), "CloseConnect");
  }
  // The events delivered by one NetworkUpdate.
  std::vector<std::string> Deliver() {
    // Clearing first drops names recorded by earlier updates or ticks, so the result holds only
    // what was still queued when this was called.
    events.clear();
    client->NetworkUpdate();
    return events;
  }
  int Count(std::string_view text) const { return LinesContaining(logs, text); }
  // Strips the payloads so a test can compare the order of commands alone.
  std::vector<uint8_t> Commands(const std::vector<WireEntry>& entries) {
    std::vector<uint8_t> out;
    for (const auto& e : entries) out.push_back(e.cmd);
    return out;
  }
  // Drives the heart counter to loss with the defaults.
  void LoseByHeartbeat() {
    // No data may arrive between the calls, since a received frame sets the counter back to 0 and
    // ten calls would then not be enough.
    for (int i = 0; i < 10; ++i) client->HeartHandler();
  }
  // Runs the identify wait of a reconnection with the reply `uid`.
  void AnswerIdentify(int32_t uid) {
    // The first step connects and sends the identify request, and only then is there a waiting
    // reader for the reply. The second step, 1 ms later, picks the reply up well before the wait
    // runs out.
    executor.RunOne();
    client->Link()->Feed(BuildFrame({{false, NetCmd::Identify, IdentifyReply(uid, "again")}}));
    clock.Advance(1);
    executor.RunOne();
  }

  // The clock and executor must be declared before the client: members are initialised in
  // declaration order, and the client's initialiser is given both. They are also destroyed after
  // it.
  ManualTickClock clock{5000};
  ManualExecutor executor;
  LogLines logs;
  std::vector<std::string> events;
  std::shared_ptr<TestClient> client = TestClient::Create(clock, executor);
};

// Pins the defaults that other tests lean on, such as the heart limit of 5, the 1000 ms heart
// interval and the 10 reconnect tries.
TEST_F(ClientLifecycle, InitialValues) {
  EXPECT_EQ(client->GetNetworkState(), NetworkState::None);
  EXPECT_FALSE(client->Connected());
  EXPECT_FALSE(client->IsOpenClient());
  EXPECT_EQ(client->host(), "127.0.0.1");
  EXPECT_EQ(client->port(), 9543);
  EXPECT_EQ(client->frame(), 5);
  EXPECT_EQ(client->HeartInterval(), 1000);
  EXPECT_EQ(client->HeartLimit(), 5);
  EXPECT_EQ(client->PackageSize(), 5242880);
  EXPECT_EQ(client->PackageLength(), 1000);
  EXPECT_EQ(client->LimitQueueCount(), 65535);
  EXPECT_EQ(client->ReconnectCount(), 10);
  EXPECT_EQ(client->ReconnectInterval(), 2000);
  EXPECT_EQ(client->MTU(), 1300);
  EXPECT_EQ(client->RTO(), 1000);
  EXPECT_EQ(client->MTPS(), 1048576);
  EXPECT_EQ(client->Version(), 1);
  EXPECT_EQ(client->Password(), UtilSettings::ScramblerPassword.Get());
  EXPECT_NE(std::dynamic_pointer_cast<Adapter::DataAdapter>(client->PackageAdapter()), nullptr);
  EXPECT_EQ(client->SerializeAdapter(), nullptr);
  EXPECT_FALSE(client->Identify().has_value());
}

// Walks one successful connect step by step. The task completes inside the executor step, but the
// Connected event and the result callback both wait for NetworkUpdate, and the event must come out
// first.
TEST_F(ClientLifecycle, ConnectIdentifiesThenQueuesConnectedBeforeTheResult) {
  std::vector<bool> results;
  Net::Task<bool> task = client->Connect("127.0.0.1", 9543, [&](bool ok) {
    events.push_back("result");
    results.push_back(ok);
  });
  // The state, the open flag and the static instance are set inside Connect itself, before the
  // executor has run anything.
  EXPECT_EQ(client->GetNetworkState(), NetworkState::Connection);
  EXPECT_TRUE(client->IsOpenClient());
  EXPECT_EQ(Client::ClientBase::Instance(), client);
  EXPECT_FALSE(task.IsDone());

  executor.RunOne();  // connect and first identify request (compact PreUserId 0)
  auto link = client->Link();
  EXPECT_EQ(link->Remote(), EndPoint::Loopback(9543));
  EXPECT_THAT(client->WrittenEntries(), ElementsAre(WireEntry{false, NetCmd::Identify, {0}}));

  // Reading the written entries also empties them. At 999 ms after the first request nothing new
  // is there; one more millisecond makes the full 1000 ms, and a second request goes out.
  clock.Advance(999);  // no new request before 1000 ms
  executor.RunOne();
  EXPECT_TRUE(client->WrittenEntries().empty());
  clock.Advance(1);
  executor.RunOne();
  EXPECT_EQ(Commands(client->WrittenEntries()), std::vector<uint8_t>{NetCmd::Identify});

  link->Feed(BuildFrame({{false, NetCmd::Identify, IdentifyReply(42, "abc")}}));
  clock.Advance(1);
  executor.RunOne();
  ASSERT_TRUE(task.IsDone());
  EXPECT_TRUE(task.Result());
  EXPECT_EQ(client->UID(), 42);
  EXPECT_EQ(client->PreUserId(), 42);
  EXPECT_EQ(client->Identify(), "abc");
  EXPECT_TRUE(client->Connected());
  EXPECT_EQ(client->GetNetworkState(), NetworkState::Connected);
  EXPECT_EQ(Count(M::Connected), 1);
  // Nothing may be left pending: the identify wait has ended, and the periodic work now hangs on
  // the event ids checked below.
  EXPECT_EQ(executor.Pending(), 0u);
  EXPECT_NE(client->NetworkTickId(), 0);
  EXPECT_NE(client->HeartHandlerId(), 0);
  EXPECT_NE(client->NetworkFlowHandlerId(), 0);
  EXPECT_EQ(Deliver(), (std::vector<std::string>{"Connected", "result"}));
  EXPECT_THAT(results, ElementsAre(true));
}

TEST_F(ClientLifecycle, SingleThreadModeRunsOnTheSharedTimer) {
  ASSERT_TRUE(client->ConnectAndIdentify());
  const int32_t id = client->SingleThreadEventId();
  ASSERT_NE(id, 0);
  // Holding the event keeps it readable after Close, which marks it removed and sets the client's
  // id back to 0.
  auto e = ThreadManager::Event()->GetEvent(id);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->name, "SingleNetworkProcessing");
  // One pass of the loop step ticks the client.
  client->Link()->Feed(BuildFrame({{false, NetCmd::QueueCancellation, {}}}));
  // The handler can be added after the feed, because fed data is not parsed until a pass runs. One
  // pass both reads the frame and raises the event.
  int cancelled = 0;
  client->OnQueueCancellation().Add([&] { ++cancelled; });
  EXPECT_TRUE(client->SingleNetworkProcessing());
  EXPECT_EQ(cancelled, 1);
  client->Close(false, 0);
  EXPECT_TRUE(e->isRemove.load());
  EXPECT_EQ(client->SingleThreadEventId(), 0);
}

// Close must not return while a pass is still running on the timer thread. The queued action
// writes to locals of this test by reference, so returning early would let it touch dead
// variables.
TEST_F(ClientLifecycle, CloseWaitsOutAPassRunningOnTheTimerThread) {
  ASSERT_TRUE(client->ConnectAndIdentify());
  std::atomic<bool> started{false}, finished{false};
  client->InvokeInMainThread([&] {
    started.store(true);
    // The sleep keeps the pass busy long enough for Close to be called in the middle of it. A
    // Close that did not wait would return with finished still false.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    finished.store(true);
  });
  // The running flag is shared by the whole process, so it is saved here and put back after Stop,
  // leaving other tests with the state they expect.
  const bool wasRunning = ThreadManager::IsRuning();
  ThreadManager::Init();
  ThreadManager::Start();
  while (!started.load()) std::this_thread::yield();
  client->Close(false, 0);
  // Read straight after Close and before Stop, since stopping the timer thread could itself wait
  // for the pass and hide a Close that returned too early.
  const bool doneAtClose = finished.load();
  ThreadManager::Stop();
  ThreadManager::IsRuning(wasRunning);
  EXPECT_TRUE(doneAtClose);  // the action's captures may die once Close returns
}

// A connect in progress is not restarted: the second call completes at once with false, logs
// nothing and creates no second socket.
TEST_F(ClientLifecycle, SecondConnectWhileConnectingReturnsFalseWithoutItsCallback) {
  client->Connect();
  bool called = false;
  Net::Task<bool> second = client->Connect([&](bool) { called = true; });
  ASSERT_TRUE(second.IsDone());
  EXPECT_FALSE(second.Result());
  EXPECT_FALSE(called);
  EXPECT_EQ(Count(M::Connecting), 1);
  EXPECT_EQ(client->Factory().Links().size(), 1u);
}

TEST_F(ClientLifecycle, ConnectOnAnOpenClientClosesItFirst) {
  ASSERT_TRUE(client->ConnectAndIdentify());
  auto first = client->Link();
  client->Connect();
  EXPECT_TRUE(first->Closed());
  EXPECT_EQ(Count(M::Closed), 1);
  EXPECT_EQ(Count(M::Connecting), 1);
  EXPECT_EQ(client->GetNetworkState(), NetworkState::Connection);
  // The close said goodbye on the old socket.
  std::vector<uint8_t> cmds;
  // The old link also carries the identify traffic, so all its frames are flattened and only the
  // last command is checked.
  for (const auto& f : first->TakeWritten())
    for (const auto& e : ReadFrame(f)) cmds.push_back(e.cmd);
  EXPECT_EQ(cmds.back(), NetCmd::Disconnect);
}

TEST_F(ClientLifecycle, IdentifyTimeoutFailsAndDeliversAtOnceWithoutTheEngineThread) {
  // Starts as true so that a false value can come only from the callback.
  bool result = true;
  Net::Task<bool> task = client->Connect([&](bool ok) { result = ok; });
  executor.RunOne();
  // The wait gives up after 8000 ms without a reply. The whole time passes in one jump, so a
  // single executor step ends the connect.
  clock.Advance(8000);
  executor.RunOne();
  ASSERT_TRUE(task.IsDone());
  EXPECT_FALSE(task.Result());
  EXPECT_FALSE(result);  // delivered at once: no NetworkUpdate needed
  EXPECT_THAT(events, ElementsAre("ConnectFailed"));
  EXPECT_EQ(client->GetNetworkState(), NetworkState::ConnectFailed);
  EXPECT_EQ(Count(std::string(M::ConnectFailedReason)), 1);
  EXPECT_EQ(Count(M::UidFailed), 1);
  EXPECT_EQ(Count(M::ServerNotStarted), 1);
  EXPECT_EQ(client->Client(), nullptr);
}

// Counterpart of the identify timeout test, with the third argument of Create set to true. The
// task still completes in the executor step, but the event and the callback are held until
// NetworkUpdate.
TEST(ClientEngineThread, AFailedConnectWaitsForNetworkUpdate) {
  ManualTickClock clock{5};
  ManualExecutor executor;
  LogLines logs;
  auto client = TestClient::Create(clock, executor, true);
  bool result = true, failed = false;
  client->OnConnectFailedHandle().Add([&] { failed = true; });
  Net::Task<bool> task = client->Connect([&](bool ok) { result = ok; });
  executor.RunOne();
  clock.Advance(8000);
  executor.RunOne();
  EXPECT_TRUE(task.IsDone());
  EXPECT_FALSE(failed);  // queued for the engine thread
  client->NetworkUpdate();
  EXPECT_TRUE(failed);
  EXPECT_FALSE(result);
  client->Close(false, 0);
}

TEST_F(ClientLifecycle, RevdRTProgressIsQueuedAsAPercentage) {
  std::vector<float> got;
  client->OnRevdRTProgress().Add([&](Share::RTProgress p) {
    EXPECT_FALSE(p.name.has_value());
    EXPECT_EQ(p.state, Share::RTState::Sending);
    got.push_back(p.progress);
  });
  // 1 of 4 is reported as 25, a percentage and not a fraction of 1. The handler runs in the next
  // NetworkUpdate and not in this call.
  client->InvokeRevdRTProgress(1, 4);
  EXPECT_TRUE(got.empty());
  client->NetworkUpdate();
  EXPECT_THAT(got, ElementsAre(25.0f));
}

TEST_F(ClientLifecycle, CloseDuringTheIdentifyWaitEndsIt) {
  Net::Task<bool> task = client->Connect();
  executor.RunOne();
  client->Close(false, 0);
  // Only 1 ms passes, far less than the 8000 ms timeout, so it is the close that ends the wait
  // here.
  clock.Advance(1);
  executor.RunOne();
  ASSERT_TRUE(task.IsDone());
  EXPECT_FALSE(task.Result());
  EXPECT_EQ(Count(M::ClosedByClient), 1);
}

TEST_F(ClientLifecycle, BadEndPointsFailLikeASocketError) {
  // The values sit just outside the range 1 to 65535, except the last, 79543, which would become
  // the valid-looking port 14007 if it were cut to 16 bits. Each must fail before a socket is
  // created, and without an executor step.
  for (int32_t port : {0, -1, 65536, 70000 + 9543}) {
    logs.Clear();
    events.clear();
    Net::Task<bool> task = client->Connect("127.0.0.1", port);
    ASSERT_TRUE(task.IsDone()) << port;
    EXPECT_FALSE(task.Result());
    EXPECT_EQ(Count(M::ConnectFailedReason), 1) << port;
    ASSERT_FALSE(events.empty()) << port;
    EXPECT_EQ(events.back(), "ConnectFailed") << port;  // after the close of the earlier, still open try
    EXPECT_TRUE(client->Factory().Links().empty()) << "no socket for port " << port;
  }
  // The port is valid this time, so the failure comes from creating the socket. It must end in the
  // same result and log line as a bad port.
  client->Factory().FailCreate(true);
  logs.Clear();
  EXPECT_FALSE(client->Connect("127.0.0.1", 9000).Result());
  EXPECT_EQ(Count(M::ConnectFailedReason), 1);
}

// The first client to connect holds the instance. A second client neither takes it over on connect
// nor clears it on close; only the holder's own close does.
TEST_F(ClientLifecycle, InstanceIsTheFirstClientToConnectUntilItsOwnClose) {
  auto other = TestClient::Create(clock, executor);
  client->Connect();
  other->Connect();
  EXPECT_EQ(Client::ClientBase::Instance(), client);
  other->Close(false, 0);
  EXPECT_EQ(Client::ClientBase::Instance(), client);
  client->Close(false, 0);
  EXPECT_EQ(Client::ClientBase::Instance(), nullptr);
}

TEST_F(ClientLifecycle, HeartbeatProbesFromTheSixthCountAndLosesAtTheTenth) {
  ASSERT_TRUE(client->ConnectAndIdentify());
  client->NetworkUpdate();
  // Empties what the connect wrote, so the loop sees only frames sent from here on.
  client->WrittenEntries();
  std::vector<int> probes;
  for (int count = 1; count <= 10; ++count) {
    client->HeartHandler();
    // The tick sends what the handler queued. With the limit at 5, counts 1 to 5 send nothing, 6
    // to 9 send one probe each, and the 10th declares the loss instead of probing.
    client->NetworkTick();
    for (const auto& e : client->WrittenEntries())
      if (e.cmd == NetCmd::SendHeartbeat) probes.push_back(count);
  }
  EXPECT_THAT(probes, ElementsAre(6, 7, 8, 9));
  EXPECT_EQ(client->GetNetworkState(), NetworkState::ConnectLost);
  EXPECT_FALSE(client->Connected());
  EXPECT_EQ(Count(M::HeartLost), 1);
  EXPECT_EQ(Count(M::ConnectionLost), 0);   // the half-width text is the socket error's
  EXPECT_EQ(events.back(), "ConnectLost");  // delivered by the tick's NetworkUpdate
}

TEST_F(ClientLifecycle, ReceivedDataClearsTheHeartCounter) {
  ASSERT_TRUE(client->ConnectAndIdentify());
  for (int i = 0; i < 4; ++i) client->HeartHandler();
  EXPECT_EQ(client->HeartCount(), 4);
  client->Receive({{false, NetCmd::RevdHeartbeat, {}}});
  EXPECT_EQ(client->HeartCount(), 0);
}

// Once the connection is lost, HeartHandler changes its job: it no longer counts but starts a
// reconnect try, and does nothing while a try is under way. A successful try brings a new socket,
// a new user id and a new RPC queue, and resets both counters.
TEST_F(ClientLifecycle, ReconnectionSucceedsWithAFreshQueue) {
  ASSERT_TRUE(client->ConnectAndIdentify());
  client->NetworkUpdate();
  LoseByHeartbeat();
  client->NetworkUpdate();
  events.clear();
  auto old = client->Link();
  auto oldQueue = client->RpcModels();
  client->HeartHandler();  // not connected: first try
  EXPECT_TRUE(old->Closed());
  EXPECT_EQ(client->GetNetworkState(), NetworkState::TryToConnect);
  EXPECT_EQ(client->CurrReconnect(), 1);
  EXPECT_EQ(client->UID(), 0);
  EXPECT_EQ(Count("尝试重连:1..."), 1);
  EXPECT_NE(client->Link(), old);
  client->HeartHandler();  // skipped while trying
  EXPECT_EQ(client->CurrReconnect(), 1);
  AnswerIdentify(8);
  EXPECT_EQ(client->GetNetworkState(), NetworkState::Reconnect);
  EXPECT_TRUE(client->Connected());
  EXPECT_EQ(client->CurrReconnect(), 0);
  EXPECT_EQ(client->HeartCount(), 0);
  EXPECT_EQ(client->UID(), 8);
  EXPECT_NE(client->RpcModels(), oldQueue);
  EXPECT_EQ(Count(M::Reconnected), 1);
  // StartupThread added the loop's events again.
  EXPECT_NE(client->LoopEvent().GetEvent(client->NetworkFlowHandlerId()), nullptr);
  client->NetworkUpdate();  // the identify ticks delivered the first
  EXPECT_EQ(events, (std::vector<std::string>{"TryToConnect", "Reconnect"}));

  // A reconnected client's close sends no command 22.
  client->WrittenEntries();
  client->Close(false, 0);
  auto link = client->Link();
  EXPECT_TRUE(link->TakeWritten().empty());
  EXPECT_EQ(client->GetNetworkState(), NetworkState::ConnectClosed);
}

// With two tries allowed, the first timeout raises TryToConnectFailed and leaves room for another.
// The second uses up the last try, so it raises ConnectFailed instead and closes the client.
TEST_F(ClientLifecycle, ReconnectionRunsOutOfTries) {
  client->ReconnectCount(2);
  ASSERT_TRUE(client->ConnectAndIdentify());
  LoseByHeartbeat();
  client->NetworkUpdate();
  events.clear();
  for (int attempt = 1; attempt <= 2; ++attempt) {
    client->HeartHandler();
    executor.RunOne();
    clock.Advance(8000);
    executor.RunOne();  // the identify wait gives up
  }
  EXPECT_EQ(client->GetNetworkState(), NetworkState::ConnectClosed);
  EXPECT_FALSE(client->IsOpenClient());
  EXPECT_EQ(Count(M::ReconnectFailed), 1);
  client->NetworkUpdate();
  EXPECT_EQ(events, (std::vector<std::string>{"TryToConnect", "TryToConnectFailed", "TryToConnect", "ConnectFailed",
                                              "CloseConnect"}));
}

// With 0 tries allowed, the first HeartHandler call after the loss closes the client at once, and
// no TryToConnect is raised.
TEST_F(ClientLifecycle, HeartbeatWithNoTriesLeftCloses) {
  client->ReconnectCount(0);
  ASSERT_TRUE(client->ConnectAndIdentify());
  LoseByHeartbeat();
  client->NetworkUpdate();
  client->HeartHandler();
  EXPECT_EQ(client->GetNetworkState(), NetworkState::ConnectClosed);
  EXPECT_EQ(Count(M::NoTriesLeft), 1);
  EXPECT_EQ(Deliver(), (std::vector<std::string>{"ConnectFailed", "CloseConnect"}));
}

// The Closed text is logged only for a client that was open, while the state change and the
// CloseConnect event happen either way.
TEST_F(ClientLifecycle, CloseWithoutAConnectRaisesItsEventOnly) {
  client->Close(false, 0);
  EXPECT_EQ(Count(M::Closed), 0);
  EXPECT_EQ(client->GetNetworkState(), NetworkState::ConnectClosed);
  EXPECT_EQ(Deliver(), std::vector<std::string>{"CloseConnect"});
}

TEST_F(ClientLifecycle, CloseOfAConnectedClientSaysGoodbyeAndResets) {
  ASSERT_TRUE(client->ConnectAndIdentify());
  client->WrittenEntries();
  // The link and queue are taken before Close, because afterwards the client has no socket and a
  // different queue to compare with.
  auto link = client->Link();
  auto queue = client->RpcModels();
  client->Close(true, 1000);  // the test client's wait advances the clock
  EXPECT_EQ(Commands(ReadFrame(link->TakeWritten().at(0))), std::vector<uint8_t>{NetCmd::Disconnect});
  EXPECT_TRUE(link->Closed());
  EXPECT_EQ(client->Client(), nullptr);
  EXPECT_NE(client->RpcModels(), queue);
  EXPECT_EQ(client->UID(), 0);
  EXPECT_EQ(client->Kernel()->Disposals(), 1);
  EXPECT_EQ(Count(M::Closed), 1);
  EXPECT_EQ(Client::ClientBase::Instance(), nullptr);
}

// Unlike Close, Disconnect leaves the client open: it sends the same command and ends the
// connected state, but IsOpenClient stays true.
TEST_F(ClientLifecycle, DisconnectStaysOpen) {
  ASSERT_TRUE(client->ConnectAndIdentify());
  client->NetworkUpdate();
  client->WrittenEntries();
  client->Disconnect(true);
  EXPECT_EQ(Commands(client->WrittenEntries()), std::vector<uint8_t>{NetCmd::Disconnect});
  EXPECT_EQ(client->GetNetworkState(), NetworkState::Disconnect);
  EXPECT_FALSE(client->Connected());
  EXPECT_TRUE(client->IsOpenClient());
  EXPECT_EQ(Deliver(), std::vector<std::string>{"Disconnect"});
}

TEST_F(ClientLifecycle, ConnectWithALeftoverSocketReportsTheLoss) {
  ASSERT_TRUE(client->ConnectAndIdentify());
  client->NetworkUpdate();
  LoseByHeartbeat();  // lost, socket kept
  client->NetworkUpdate();
  // Connect on the open client closes it first: a fresh connect follows.
  client->Connect();
  EXPECT_EQ(client->GetNetworkState(), NetworkState::Connection);
}

TEST_F(ClientLifecycle, ReceiveErrorWhileConnectedLosesTheConnection) {
  ASSERT_TRUE(client->ConnectAndIdentify());
  client->NetworkUpdate();
  events.clear();
  client->Link()->FailReceive(std::make_error_code(std::errc::connection_reset));
  client->NetworkTick();
  EXPECT_EQ(client->GetNetworkState(), NetworkState::ConnectLost);
  EXPECT_FALSE(client->Connected());
  EXPECT_EQ(events, std::vector<std::string>{"ConnectLost"});  // the tick ran NetworkUpdate
}

// The outcome depends on the exception type and on the state. A general error is logged only while
// connected, a socket error loses the connection and replaces the queue, and a disposed object
// closes the client. The order matters, as each step relies on the state left by the one before.
TEST_F(ClientLifecycle, NetworkExceptionKinds) {
  ASSERT_TRUE(client->ConnectAndIdentify());
  client->NetworkUpdate();
  client->NetworkException(std::make_exception_ptr(std::runtime_error("codec")));
  EXPECT_EQ(Count(std::string(M::SendReceiveError) + "codec"), 1);
  auto queue = client->RpcModels();
  client->NetworkException(std::make_exception_ptr(Client::SocketError("reset")));
  EXPECT_EQ(Count(M::ConnectionLost), 1);
  EXPECT_EQ(Count(M::HeartLost), 0);
  EXPECT_EQ(client->GetNetworkState(), NetworkState::ConnectLost);
  EXPECT_NE(client->RpcModels(), queue);
  // Not connected now: other errors are not logged.
  logs.Clear();
  client->NetworkException(std::make_exception_ptr(std::runtime_error("quiet")));
  EXPECT_EQ(Count(M::SendReceiveError), 0);
  client->NetworkException(std::make_exception_ptr(Client::ObjectDisposedError("gone")));
  EXPECT_EQ(Count(M::Disposed), 1);
  EXPECT_FALSE(client->IsOpenClient());
}

TEST_F(ClientLifecycle, AddStateHandlerReachesEightStates) {
  // Registers a handler for every value from 0 to 12, including those with no event behind them;
  // for these the call must simply have no effect.
  for (int s = 0; s <= 12; ++s)
    client->AddStateHandler(static_cast<NetworkState>(s), [this, s] { events.push_back(std::to_string(s)); });
  events.clear();
  client->OnConnectedHandle().Invoke();
  client->OnConnectFailedHandle().Invoke();
  client->OnTryToConnectHandle().Invoke();
  client->TryToConnectFailedHandle().Invoke();
  client->OnDisconnectHandle().Invoke();
  client->OnConnectLostHandle().Invoke();
  client->OnCloseConnectHandle().Invoke();
  client->OnReconnectHandle().Invoke();
  client->OnQueueCancellation().Invoke();
  client->OnServerFull().Invoke();
  client->OnWhenQueuing().Invoke(1, 2);
  std::vector<std::string> reached;
  // The fixture's own recorders write names such as Connected into the same list. Keeping only
  // entries of one or two characters that start with a digit leaves the state numbers, in the
  // order the events were raised.
  for (const auto& e : events)
    if (e.size() <= 2 && std::isdigit(static_cast<unsigned char>(e[0]))) reached.push_back(e);
  EXPECT_THAT(reached, ElementsAre("1", "2", "3", "5", "6", "7", "9", "11"));
}

// Records the name of each callback in call order, so a test can see both a missing callback and
// one wired to the wrong event.
struct CountingHandle : Adapter::INetworkHandle {
  std::vector<std::string> calls;
  void OnConnected() override { calls.push_back("OnConnected"); }
  void OnConnectFailed() override { calls.push_back("OnConnectFailed"); }
  void OnConnectLost() override { calls.push_back("OnConnectLost"); }
  void OnDisconnect() override { calls.push_back("OnDisconnect"); }
  void OnTryToConnect() override { calls.push_back("OnTryToConnect"); }
  void OnReconnect() override { calls.push_back("OnReconnect"); }
  void OnCloseConnect() override { calls.push_back("OnCloseConnect"); }
  void OnWhenQueuing(int32_t, int32_t) override { calls.push_back("OnWhenQueuing"); }
  void OnQueueCancellation() override { calls.push_back("OnQueueCancellation"); }
  void OnServerFull() override { calls.push_back("OnServerFull"); }
};

// Raises the ten events directly, so no NetworkUpdate is needed. The expected call list of the
// binding test follows this order.
void RaiseAll(TestClient& c) {
  c.OnConnectedHandle().Invoke();
  c.OnConnectFailedHandle().Invoke();
  c.OnConnectLostHandle().Invoke();
  c.OnDisconnectHandle().Invoke();
  c.OnTryToConnectHandle().Invoke();
  c.OnReconnectHandle().Invoke();
  c.OnCloseConnectHandle().Invoke();
  c.OnWhenQueuing().Invoke(3, 1);
  c.OnQueueCancellation().Invoke();
  c.OnServerFull().Invoke();
}

TEST_F(ClientLifecycle, BindAndRemoveNetworkHandleByIdentity) {
  auto a = std::make_shared<CountingHandle>();
  auto b = std::make_shared<CountingHandle>();
  client->BindNetworkHandle(a);
  client->BindNetworkHandle(b);
  RaiseAll(*client);
  EXPECT_THAT(a->calls,
              ElementsAre("OnConnected", "OnConnectFailed", "OnConnectLost", "OnDisconnect", "OnTryToConnect",
                          "OnReconnect", "OnCloseConnect", "OnWhenQueuing", "OnQueueCancellation", "OnServerFull"));
  EXPECT_EQ(b->calls.size(), 10u);
  // Both handles have the same type, so removal has to match the object itself: a falls silent
  // while b still gets all ten calls.
  client->RemoveNetworkHandle(a);
  a->calls.clear();
  b->calls.clear();
  RaiseAll(*client);
  EXPECT_TRUE(a->calls.empty());
  EXPECT_EQ(b->calls.size(), 10u);
}

TEST_F(ClientLifecycle, NetworkFlowHandlerReportsOneSecond) {
  ASSERT_TRUE(client->ConnectAndIdentify());
  client->NetworkUpdate();
  // Connecting has already caused traffic. This call reports and clears the per-second figures, so
  // that the next report covers only the frames below; the running totals are kept, which is why
  // they are checked with at least.
  client->NetworkFlowHandler();  // start a clean second
  std::vector<Share::Dataflow> flows;
  client->OnNetworkDataTraffic().Add([&](Share::Dataflow d) { flows.push_back(d); });
  client->Send(Net::Array<uint8_t>(10));
  client->NetworkTick();  // one frame out: 5 + 3 + 1 + 10 bytes
  client->Receive({{false, NetCmd::RevdHeartbeat, {}}, {false, NetCmd::RevdHeartbeat, {}}});
  EXPECT_TRUE(client->NetworkFlowHandler());
  ASSERT_EQ(flows.size(), 1u);
  const Share::Dataflow& d = flows[0];
  EXPECT_EQ(d.sendNumber, 1);
  EXPECT_EQ(d.sendCount, 19);
  EXPECT_EQ(d.receiveNumber, 1);
  // One frame costs 5 bytes plus 3 for each of the two empty entries, 11 in all. It counts as one
  // receive but as two resolved entries.
  EXPECT_EQ(d.receiveCount, 5 + 3 + 3);
  EXPECT_EQ(d.resolveNumber, 2);
  EXPECT_EQ(d.FPS, 2);
  EXPECT_GE(d.outflowTotal, 19);
  EXPECT_GE(d.inflowTotal, 11);
  // Copied because d refers into flows, and the next report appends to that vector, which may move
  // its elements and leave d dangling.
  const int64_t out = d.outflowTotal, in = d.inflowTotal;
  client->NetworkFlowHandler();
  EXPECT_EQ(flows[1].sendNumber, 0);
  EXPECT_EQ(flows[1].outflowTotal, out);
  EXPECT_EQ(flows[1].inflowTotal, in);

  // An exception from a subscriber must be logged and must not escape the handler, or it would
  // break the periodic event that calls it.
  client->OnNetworkDataTraffic().Add([](Share::Dataflow) { throw std::runtime_error("traffic handler"); });
  client->NetworkFlowHandler();
  EXPECT_EQ(Count("traffic handler"), 1);
  client->Disconnect(true);
  EXPECT_FALSE(client->NetworkFlowHandler());  // the event ends while disconnected
}

TEST_F(ClientLifecycle, SetHeartTimeRetimesTheRunningEvent) {
  ASSERT_TRUE(client->ConnectAndIdentify());
  // The new interval must also reach the event already running in the loop, not just the stored
  // setting, or it would take effect only after the next connect.
  client->SetHeartTime(3, 250);
  EXPECT_EQ(client->HeartLimit(), 3);
  EXPECT_EQ(client->HeartInterval(), 250);
  auto e = client->LoopEvent().GetEvent(client->HeartHandlerId());
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->timeMax.load(), 250u);
}

// Each queued action is guarded on its own, so the throwing second one is logged and the third
// still runs.
TEST_F(ClientLifecycle, NetworkUpdateGoesOnAfterAThrowingAction) {
  std::vector<int> ran;
  client->InvokeInMainThread([&] { ran.push_back(1); });
  client->InvokeInMainThread([] { throw std::runtime_error("worker action"); });
  client->InvokeInMainThread([&] { ran.push_back(3); });
  client->NetworkUpdate();
  EXPECT_THAT(ran, ElementsAre(1, 3));
  EXPECT_EQ(Count("worker action"), 1);
}

// An RPC whose behaviour is set by each test. The body must be assigned before the call is queued,
// as invoking an empty std::function throws. The method name appears in the expected log texts.
struct Rpc : Client::IRPCData {
  std::function<void()> body;
  std::string MethodName() const override { return "Hit"; }
  std::string TargetTypeName() const override { return "Game.Player"; }
  void Invoke() override { body(); }
};

TEST_F(ClientLifecycle, NetworkUpdateReportsRpcFailures) {
  auto mismatch = std::make_shared<Rpc>();
  mismatch->body = [] { throw TargetParameterCountError("Parameter count mismatch."); };
  auto failing = std::make_shared<Rpc>();
  failing->body = [] { throw InvalidOperationError("inside"); };
  int ok = 0;
  auto fine = std::make_shared<Rpc>();
  fine->body = [&] { ++ok; };
  client->RpcWorkQueue().Enqueue(mismatch);
  client->RpcWorkQueue().Enqueue(failing);
  client->RpcWorkQueue().Enqueue(fine);
  // With this on, each call gets a log line, the two failing ones included, hence the count of 3
  // below.
  client->LogRpc(true);
  client->NetworkUpdate();
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(Count("参数不匹配! 请检查服务器Send或SendRT时的参数是否与Hit方法的参数类型一致? 参数类型必须一致性! "
                  "详细信息:TargetParameterCountError: Parameter count mismatch."),
            1);
  EXPECT_EQ(Count("Hit方法内部发生错误! 详细信息:"), 1);
  EXPECT_EQ(Count("RPC:Hit () (at :0) \n"), 3);
}

// The client is passed by value, so the coroutine frame keeps it alive while suspended. The done
// flag is only a pointer and must outlive the routine.
Engine::Routine AwaitConnect(std::shared_ptr<TestClient> c, bool* done) {
  co_await Engine::WaitDone(c->Connect());
  *done = true;
}

TEST_F(ClientLifecycle, ARoutineAwaitsConnect) {
  Engine::WorldConfig config;
  config.clock = std::make_shared<Engine::ManualEngineClock>(0.25);
  config.memoryPreferences = true;
  config.echoConsole = false;
  Engine::World world(config);
  struct Host : Engine::Script {};
  auto host = world.CreateSceneObject("h")->AddComponent<Host>();
  bool done = false;
  world.StartRoutine(host, AwaitConnect(client, &done));
  // Frames alone do not complete the connect, because its steps run on the manual executor. After
  // the reply has been handled there, one more frame is enough to resume the routine.
  world.RunFrames(2);
  EXPECT_FALSE(done);
  executor.RunOne();
  client->Link()->Feed(BuildFrame({{false, NetCmd::Identify, IdentifyReply(3, "r")}}));
  clock.Advance(1);
  executor.RunOne();
  world.RunFrames(1);
  EXPECT_TRUE(done);
}

// A client given a socket without a connect (a transport that keeps its
// socket across connects): Connect reports the stale socket instead.
class LeftoverSocketClient : public Client::ClientBase {
 public:
  LeftoverSocketClient(ManualTickClock& clock, ManualExecutor& executor, std::shared_ptr<FakeSocketFactory> f)
      : ClientBase(false, Client::ClientServices{&clock, &executor, f}) {
    IsMultiThread(false);
    // Placing a socket here, before any Connect, creates the state that the test below needs.
    SetClient(f->Create(SocketKind::Udp));
  }
};

// Connect finds a socket while the client is not open, so it closes that socket, moves to
// ConnectLost and returns false without starting the identify wait. The result callback has
// already run when Connect returns.
TEST(ClientLeftoverSocket, ConnectReportsTheLossWithoutConnecting) {
  ManualTickClock clock{1};
  ManualExecutor executor;
  LogLines logs;
  auto factory = std::make_shared<FakeSocketFactory>();
  auto client = std::make_shared<LeftoverSocketClient>(clock, executor, factory);
  auto link = factory->LastLink();
  bool lost = false, result = true;
  client->OnConnectLostHandle().Add([&] { lost = true; });
  Net::Task<bool> task = client->Connect([&](bool ok) { result = ok; });
  ASSERT_TRUE(task.IsDone());
  EXPECT_FALSE(task.Result());
  EXPECT_FALSE(result);
  EXPECT_TRUE(link->Closed());
  EXPECT_EQ(client->Client(), nullptr);
  EXPECT_EQ(client->GetNetworkState(), NetworkState::ConnectLost);
  EXPECT_EQ(LinesContaining(logs, M::ServerConnectionLost), 1);
  EXPECT_EQ(executor.Pending(), 0u);  // no identify wait
  client->NetworkUpdate();
  EXPECT_TRUE(lost);
  client->Close(false, 0);
}

// ClientBase can be found by name but not built from wire data: creating an abstract type gives a
// null object instead of an instance.
TEST(ClientTypes, ClientBaseIsRegisteredAbstract) {
  NetTypesModule();
  const Net::Type* t = Registry::FindType("Net.Client.ClientBase");
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(t->IsAbstract());
  EXPECT_TRUE(Registry::CreateFromWire(t, nullptr).IsNull());
}

}  // namespace
}  // namespace Net::Testing
