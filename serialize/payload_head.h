#pragma once
// The head shared by the RPC payloads of NetConvert and NetConvertBinary: a
// byte whose bit 0 says a name follows and bit 1 a hash, the name as a
// string, the hash as a compact 16-bit value. And the window check of every
// decoder: a read that leaves the position past the window's end fails.

#include <cstdint>
#include <optional>
#include <string>

#include "runtime/buffers/segment.h"
#include "serialize/rpc_model.h"

namespace Net::Serialize::detail {

void WriteHead(System::Segment& s, const std::optional<std::string>& func, uint16_t hash);
// Fills fd.name and fd.hash as far as they were read.
void ReadHead(System::Segment& s, int64_t end, Share::FuncData& fd);
// IndexOutOfRangeError when the position is past `end`.
void CheckEnd(const System::Segment& s, int64_t end);

}  // namespace Net::Serialize::detail
