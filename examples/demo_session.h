#pragma once
// The session a demo process runs once its launcher handed over to the game
// module: the orchestrator (the parent), the server role or a client role.
// The entry component calls Update once a frame on the engine thread; the
// session calls LaunchOptions::SessionEnded once, with the exit code.
//
// Reports are JSON lines on the child's report stream: the server's
// {"event":"ready", "tcpPort", "udpPort"} once it listens (or with "error"
// when it cannot), then each child's one {"event":"report", "role", "ok",
// "reason", ...}. A child ends when its stdin ends.

#include <memory>

#include "examples/launch_options.h"

namespace Engine {
class World;
}

namespace Demo {

class Session {
 public:
  virtual ~Session() = default;
  virtual void Update(Engine::World& world) = 0;
};

std::unique_ptr<Session> MakeOrchestrator(LaunchOptions& options);
std::unique_ptr<Session> MakeServerRole(LaunchOptions& options);
std::unique_ptr<Session> MakeClientRole(LaunchOptions& options);

}  // namespace Demo
