#pragma once
// DefaultScene: the scene of the non-generic servers, a NetScene over
// NetPlayer that adds nothing. Defined with the scenes.

#include "server/net_scene.h"
