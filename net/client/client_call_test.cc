/*
 * Checks how a client's Call tasks end: by a reply, by their deadline, or by an immediate fault. A
 * test issues calls, hands replies to PushRpcData or moves the manual clock, then runs a world
 * frame and inspects the task. Registered methods run later, in NetworkUpdate, so Caller's list
 * shows whether a reply also went on to its ordinary targets.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "net/client/client_base.h"
#include "net/rpc/call_site_rpc_adapter.h"
#include "net/rpc/rpc_mark.h"
#include "net/testdata/log_lines.h"
#include "net/testdata/test_client.h"
#include "platform/engine/world.h"
#include "platform/reflection/registry.h"
#include "platform/text/to_text.h"

namespace Net::Testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

struct Caller {
  std::vector<std::string> calls;
  void Hit(int32_t n) { calls.push_back("Hit " + ToText(n)); }
};

// SetUp runs this for each test, but the function-local static loads the module once per process.
void Register() {
  static const bool once = [] {
    Registry::LoadModule("ClientCallTest", [](ModuleBuilder& m) {
      m.Type<Caller>("CallTest.Caller").DefaultCtor().Method("Hit", &Caller::Hit, Share::RPC{});
    });
    return true;
  }();
  (void)once;
}

Engine::WorldConfig Quiet() {
  Engine::WorldConfig c;
  c.clock = std::make_shared<Engine::ManualEngineClock>(0.25);
  c.memoryPreferences = true;
  c.echoConsole = false;
  return c;
}

Net::Array<Net::Object> One(int32_t v) {
  Net::Array<Net::Object> a(1);
  a[0] = Net::Object::Box(v);
  return a;
}

class ClientCall : public ::testing::Test {
 protected:
  void SetUp() override {
    Register();
    client->AddRpc(caller);
  }
  void TearDown() override { client->Close(false, 0); }
  void Reply(const std::string& func, int32_t v = 3) {
    client->PushRpcData(Share::RPCModel(1, func, One(v), true, true));
  }
  // EXPECT_TRUE does not stop the test, so the second check keeps Result() from being asked of an
  // unfinished task.
  std::shared_ptr<Share::RPCModelTask> Done(const Client::ClientBase::CallTask& t) {
    EXPECT_TRUE(t.IsDone());
    return t.IsDone() ? t.Result() : nullptr;
  }

  LogLines logs;
  ManualTickClock clock{1000};
  ManualExecutor executor;
  // Built from clock and executor, so both must stay declared above it: members are initialized in
  // declaration order and destroyed in reverse.
  std::shared_ptr<TestClient> client = TestClient::Create(clock, executor, true);
  std::shared_ptr<Caller> caller = std::make_shared<Caller>();
  Engine::World world{Quiet()};
};

TEST_F(ClientCall, TimeOutsEndAtTheirDeadlineFrameByFrame) {
  struct Case {
    uint32_t start;
    int32_t timeout;
    uint32_t wait;  // ms until the deadline is reached
  };
  // A time-out of 0 waits as long as 5000 does, and -1 waits INT32_MAX ms. The last two starts
  // test tick arithmetic: 0xFFFFFFF0 plus INT32_MAX wraps to 0x7FFFFFEF, and 0x7FFFFFF0 plus 100
  // crosses the sign bit to 0x80000054.
  for (const Case& c :
       {Case{1000, 5000, 5000}, Case{1000, 0, 5000}, Case{0xFFFFFFF0u, -1, INT32_MAX}, Case{0x7FFFFFF0u, 100, 100}}) {
    clock.Set(c.start);
    auto t = client->Call("Hit", c.timeout, One(1));  // disconnected: nothing is sent
    world.RunFrames(1);
    EXPECT_FALSE(t.IsDone());
    // For the first case the clock now reads 5999, one short of the deadline at 6000.
    clock.Advance(c.wait - 1);
    world.RunFrames(1);
    EXPECT_FALSE(t.IsDone()) << c.timeout;
    clock.Advance(1);
    world.RunFrames(1);
    auto task = Done(t);
    ASSERT_NE(task, nullptr);
    // A timed-out task is done yet not completed; callers tell a reply from a time-out by this
    // flag.
    EXPECT_FALSE(task->IsCompleted());
  }
  // Another negative time-out: already reached, no frame needed.
  auto t = client->Call("Hit", -5, One(1));
  EXPECT_TRUE(t.IsDone());
}

// Replies go to waiting calls in call order: 5 settles a while b keeps waiting for 6. Interception
// also keeps both from Caller.
TEST_F(ClientCall, InterceptingCallsTakeOneReplyEach) {
  auto a = client->Call("Hit", 1000, true, One(1));
  auto b = client->Call("Hit", 1000, true, One(1));
  Reply("Hit", 5);
  world.RunFrames(1);
  auto ta = Done(a);
  ASSERT_NE(ta, nullptr);
  EXPECT_TRUE(ta->IsCompleted());
  EXPECT_EQ(ta->model().pars[0].To<int32_t>(), 5);
  EXPECT_FALSE(b.IsDone());
  Reply("Hit", 6);
  world.RunFrames(1);
  EXPECT_EQ(Done(b)->model().pars[0].To<int32_t>(), 6);
  client->NetworkUpdate();
  EXPECT_THAT(caller->calls, IsEmpty());
}

// One reply settles both waiting tasks, and Hit still runs once with its value.
TEST_F(ClientCall, NonInterceptingCallsShareOneReplyAndTheMethodsRun) {
  auto a = client->Call("Hit", 1000, false, One(1));
  auto b = client->Call("Hit", 1000, false, One(1));
  Reply("Hit", 7);
  world.RunFrames(1);
  EXPECT_TRUE(Done(a)->IsCompleted());
  EXPECT_TRUE(Done(b)->IsCompleted());
  client->NetworkUpdate();
  EXPECT_THAT(caller->calls, ElementsAre("Hit 7"));
}

// The deadline is 1010 and the reply arrives at 1011, so it cannot complete the task and goes to
// Hit instead.
TEST_F(ClientCall, ALateReplyIsDroppedAndReachesTheMethods) {
  auto a = client->Call("Hit", 10, One(1));
  clock.Advance(11);
  Reply("Hit", 8);
  world.RunFrames(1);
  EXPECT_FALSE(Done(a)->IsCompleted());
  client->NetworkUpdate();
  EXPECT_THAT(caller->calls, ElementsAre("Hit 8"));
}

TEST_F(ClientCall, TimedOutTasksAreDroppedByTheNextCall) {
  client->Call("Other", 10, One(1));
  client->Call("Other", 10, One(1));
  clock.Advance(11);
  // Both earlier calls expired at 1010. No frame has run, so this call itself must clear them,
  // leaving one entry and not three.
  client->Call("Other", 10, One(1));
  std::shared_ptr<Share::RPCMethodBody> body;
  ASSERT_TRUE(client->RpcDic().TryGetValue("Other", body));
  EXPECT_EQ(body->CallWaitQueue.Count(), 1);
}

TEST_F(ClientCall, AHashFormWithReplyHashZeroWaitsUnderTheEmptyName) {
  client->Call(Share::RpcHash(5), Share::RpcHash(0), One(1));
  std::shared_ptr<Share::RPCMethodBody> body;
  ASSERT_TRUE(client->RpcDic().TryGetValue("", body));
  EXPECT_EQ(body->CallWaitQueue.Count(), 1);
  // A count of one under hash 5 also shows that the earlier call, which named a reply hash, did
  // not queue there.
  client->Call(Share::RpcHash(5), One(1));
  ASSERT_TRUE(client->RpcHashDic().TryGetValue(5, body));
  EXPECT_EQ(body->CallWaitQueue.Count(), 1);
}

TEST_F(ClientCall, WithTheAdapterAnUnknownReplyFailsAtOnce) {
  client->AddAdapter(Adapter::AdapterType::RPC, std::make_shared<Share::CallSiteRpcAdapter>(*client));
  // Neither the clock nor a frame moves before the check, so the fault must come from Call itself.
  auto t = client->Call("Nobody", One(1));
  EXPECT_TRUE(t.IsFaulted());
  auto ok = client->Call("Hit", 1000, One(1));
  EXPECT_FALSE(ok.IsDone());
}

}  // namespace
}  // namespace Net::Testing
