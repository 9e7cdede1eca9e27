/*
 * Builds and reads frames made of a prefix, a head owned by the package adapter, and a run of
 * entries. To write one, call Begin to leave room for prefix and head, then WriteEntry for each
 * entry, then Seal, which lets the adapter pack the body before the prefix is filled in. Both
 * readers let the adapter unpack the frame and then pass it to WalkEntries, which hands the
 * entries to the dispatch callback in order. ReadDatagram also verifies the prefix checksum,
 * whereas ReadFrame relies on the length its caller passes.
 */
#include "net/protocol/frame_codec.h"

#include <cstring>
#include <memory>
#include <string>

#include "net/protocol/adapter_interfaces.h"
#include "platform/core/errors.h"
#include "platform/text/format.h"
#include "platform/text/to_text.h"
#include "runtime/buffers/segment.h"
#include "runtime/buffers/segment_guard.h"
#include "runtime/logging/n_debug.h"
#include "runtime/util/crc_helper.h"
#include "serialize/net_convert.h"

namespace Net::Share {

namespace {

constexpr int32_t kFrame = ProtocolLimits::Frame;

// Prefers the peer's own describe function, then its name, and falls back to the uid when the name
// is empty.
std::string PeerText(const FramePeer& peer) {
  if (peer.describe != nullptr) return peer.describe(peer.who);
  return peer.name.empty() ? ToText(peer.uid) : std::string(peer.name);
}

}  // namespace

// Only moves the position. headCount must equal the adapter's HeadCount, because Seal works out
// the start of the body from that value again.
void FrameCodec::Begin(System::Segment& frame, int32_t headCount) {
  if (headCount < 0) throw ArgumentOutOfRangeError("headCount");
  frame.Position(frame.Offset() + kFrame + headCount);
}

void FrameCodec::WriteEntry(System::Segment& frame, bool kernel, uint8_t cmd, std::span<const uint8_t> payload) {
  const Net::Array<uint8_t>& buffer = frame.Buffer();
  const int64_t pos = frame.Position();
  // Sizes above the int32_t range are refused first, so the narrowing to n below loses nothing.
  if (payload.size() > 0x7FFFFFFFu || buffer.IsNull()) throw IndexOutOfRangeError("The entry does not fit its frame.");
  const uint32_t n = static_cast<uint32_t>(payload.size());
  const int32_t lengthBytes = CompactBytes(n);
  // The whole entry is measured before its first byte is written, so a refused entry leaves the
  // frame unchanged. The 3 stands for the kind, the command and the count of length bytes.
  if (pos < 0 || pos + 3 + lengthBytes + int64_t{n} > buffer.Length())
    throw IndexOutOfRangeError("The entry does not fit its frame.");
  uint8_t* p = buffer.data() + pos;
  *p++ = kernel ? EntryKindRpc : EntryKindRaw;
  *p++ = cmd;
  *p++ = static_cast<uint8_t>(lengthBytes);
  // Low byte first: with two length bytes, n = 300 (0x012C) is written as 2C 01.
  for (int32_t i = 0; i < lengthBytes; ++i) *p++ = static_cast<uint8_t>(n >> (8 * i));
  // An empty payload may have a null pointer, which memcpy must not be given even for zero bytes.
  if (n > 0) std::memcpy(p, payload.data(), n);
  frame.Position(static_cast<int32_t>(pos + 3 + lengthBytes + n));
}

Net::Array<uint8_t> FrameCodec::Seal(System::Segment& frame, Adapter::IPackageAdapter& adapter) {
  const int32_t start = frame.Offset();
  // The size comes from the position, which each WriteEntry call leaves right behind its entry.
  const int32_t count = frame.Position() - start;
  const int32_t head = adapter.HeadCount();
  const Net::Array<uint8_t>& buffer = frame.Buffer();
  if (buffer.IsNull() || count < kFrame + head || int64_t{start} + count > buffer.Length())
    throw ArgumentOutOfRangeError("frame", "Less than the frame's prefix and head was written.");
  // 1. the written size is the frame's; 2. the adapter seals the body.
  frame.Count(count);
  // The adapter starts at the body, with the room for its head directly before the position.
  frame.Position(start + kFrame + head);
  adapter.Pack(frame);
  // 3. the length and its checksum.
  uint8_t* p = buffer.data() + start;
  // The length leaves out the prefix but includes the adapter's head.
  const uint32_t l = static_cast<uint32_t>(count - kFrame);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(l >> (8 * i));
  // The checksum covers only the four length bytes, so it has to follow them.
  p[4] = CRCHelper::CRC8(p, 0, 4);
  frame.Position(start + count);
  // 4. the copy out.
  return Net::Array<uint8_t>::FromSpan(std::span<const uint8_t>(p, static_cast<size_t>(count)));
}

FrameStatus FrameCodec::ReadDatagram(System::Segment& datagram, Adapter::IPackageAdapter& adapter,
                                     const FramePeer& peer, const DeserializeRpcHook& onDeserializeRpc,
                                     const EntryDispatch& dispatch) {
  const Net::Array<uint8_t>& buffer = datagram.Buffer();
  const int64_t start = datagram.Position();
  const int64_t end = int64_t{datagram.Offset()} + datagram.Count();
  // Makes sure that a full prefix is present before the checksum reads p[0] to p[4].
  if (buffer.IsNull() || start < datagram.Offset() || end > buffer.Length() || end - start < kFrame)
    return FrameStatus::TooShort;
  const uint8_t* p = buffer.data() + start;
  if (CRCHelper::CRC8(p, 0, 4) != p[4]) {
    NDebug::LogError(Format("[{0}]CRC校验失败!", PeerText(peer)));
    return FrameStatus::BadChecksum;
  }
  // The adapter is called only when the bytes after the prefix can hold its head.
  if (end - start - kFrame < adapter.HeadCount()) return FrameStatus::TooShort;
  datagram.Position(static_cast<int32_t>(start + kFrame));
  if (!adapter.Unpack(datagram, kFrame, peer.uid)) return FrameStatus::Refused;
  // Unpack leaves the position at the first entry, and the walk relies on that lying inside the
  // frame.
  if (datagram.Position() < start + kFrame || datagram.Position() > end) return FrameStatus::Refused;
  return WalkEntries(datagram, static_cast<int32_t>(end), peer, onDeserializeRpc, dispatch);
}

FrameStatus FrameCodec::ReadFrame(const Net::Array<uint8_t>& buffer, int32_t index, int32_t length,
                                  Adapter::IPackageAdapter& adapter, const FramePeer& peer,
                                  const DeserializeRpcHook& onDeserializeRpc, const EntryDispatch& dispatch) {
  if (buffer.IsNull() || index < 0 || length < kFrame || int64_t{index} + length > buffer.Length())
    return FrameStatus::TooShort;
  // length is at least kFrame by now, so the subtraction cannot go negative.
  if (length - kFrame < adapter.HeadCount()) return FrameStatus::TooShort;
  const std::shared_ptr<System::Segment> frame = System::UnpooledSegment(buffer, index, length);
  frame->Position(index + kFrame);
  if (!adapter.Unpack(*frame, kFrame, peer.uid)) return FrameStatus::Refused;
  const int32_t end = index + length;
  if (frame->Position() < index + kFrame || frame->Position() > end) return FrameStatus::Refused;
  return WalkEntries(*frame, end, peer, onDeserializeRpc, dispatch);
}

// Steps through the entries up to end and dispatches each as soon as it is decoded. A malformed
// entry stops the walk, but those before it have been delivered by then, so a status other than
// Complete does not mean that nothing was dispatched.
FrameStatus FrameCodec::WalkEntries(System::Segment& frame, int32_t end, const FramePeer& peer,
                                    const DeserializeRpcHook& onDeserializeRpc, const EntryDispatch& dispatch) {
  const Net::Array<uint8_t> buffer = frame.Buffer();  // held: a callback may swap the segment's array
  int64_t pos = frame.Position();
  if (buffer.IsNull() || pos < 0 || end > buffer.Length()) return FrameStatus::TooShort;
  const uint8_t* b = buffer.data();
  FrameStatus status = FrameStatus::Complete;
  while (pos < end) {
    const uint8_t kind = b[pos++];
    if (kind != EntryKindRpc && kind != EntryKindRaw) {
      NDebug::LogError(Format("[{0}][可忽略]协议出错!", PeerText(peer)));
      // The length of an entry with an unknown kind cannot be trusted, so there is no way to find
      // the next one.
      status = FrameStatus::BadKind;
      break;
    }
    // The command, the count byte and the length bytes must lie inside
    // the frame; the length is compared unnarrowed with what is left.
    if (end - pos < 2) {
      status = FrameStatus::Truncated;
      break;
    }
    const uint8_t cmd = b[pos++];
    const int32_t n = b[pos++];
    if (n > end - pos) {
      status = FrameStatus::Truncated;
      break;
    }
    uint64_t length = 0;  // longer count bytes fold as the segment codec's reader folds them
    // The bytes 2C 01 give 0x2C | 0x01 << 8 = 300. A fifth byte is combined into the lowest one
    // again, so the shift never passes 24 and the result fits in 32 bits. A count of 0 yields
    // length 0.
    for (int32_t i = 0; i < n; ++i) length |= uint64_t{b[pos + i]} << (8 * (i % 4));
    pos += n;
    if (length > static_cast<uint64_t>(end - pos)) {
      status = FrameStatus::Truncated;
      break;
    }
    const int32_t index = static_cast<int32_t>(pos);
    const int32_t count = static_cast<int32_t>(length);
    // Moved on before any callback runs, so neither the continue below nor a callback that changes
    // the frame's position can disturb the walk.
    pos += count;
    // For these commands the model carries only the encoded bytes; no name, hash or parameters are
    // filled in.
    if (kind == EntryKindRpc && peer.keepEncoded != nullptr && peer.keepEncoded(cmd)) {
      RPCModel model(cmd, true, buffer, index, count);
      frame.Position(index);
      if (dispatch) dispatch(model, frame);
    } else if (kind == EntryKindRpc) {
      FuncData data =
          onDeserializeRpc ? onDeserializeRpc(buffer, index, count) : DefaultDeserializeRpc(buffer, index, count);
      // A call that cannot be decoded is skipped alone, since its length is known and the next
      // entry can still be found.
      if (data.error) continue;
      RPCModel model(cmd, true, buffer, index, count);
      model.func = std::move(data.name);
      model.methodHash = data.hash;
      model.pars = std::move(data.pars);
      frame.Position(index);
      if (dispatch) dispatch(model, frame);
    } else {
      RPCModel model(cmd, false, buffer, index, count);
      frame.Position(index);
      if (dispatch) dispatch(model, frame);
    }
  }
  // Done after an early stop too, so the caller finds the whole frame consumed.
  frame.Position(end);
  return status;
}

FuncData FrameCodec::DefaultDeserializeRpc(const Net::Array<uint8_t>& buffer, int32_t index, int32_t count) {
  return Serialize::NetConvert::Deserialize(buffer, index, count, false);
}

}  // namespace Net::Share
