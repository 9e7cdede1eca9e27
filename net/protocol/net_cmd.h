#pragma once
#include "serialize/net_cmd.h"
