#pragma once
// The RPC marks. A method registered with one of them is callable from a
// peer under its simple name and, with a non-zero `hash`, under that hash.
// `RPC` is an aggregate: RPC{} and RPC{10} are its two constructors and
// RPC{.hash = 7} names the field. `Rpc` and `rpc` are aliases found as `RPC`
// (Rpc{{.hash = 7}}).

#include <cstdint>

namespace Net::Share {

struct RPC {
  // A NetCmd value; on the client only 10 (ThreadRpc) matters: the method
  // runs at once on the dispatching thread instead of being queued.
  uint8_t cmd = 0;
  // 0: no hash.
  uint16_t hash = 0;
};

struct Rpc : RPC {
  using MarkBase = RPC;
};

struct rpc : RPC {  // NOLINT(readability-identifier-naming): the system's own alias
  using MarkBase = RPC;
};

}  // namespace Net::Share
