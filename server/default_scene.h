#pragma once
// DefaultScene: the scene of the non-generic servers, a NetScene over
// NetPlayer that adds nothing.

#include "server/net_player.h"
#include "server/net_scene.h"

namespace Net::Server {

class DefaultScene : public NetScene<NetPlayer> {};

}  // namespace Net::Server
