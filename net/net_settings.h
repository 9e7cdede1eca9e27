#pragma once
// Settings of the net library (net/): caps against hostile peers that are
// not fixed by the wire. Process-wide; tests set them directly.

#include <cstdint>

#include "platform/settings/setting.h"

namespace Net::NetSettings {

// Bytes a TCP connection may keep waiting in its output buffer, per
// connection, client and server; a frame that would pass it is dropped
// whole. At least 65536, so an empty buffer always takes a frame.
// Default 4 MiB.
inline Setting<int64_t> TcpOutputBound{"Net.TcpOutputBound", int64_t{4} << 20, 65536, INT32_MAX};

// The largest total length a received file may announce; a chunk of a
// larger file is dropped without an acknowledgement. Client and server.
// Default 1 GiB.
inline Setting<int64_t> ReceivedFileCap{"Net.ReceivedFileCap", int64_t{1} << 30, 0, INT64_MAX};

// Incoming file transfers open at once per connection (the client's and
// each player's); the first chunk of one more is dropped without an
// acknowledgement. Default 16.
inline Setting<int32_t> MaxIncomingFiles{"Net.MaxIncomingFiles", 16, 1, 1 << 20};

// How far ahead of the next package to deliver a reliable-UDP kernel still
// takes a package: one this many or more ahead is ignored without an
// acknowledgement (the sender resends it later).
inline Setting<int32_t> RlpReceiveWindow{"Net.RlpReceiveWindow", 1024, 1, 1 << 30};

// Bytes one reliable-UDP kernel holds for reassembly over all packages in
// progress. A new package that would pass it is ignored without an
// acknowledgement, except the next package to deliver, which is always taken.
inline Setting<int32_t> RlpReassemblyBytes{"Net.RlpReassemblyBytes", 8 << 20, 1, 0x7FFFFFFF};

}  // namespace Net::NetSettings
