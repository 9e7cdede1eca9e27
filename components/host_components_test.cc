/*
 * Checks the host components (ClientManager, NetworkManager, SerializeAdapter, NetworkTime) and
 * the Host functions beneath them. The tests build scene objects in a quiet Engine::World, set
 * fields, and drive the creation, start and destruction hooks by activating objects, pumping
 * frames and destroying them. Where a connection is needed, a SceneClient takes the place of a
 * socket client, and a resolver lambda can replace the name lookup. Log handlers and the resolver
 * are process-wide, so what one test binds has to be gone before the next.
 */
#include <gtest/gtest.h>

#include <optional>
#include <set>

#include "components/client_manager.h"
#include "components/component_types.h"
#include "components/host_types.h"
#include "components/network_manager.h"
#include "components/network_time.h"
#include "components/serialize_adapter.h"
#include "components/testdata/scene_client.h"
#include "components/testdata/scene_world.h"
#include "net/client/tcp_client.h"
#include "net/protocol/serialize_adapters.h"
#include "net/rpc/rpc_mark.h"
#include "serialize/net_cmd.h"
#include "platform/core/errors.h"
#include "platform/reflection/registry.h"
#include "runtime/logging/n_debug.h"

namespace Net::Component {
namespace {

using Engine::LogLevel;
using Testing::QuietWorld;
using Testing::SceneClient;

class HostTest : public ::testing::Test {
 protected:
  void SetUp() override { ComponentTypesModule(); }
  void TearDown() override {
    // A resolver lambda may capture locals of the test by reference, and those no longer exist at
    // this point. The reset comes before Quit() so that no hook can still call it.
    Host::SetResolver(nullptr);
    world.Quit();  // the destruction hooks close the clients
  }
  std::vector<std::string> Texts(LogLevel level) { return world.GetConsole().Texts(level); }
  bool Logged(LogLevel level, const std::string& part) {
    for (const auto& t : Texts(level))
      if (t.find(part) != std::string::npos) return true;
    return false;
  }
  Engine::Ref<ClientManager> Manager(bool startConnect = false) {
    auto m = world.CreateSceneObject("host")->AddComponent<ClientManager>();
    // Set after AddComponent() but before a frame can run the start hook, so by default a test's
    // manager connects only when the test asks for it.
    m->startConnect = startConnect;
    return m;
  }
  Engine::World world{QuietWorld()};
};

TEST_F(HostTest, DefaultClientSettings) {
  auto m = Manager();
  EXPECT_EQ(m->ip, "127.0.0.1");
  EXPECT_EQ(m->port, 9543);
  EXPECT_TRUE(m->mainInstance);
  EXPECT_TRUE(world.RunInBackground());
  // client() makes the client on first use, and the last check of this test shows that a later
  // call returns the same one. IsMultiThread() is true below because Configure() passes on
  // singleThread negated.
  auto c = m->client();
  ASSERT_NE(std::dynamic_pointer_cast<Client::TcpClient>(c), nullptr);
  EXPECT_TRUE(c->UseStageThread());
  EXPECT_EQ(c->host(), "127.0.0.1");
  EXPECT_EQ(c->port(), 9543);
  EXPECT_TRUE(c->LogRpc());
  EXPECT_TRUE(c->IsMultiThread());
  EXPECT_EQ(c->ReconnectCount(), 10);
  EXPECT_EQ(c->ReconnectInterval(), 2000);
  EXPECT_EQ(c->HeartLimit(), 5);
  EXPECT_EQ(c->HeartInterval(), 1000);
  EXPECT_EQ(m->client(), c);
}

// Kcp and Rlp fail at different steps of Host::CreateClient(). The lookup of KcpClient gives null,
// hence GeneralError; the Rlp class is found but has no public constructor taking a bool, hence
// InvalidOperationError. Neither failure stores a client, so the next call to client() tries
// again.
TEST_F(HostTest, TransportsWithoutAUsableClassKeepNoClient) {
  auto m = Manager(true);
  m->protocol = TransportProtocol::Kcp;
  world.PumpFrame();  // the start hook connects and fails
  EXPECT_TRUE(Logged(LogLevel::Error, "找不到类型:Net.Client.KcpClient"));
  EXPECT_TRUE(Logged(LogLevel::Error, "请导入:Kcp协议!!!"));
  EXPECT_EQ(m->StoredClient(), nullptr);
  try {
    m->client();
    FAIL();
  } catch (const GeneralError& e) {
    EXPECT_EQ(e.Message(), "请导入:Kcp协议!!!");
  }
  m->protocol = TransportProtocol::Rlp;
  EXPECT_THROW(m->client(), InvalidOperationError);
  EXPECT_EQ(m->StoredClient(), nullptr);
}

TEST_F(HostTest, LogModesBindAndUnbindTheConsole) {
  struct Case {
    LogMode mode;
    std::optional<LogLevel> log, warning, error;
  };
  // The columns give the console level at which a plain message, a warning and an error arrive;
  // empty means no handler wrote it. With WarnAndError a plain message stays at Log while a
  // warning arrives as Error.
  const Case cases[] = {
      {LogMode::None, {}, {}, {}},
      {LogMode::Default, LogLevel::Log, LogLevel::Warning, LogLevel::Error},
      {LogMode::LogAll, LogLevel::Log, LogLevel::Log, LogLevel::Log},
      {LogMode::LogAndWarning, LogLevel::Log, LogLevel::Log, LogLevel::Error},
      {LogMode::WarnAndError, LogLevel::Log, LogLevel::Error, LogLevel::Error},
      {LogMode::OnlyError, {}, {}, LogLevel::Error},
      {LogMode::OnlyWarnAndError, {}, LogLevel::Error, LogLevel::Error},
  };
  // The level a bound handler wrote `text` at ("[time][Level] text").
  auto boundLevel = [&](const std::string& text) -> std::optional<LogLevel> {
    // The size test must come first: it keeps text[0] and the subtraction in compare() in range.
    // The leading bracket tells a handler's line from bare text, and only the end is compared
    // because the time in front varies.
    for (const auto& line : world.GetConsole().Lines())
      if (line.text.size() > text.size() && line.text[0] == '[' &&
          line.text.compare(line.text.size() - text.size(), text.size(), text) == 0)
        return line.level;
    return std::nullopt;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    auto m = Manager();
    m->logMode = c.mode;
    world.PumpFrame();
    world.GetConsole().Clear();
    NDebug::Log(" bound-log");
    NDebug::LogWarning(" bound-warning");
    NDebug::LogError(" bound-error");
    EXPECT_EQ(boundLevel(" bound-log"), c.log);
    EXPECT_EQ(boundLevel(" bound-warning"), c.warning);
    EXPECT_EQ(boundLevel(" bound-error"), c.error);
    // Destruction has to unbind the handlers. Otherwise they would add up over the cases, and a
    // manager still alive would make the next one a duplicate.
    world.DestroyNow(m->GetSceneObject());
    EXPECT_EQ(NDebug::LogHandle().Count() + NDebug::LogWarningHandle().Count() + NDebug::LogErrorHandle().Count(), 0u);
  }
}

TEST_F(HostTest, DuplicateHostsLeaveTheLiveOneAlone) {
  auto m = Manager();
  world.PumpFrame();
  auto dup = world.CreateSceneObject("dup")->AddComponent<ClientManager>();
  world.PumpFrame();
  EXPECT_TRUE(dup->IsDestroyed());
  EXPECT_FALSE(dup->mainInstance);
  EXPECT_TRUE(ClientManager::Instance() == m);
  EXPECT_EQ(NDebug::LogHandle().Count(), 1u);  // the duplicate's destruction unbound nothing

  auto nm = world.CreateSceneObject("nm")->AddComponent<NetworkManager>();
  world.PumpFrame();
  auto nmDup = world.CreateSceneObject("nmDup")->AddComponent<NetworkManager>();
  world.PumpFrame();
  EXPECT_TRUE(nmDup->IsDestroyed());
  // One handler comes from the live ClientManager and one from the live NetworkManager; the two
  // duplicates add none.
  EXPECT_EQ(NDebug::LogHandle().Count(), 2u);

  // A duplicate adapter installs nothing (this one has no ClientManager to
  // install on, and would fail if it tried).
  auto a = m->GetSceneObject()->AddComponent<SerializeAdapter>();
  auto aDup = world.CreateSceneObject("aDup")->AddComponent<SerializeAdapter>();
  aDup->type = SerializeAdapterType::Binary3;
  world.PumpFrame();
  EXPECT_TRUE(aDup->IsDestroyed());
  EXPECT_FALSE(Logged(LogLevel::Error, "Object reference not set"));
}

TEST_F(HostTest, AdapterIsInstalledBeforeStartWithTheComponentsPassword) {
  auto object = world.CreateSceneObject("host");
  // Creation hooks wait while the object is inactive, so type, isEncrypt and password can be set
  // before the adapter is installed. ClientManager is attached first because the adapter needs one
  // to install on.
  object->SetActive(false);
  auto m = object->AddComponent<ClientManager>();
  m->startConnect = false;
  auto a = object->AddComponent<SerializeAdapter>();
  EXPECT_EQ(a->password, 75318642);
  a->type = SerializeAdapterType::Binary3;
  a->isEncrypt = true;
  a->password = 12345678;
  object->SetActive(true);  // creation hooks, in attach order
  ASSERT_NE(m->StoredClient(), nullptr);
  // No frame has been pumped, so the start hook, which can connect, has not run: the adapter is in
  // place before a first connection.
  EXPECT_FALSE(m->IsStarted());
  auto installed = std::dynamic_pointer_cast<Adapter::SerializeAdapter3>(m->StoredClient()->SerializeAdapter());
  ASSERT_NE(installed, nullptr);
  EXPECT_TRUE(installed->IsEncrypt());
  EXPECT_EQ(installed->Password(), 12345678);

  auto bare = world.CreateTemplate("bare");  // not in a scene: no creation hook
  auto lone = bare->AddComponent<SerializeAdapter>();
  lone->type = SerializeAdapterType::Binary;
  EXPECT_THROW(lone->Init(), NullReferenceError);
  lone->type = SerializeAdapterType::Default;
  EXPECT_NO_THROW(lone->Init());
}

TEST_F(HostTest, ResolverKeepsTheSocketsFamilyAndSpreadsConnects) {
  // With only IPv6 answers the filter in PickHost() leaves nothing, and the name comes back
  // unchanged. The second list below loses one of its four entries, which leaves three to pick
  // from.
  Host::SetResolver([](const std::string&) {
    return std::vector<std::string>{"::1", "fe80::1"};
  });
  EXPECT_EQ(Host::PickHost("game.test"), "game.test");
  Host::SetResolver([](const std::string&) {
    return std::vector<std::string>{"127.0.0.1", "::1", "127.0.0.2", "127.0.0.3"};
  });
  auto m = Manager();
  m->ip = "game.test";
  auto c = SceneClient::Create();
  m->client(c);
  std::set<std::string> reached;
  // The pick is random, so the loop runs until all three have turned up. With even odds, the
  // chance of still missing one after 200 connects is about 3 times (2/3) to the power 200, far
  // below one in a billion.
  for (int i = 0; i < 200 && reached.size() < 3; ++i) {
    m->Connect();
    reached.insert(c->host());
  }
  EXPECT_EQ(reached, (std::set<std::string>{"127.0.0.1", "127.0.0.2", "127.0.0.3"}));
}

TEST_F(HostTest, ConnectSendsOneCommand12AndRegistersTheHost) {
  auto m = Manager();
  auto c = SceneClient::Create();
  m->client(c);
  auto task = m->Connect();
  ASSERT_TRUE(task.IsDone());
  EXPECT_TRUE(task.Result());
  // The task is already done, but the command is sent from the callback, so it is not in the queue
  // until this call has run.
  c->NetworkUpdate();  // the connect callback runs on the engine thread
  auto queue = c->RpcModels();
  Share::RPCModel model;
  int twelves = 0;
  while (queue->TryDequeue(model))
    if (model.cmd == Share::NetCmd::OtherCmd && model.buffer.Length() == 1 && model.buffer[0] == 0) ++twelves;
  EXPECT_EQ(twelves, 1);
  EXPECT_TRUE(ClientManager::IsLocal(c->UID()));
  EXPECT_FALSE(ClientManager::IsLocal(c->UID() + 1));
}

TEST_F(HostTest, StaticShortcutsNeedTheirHost) {
  EXPECT_THROW(ClientManager::UID(), NullReferenceError);
  EXPECT_FALSE(ClientManager::IsLocal(5));
  EXPECT_FALSE(ClientManager::IsLocal("id"));
  EXPECT_THROW(NetworkManager::CallStage([] {}), NullReferenceError);
  EXPECT_NO_THROW(NetworkManager::RemoveRpcTwo(Net::Object()));
  EXPECT_NO_THROW(NetworkManager::RemoveRpc(-1, Net::Object()));
  auto m = Manager();
  // Without a host IsLocal() answers false, but once a host exists it needs that host's client and
  // throws while there is none. Neither it nor Send() makes a client on demand the way client()
  // does.
  EXPECT_THROW(ClientManager::IsLocal(5), NullReferenceError);  // no client made yet
  EXPECT_THROW(m->Send(Net::Array<uint8_t>{1}), NullReferenceError);
}

// A target with one hashed RPC method.
struct HashTarget {
  int hits = 0;
  void Hit() { ++hits; }
};

TEST_F(HostTest, NetworkManagerConnectsInOrderAndPumpsExistingClients) {
  std::vector<std::string> resolved;
  Host::SetResolver([&](const std::string& host) {
    resolved.push_back(host);
    // An empty answer makes PickHost() fall back to the name it was given, so this resolver only
    // records which records connect and in what order.
    return std::vector<std::string>{};
  });
  auto object = world.CreateSceneObject("nm");
  object->SetActive(false);
  auto nm = object->AddComponent<NetworkManager>();
  std::vector<std::shared_ptr<SceneClient>> made;
  for (int i = 0; i < 3; ++i) {
    auto r = std::make_shared<ClientGourp>();
    r->ip = "host" + std::to_string(i);
    r->startConnect = i != 1;
    if (i != 1) {
      made.push_back(SceneClient::Create());
      r->Client(made.back());
    }
    nm->clients.push_back(r);
  }
  object->SetActive(true);
  world.PumpFrame();
  EXPECT_EQ(resolved, (std::vector<std::string>{"host0", "host2"}));
  EXPECT_EQ(nm->clients[1]->_client, nullptr);

  // CallStage queues on record 0; DispatcherRpc runs on record 1.
  int staged = 0;
  NetworkManager::CallStage([&] { ++staged; });
  auto second = SceneClient::Create();
  nm->Set(1, second);
  static const Net::Module& game = Net::Registry::LoadModule("Game.Host", [](ModuleBuilder& m) {
    m.Type<HashTarget>("Game.HashTarget").Method("Hit", &HashTarget::Hit, Share::RPC{.hash = 77});
  });
  (void)game;
  auto target = std::make_shared<HashTarget>();
  NetworkManager::AddRpcTwo(Net::Object::Box(target));
  second->Connect("127.0.0.1", 9543);
  NetworkManager::DispatcherRpc(Share::RpcHash{77}, {});
  world.PumpFrame();
  EXPECT_EQ(staged, 1);
  EXPECT_EQ(target->hits, 1);
  EXPECT_TRUE(made[0]->WorkerQueue().IsEmpty());
  NetworkManager::RemoveRpcTwo(Net::Object::Box(target));
}

TEST_F(HostTest, SendClockCadence) {
  // At 60 frames a second a frame lasts 16.7 ms, so two frames just reach the 33.3 ms gap; float
  // rounding can push a send to the third frame, and 120 / 3 gives the lower bound of 40. At 20 a
  // frame lasts 50 ms, longer than the gap, so each of the 120 frames can send.
  for (double fps : {60.0, 20.0}) {
    SCOPED_TRACE(fps);
    Engine::World w(QuietWorld(1.0 / fps));
    w.CreateSceneObject("time")->AddComponent<NetworkTime>();
    std::vector<float> sent;
    for (int i = 0; i < 120; ++i) {
      w.PumpFrame();
      if (NetworkTime::CanSent()) sent.push_back(w.Time());
    }
    for (size_t i = 1; i < sent.size(); ++i) EXPECT_GE(sent[i] - sent[i - 1], 0.033333335f - 1e-6f);
    if (fps == 20.0)
      EXPECT_EQ(sent.size(), 120u);
    else
      EXPECT_GE(sent.size(), 40u);
  }
}

}  // namespace
}  // namespace Net::Component
