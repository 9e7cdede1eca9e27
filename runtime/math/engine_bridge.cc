#include "runtime/math/engine_bridge.h"

#include "platform/engine/world.h"

namespace Net::MathEngine {

float LastFrameDuration() {
  Engine::World* world = Engine::World::Running();
  return world ? world->DeltaTime() : 0.0f;
}

}  // namespace Net::MathEngine
