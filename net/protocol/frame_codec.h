#pragma once
// The frame codec that clients and servers share (docs/WIRE.md, "Frames").
//
//   frame: L (4 bytes, little-endian: the frame's size minus 5), the
//          checksum CRC8 of those 4 bytes, the package adapter's head of
//          HeadCount bytes, then entries back to back;
//   entry: kind 'D' (an RPC payload) or 'J' (raw bytes), the command, the
//          payload length in the plain compact form, the payload.
//
// Writing: Begin places the position after the head, WriteEntry appends
// entries, Seal runs the package adapter and writes L and the checksum,
// then copies the frame out.
//
// Reading never goes past the frame's end, whatever the segment's capacity:
// a datagram ends at Offset() + Count(), a TCP frame after its 5 + L bytes.
// Nothing here throws on peer bytes: a short frame, a bad checksum, an
// adapter's refusal, a bad kind and a cut payload are FrameStatus results,
// and a 'D' payload the hook marks as `error` is skipped alone. An
// exception from the package adapter, the hook or the dispatch callback
// passes to the caller, which handles it per frame or entry.
//
// Stateless; any thread.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "platform/core/array.h"
#include "serialize/rpc_model.h"

namespace Net::System {
class Segment;
}

namespace Net::Adapter {
class IPackageAdapter;
}

namespace Net::Share {

// The protocol's size limits.
struct ProtocolLimits {
  // The frame prefix: length and checksum (the client's and server's `frame`).
  static constexpr int32_t Frame = 5;
  // A frame is built in one pooled segment of BufferPool's default size.
  static constexpr int32_t FrameBufferSize = 65536;
  // Entries in one frame at most.
  static constexpr int32_t PackageLength = 1000;
  // A payload larger than this is a big message, which ends its frame.
  static constexpr int32_t BigDataSize = 32767;
  // The largest raw payload that Send takes.
  static constexpr int32_t MaxRawSendSize = 65507;
  // The largest body length L that a TCP reader accepts.
  static constexpr int32_t PackageSize = 5242880;
  // Messages waiting in a send queue at most.
  static constexpr int32_t LimitQueueCount = 65535;
};

// Entry kinds.
inline constexpr uint8_t EntryKindRpc = 'D';
inline constexpr uint8_t EntryKindRaw = 'J';

enum class FrameStatus : uint8_t {
  Complete,     // every entry was walked ('D' entries marked `error` skipped)
  TooShort,     // under 5 bytes, or fewer than HeadCount after them: dropped silently
  BadChecksum,  // logged "[{0}]CRC校验失败!"
  Refused,      // the package adapter's Unpack returned false (it logged why)
  BadKind,      // an entry of another kind: logged "[{0}][可忽略]协议出错!", the rest dropped
  Truncated,    // a length or payload past the frame's end: the rest dropped silently
};

// Who a frame came from: `uid` goes to the package adapter; `name` is the
// {0} of the reader's log lines (the client's user id, the server's
// player), the uid in decimal when empty.
struct FramePeer {
  int32_t uid = 0;
  std::string_view name;
  // 'D' entries of the commands it marks pass on undecoded (the server's
  // relays); null decodes every 'D' entry.
  bool (*keepEncoded)(uint8_t cmd) = nullptr;
  // When set, makes the {0} text of `who` only when a line is logged (in
  // place of `name`), so a reader with a costly name pays for it on errors only.
  std::string (*describe)(const void* who) = nullptr;
  const void* who = nullptr;
};

// Decodes the payload window [index, index + count) of a 'D' entry.
using DeserializeRpcHook = std::function<FuncData(const Net::Array<uint8_t>& buffer, int32_t index, int32_t count)>;
// Receives each entry: the model points into the frame (buffer, index,
// count; for 'D' also func, methodHash, pars), the segment is the frame,
// positioned at the payload. The walk goes on at the entry's end, whatever
// the callback read.
using EntryDispatch = std::function<void(RPCModel& model, System::Segment& frame)>;

class FrameCodec {
 public:
  // Bytes of an entry with a payload of n bytes.
  static constexpr int32_t EntrySize(uint32_t n) noexcept { return 3 + CompactBytes(n) + static_cast<int32_t>(n); }

  // Starts a frame at the segment's Offset(): Position at the first entry
  // byte, after the prefix and `headCount` head bytes.
  static void Begin(System::Segment& frame, int32_t headCount);
  // Writes one entry at Position and moves past it: kind 'D' when `kernel`,
  // else 'J'. IndexOutOfRangeError, with nothing written, when it does not
  // fit the segment.
  static void WriteEntry(System::Segment& frame, bool kernel, uint8_t cmd, std::span<const uint8_t> payload);
  // Seals the frame written from Offset() to Position: Count becomes that
  // size, the adapter packs the body, L and the checksum go into the
  // prefix; returns a copy of the frame. Position ends at the frame's end.
  // ArgumentOutOfRangeError when less than the prefix and head was written.
  static Net::Array<uint8_t> Seal(System::Segment& frame, Adapter::IPackageAdapter& adapter);

  // A datagram (or a message of the reliable-UDP kernel): one frame from
  // Position to Offset() + Count(). Checks the checksum, unpacks, walks.
  static FrameStatus ReadDatagram(System::Segment& datagram, Adapter::IPackageAdapter& adapter, const FramePeer& peer,
                                  const DeserializeRpcHook& onDeserializeRpc, const EntryDispatch& dispatch);
  // A TCP frame of `length` (5 + L) bytes at buffer[index], whose checksum
  // and length the reassembly checked: unpacks over an unpooled window of
  // exactly the frame, then walks it.
  static FrameStatus ReadFrame(const Net::Array<uint8_t>& buffer, int32_t index, int32_t length,
                               Adapter::IPackageAdapter& adapter, const FramePeer& peer,
                               const DeserializeRpcHook& onDeserializeRpc, const EntryDispatch& dispatch);
  // The entry walk over the segment from Position to `end`. A null hook
  // decodes with DefaultDeserializeRpc.
  static FrameStatus WalkEntries(System::Segment& frame, int32_t end, const FramePeer& peer,
                                 const DeserializeRpcHook& onDeserializeRpc, const EntryDispatch& dispatch);

  // The default RPC decoder: NetConvert with recordType false.
  static FuncData DefaultDeserializeRpc(const Net::Array<uint8_t>& buffer, int32_t index, int32_t count);

 private:
  static constexpr int32_t CompactBytes(uint32_t n) noexcept {
    return n == 0 ? 0 : n < 0x100u ? 1 : n < 0x10000u ? 2 : n < 0x1000000u ? 3 : 4;
  }
};

}  // namespace Net::Share
