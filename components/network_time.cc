/*
 * Times each send from the current frame, not the previous due time, so a late frame causes no
 * catch-up.
 */
#include "components/network_time.h"

namespace Net::Component {

void NetworkTime::OnLateUpdate() {
  Engine::World* world = GetWorld();
  if (world == nullptr) return;
  const float now = world->Time();
  if (now > time) {
    time = now + CanSentTime;
    canSent = true;
  } else {
    canSent = false;
  }
}

}  // namespace Net::Component
