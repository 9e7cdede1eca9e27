// ctest-labels: concurrency
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "components/command.h"
#include "components/component_types.h"
#include "components/testdata/scene_client.h"
#include "components/testdata/scene_world.h"
#include "components/wrappers/network_animator.h"
#include "runtime/threading/thread_manager.h"
#include "serialize/net_convert_fast2.h"

namespace BuildComponent {
namespace {

using Net::Component::Command;
using Net::Component::Testing::SceneClient;
using Net::Component::Testing::SceneWorld;

// Repeats run on the real "EventThread" while the engine thread sets
// properties, calls methods (rescheduling repeats) and receives; then the
// object is destroyed under running repeats.
TEST(WrapperThreads, RepeatsOnTheTimerThreadWhileTheEngineThreadWorks) {
  Net::Component::ComponentTypesModule();
  SceneWorld s;
  auto client = SceneClient::Connected(10000);
  // The manager is stopped before its timer event is replaced, so the thread started below works
  // with the event held here, whose time the loop reads.
  Net::ThreadManager::Stop();
  auto timer = std::make_shared<Net::TimerEvent>();
  Net::ThreadManager::Event(timer);
  Net::ThreadManager::Init();
  Net::ThreadManager::Start();

  s.world.PumpFrame();
  auto net = s.AddObject("hero");
  auto animator = net->GetSceneObject()->AddComponent<Engine::Animator>();
  auto w = net->GetSceneObject()->AddComponent<NetworkAnimator>();
  s.world.PumpFrame();

  // The large count keeps repeats due while the loop below works on the same wrapper.
  w->Play("loop", {.always = true, .executeNumber = 100000, .time = 0.001f});
  w->SetLookAtWeight(0.5f, 1.0f, {.always = true, .executeNumber = 100000, .time = 0.001f});
  Net::Share::RPCModel m;
  // Two parameters, a string and an int, match Play s i, the Animator method numbered 174 that
  // index2 names below.
  m.pars = Net::Array<Net::Object>(2);
  m.pars[0] = Net::Object::Box(std::string("loop"));
  m.pars[1] = Net::Object::Box(int32_t{1});
  Net::Share::Operation received(Command::BuildComponent);
  received.index2 = 174;
  received.buffer = Net::Serialize::NetConvertFast2::SerializeModel(m);

  // Work until the timer thread has run repeats while we did (bounded).
  const int32_t start = static_cast<int32_t>(timer->time.load());
  // Runs at least 2000 rounds and goes on until the timer's time has moved 20 past its start; the
  // break past 1000000 rounds ends the loop if the timer stands still.
  for (int i = 0; i < 2000 || static_cast<int32_t>(timer->time.load()) - start < 20; ++i) {
    w->speed(static_cast<float>(i));
    w->SetTrigger(std::to_string(i % 7));
    w->Play("loop", {.always = true, .executeNumber = 100000, .time = 0.001f});
    w->OnNetworkOperationHandler(received);
    (void)w->Field(175);
    if (i > 1000000) break;
  }
  // The object goes while the timer thread is still running, and a frame is pumped before that
  // thread is stopped, so repeats can meet the destruction.
  s.world.Destroy(net->GetSceneObject());
  s.world.PumpFrame();
  Net::ThreadManager::Stop();
  EXPECT_GT(animator->CallLog().size(), 0u);
  // Play's event id must be back at 0 once its object is gone.
  EXPECT_EQ(w->eventsId[174], 0);
}

}  // namespace
}  // namespace BuildComponent
