// ctest-labels: e2e
// Two scene peers in their own processes, over a TCP server in this one:
// an object one peer creates and moves shows on the other's copy bit for
// bit, within a bound in frames, and both peers then exit 0.

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "components/component_types.h"
#include "examples/testdata/emulator_words.h"
#include "platform/process/child_process.h"
#include "server/server_settings.h"
#include "server/server_types.h"
#include "server/tcp_server.h"

namespace {

using Clock = std::chrono::steady_clock;

std::unique_ptr<Net::ChildProcess> StartPeer(int32_t port) {
  std::vector<std::string> argv = DemoTesting::EmulatorWords();
  if (!argv.empty()) argv.insert(argv.begin(), "/usr/bin/env");
  argv.push_back(BRENNICK_SCENE_PEER_PATH);
  argv.push_back(std::to_string(port));
  const std::string program = argv.front();
  argv.erase(argv.begin());
  return std::make_unique<Net::ChildProcess>(program, argv);
}

// The next stdout line of the peer that starts with `word`, or none by the
// deadline.
std::optional<std::string> Await(Net::ChildProcess& peer, const std::string& word, double seconds) {
  const auto deadline = Clock::now() + std::chrono::duration<double>(seconds * BRENNICK_DEMO_TIME_SCALE);
  while (Clock::now() < deadline) {
    while (auto line = peer.NextStdoutLine())
      if (line->rfind(word + " ", 0) == 0) return line->substr(word.size() + 1);
    if (peer.OutputEnded()) break;
    peer.Pump(std::chrono::milliseconds(20));
  }
  return std::nullopt;
}

std::string Hex(float v) {
  char b[64];
  std::snprintf(b, sizeof b, "%a", static_cast<double>(v));
  return b;
}

TEST(ScenePeers, AMoveShowsBitExactOnTheOtherPeerWithinItsFrameBound) {
  Net::Component::ComponentTypesModule();
  Net::Server::ServerTypesModule();
  Net::ServerSettings::IoThreads.Set(2);
  Net::Server::TcpServer<> server;
  server.MaxThread = 2;
  server.Start(0);
  auto owner = StartPeer(server.LocalPort());
  auto observer = StartPeer(server.LocalPort());
  ASSERT_TRUE(Await(*owner, "ready", 20)) << owner->TakeStderr();
  ASSERT_TRUE(Await(*observer, "ready", 20)) << observer->TakeStderr();

  ASSERT_TRUE(owner->WriteStdin("create\n"));
  const auto identity = Await(*owner, "created", 10);
  ASSERT_TRUE(identity) << owner->TakeStderr();
  // Let the copy appear at the creation position first.
  ASSERT_TRUE(observer->WriteStdin("report 0x0p+0 0x0p+0 0x0p+0 0\n"));
  const auto created = Await(*observer, "seen", 10);
  ASSERT_TRUE(created) << observer->TakeStderr();
  EXPECT_EQ(created->rfind(*identity + " 0 ", 0), 0u) << *created;

  // A position no glide passes through exactly.
  const float x = 1.0f / 3.0f, y = -2.718281f, z = 1e7f + 1.0f;
  const std::string where = Hex(x) + " " + Hex(y) + " " + Hex(z);
  ASSERT_TRUE(owner->WriteStdin("move " + where + "\n"));
  const auto movedMs = Await(*owner, "moved", 10);
  ASSERT_TRUE(movedMs);
  ASSERT_TRUE(observer->WriteStdin("report " + where + " " + *movedMs + "\n"));
  const auto seen = Await(*observer, "seen", 10);
  ASSERT_TRUE(seen) << observer->TakeStderr();
  int identitySeen = 0, local = 1, frames = -1;
  ASSERT_EQ(std::sscanf(seen->c_str(), "%d %d %d", &identitySeen, &local, &frames), 3) << *seen;
  EXPECT_EQ(std::to_string(identitySeen), *identity);
  EXPECT_EQ(local, 0);
  // The 30 Hz send check (2 frames), the 33 ms scene tick (2) and one
  // observer frame, three times over for a loaded machine.
  const int bound = static_cast<int>(3 * (2 + 2 + 1) * BRENNICK_DEMO_TIME_SCALE);
  std::printf("the move showed on the copy after %d observer frames (bound %d)\n", frames, bound);
  EXPECT_GE(frames, 1);
  EXPECT_LE(frames, bound);

  for (auto* peer : {owner.get(), observer.get()}) {
    peer->WriteStdin("quit\n");
    const auto exit = peer->Wait(std::chrono::milliseconds(static_cast<int>(10000 * BRENNICK_DEMO_TIME_SCALE)));
    ASSERT_TRUE(exit);
    EXPECT_TRUE(exit->Success()) << exit->ToString() << "\n" << peer->TakeStderr();
  }
  server.Close();
}

}  // namespace
