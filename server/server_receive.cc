// The server's receive path: datagram intake, the per-player receive step,
// TCP reassembly, the frame check, the entry walk and the dispatch of each
// entry to the internal commands, the login gate or the command handler.

#include <cstring>
#include <exception>

#include "net/protocol/frame_codec.h"
#include "net/protocol/package_adapters.h"
#include "platform/net/port_table.h"
#include "platform/text/format.h"
#include "platform/text/utf.h"
#include "runtime/buffers/buffer_pool.h"
#include "runtime/buffers/segment_guard.h"
#include "runtime/config/config.h"
#include "runtime/logging/n_debug.h"
#include "runtime/util/crc_helper.h"
#include "serialize/net_cmd.h"
#include "server/server_core.h"
#include "server/server_settings.h"

namespace Net::Server {

using Net::Share::FrameCodec;
using Net::Share::NetCmd;
using Net::System::BufferPool;
using Net::System::Segment;
using Net::System::SegmentGuard;

namespace {

// A frame head holds the body length in bytes 0 to 3, lowest byte first, and the CRC8 of those
// four bytes in byte 4. The length does not count the head itself.
constexpr int32_t kFrame = Net::Share::ProtocolLimits::Frame;
// The byte budget of one player's waiting datagrams is RevdQueueCap times this.
constexpr int64_t kRevdSlotBytes = 2048;

// Relayed and echoed commands: their 'D' payloads travel on undecoded.
bool KeepEncoded(uint8_t cmd) {
  switch (cmd) {
    case NetCmd::Local:
    case NetCmd::Scene:
    case NetCmd::SceneRT:
    case NetCmd::Notice:
    case NetCmd::NoticeRT:
    case NetCmd::LocalRT:
      return true;
    default:
      return false;
  }
}

// Built byte by byte, so the result does not depend on the host's byte order: 10 27 00 00 in hex
// gives 10000.
uint32_t Le32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// The end of the entry at b[pos] when it lies whole before `end`; -1 otherwise.
int64_t EntryEnd(const uint8_t* b, int64_t pos, int64_t end, uint8_t* kind, uint8_t* cmd) {
  // An entry is its kind, its command, a count n, n length bytes and then the payload, so three
  // bytes are the least it can have.
  if (end - pos < 3) return -1;
  *kind = b[pos];
  *cmd = b[pos + 1];
  if (*kind != Net::Share::EntryKindRaw && *kind != Net::Share::EntryKindRpc) return -1;
  const int64_t n = b[pos + 2];
  pos += 3;
  // Must come before the loop, which reads n bytes without looking at the end again.
  if (n > end - pos) return -1;
  uint64_t length = 0;
  // Lowest byte first: 2C 01 in hex gives 300, so an entry at position 5 with n = 2 ends at 5 + 3
  // + 2 + 300 = 310. The shift starts over after four bytes, so it stays within the type for any n
  // up to 255.
  for (int64_t i = 0; i < n; ++i) length |= uint64_t{b[pos + i]} << (8 * (i % 4));
  pos += n;
  // Compares with the bytes that are left instead of adding to pos, so a huge length cannot
  // overflow the sum.
  if (length > static_cast<uint64_t>(end - pos)) return -1;
  return pos + static_cast<int64_t>(length);
}

// The frame readers' view of a player: its text made only for a log line.
Net::Share::FramePeer Peer(const NetPlayer& player) {
  Net::Share::FramePeer peer;
  peer.uid = player.UserID;
  peer.keepEncoded = &KeepEncoded;
  peer.describe = [](const void* who) { return static_cast<const NetPlayer*>(who)->ToString(); };
  // A plain pointer: the result must not outlive the player. The callers hold a PlayerPtr for the
  // whole walk.
  peer.who = &player;
  return peer;
}

// Rethrows the exception in flight to learn its type, so it must be called from inside a catch
// block; anywhere else the bare throw ends the process.
void LogCurrent() {
  try {
    throw;
  } catch (const std::exception& e) {
    Net::NDebug::LogError(std::string_view(e.what()));
  } catch (...) {
    Net::NDebug::LogError(std::string_view("unknown error"));
  }
}

}  // namespace

Net::Adapter::IPackageAdapter& ServerCore::Adapter() {
  // One fallback adapter shared by every call for as long as no PackageAdapter is set.
  static Net::Adapter::DataAdapter plain;
  return PackageAdapter ? *PackageAdapter : plain;
}

// ---- intake ----

bool ServerCore::AcceptableFirstDatagram(const Net::EndPoint& remotePoint, Segment& buffer) {
  // Decides whether a datagram from an unknown address may create a player. On true the buffer has
  // been unpacked and stands at its first entry; on false its position is as it was on entry.
  const Net::Array<uint8_t>& bytes = buffer.Buffer();
  const int64_t start = buffer.Position();
  const int64_t end = int64_t{buffer.Offset()} + buffer.Count();
  if (bytes.IsNull() || start < buffer.Offset() || end > bytes.Length() || end - start < kFrame) return false;
  const uint8_t* b = bytes.data();
  // Checks the length bytes before anything else is parsed or an adapter is run.
  if (Net::CRCHelper::CRC8(b + start, 0, 4) != b[start + 4]) return false;
  uint8_t kind = 0, cmd = 0;
  // A discovery probe carries no package head: one raw command-20 entry.
  if (EntryEnd(b, start + kFrame, end, &kind, &cmd) == end && kind == Net::Share::EntryKindRaw &&
      cmd == NetCmd::Broadcast) {
    // Answered straight to the address and then refused, so looking for servers creates no player.
    SendRawTo(remotePoint, DiscoveryReply());
    return false;
  }
  Net::Adapter::IPackageAdapter& adapter = Adapter();
  if (end - start - kFrame < adapter.HeadCount()) return false;
  buffer.Position(static_cast<int32_t>(start + kFrame));
  // The adapter reports where the entries start through the position. That must lie between the
  // head and the end, with one whole entry behind it, or the datagram opens nothing.
  if (!adapter.Unpack(buffer, kFrame, 0) || buffer.Position() < start + kFrame || buffer.Position() >= end ||
      EntryEnd(b, buffer.Position(), end, &kind, &cmd) < 0) {
    buffer.Position(static_cast<int32_t>(start));
    return false;
  }
  return true;
}

// Finds the player for an address or accepts a new one. The flag is true only when this call ran
// the adapter over the buffer, so the caller must not unpack it again.
PlayerPtr ServerCore::IntakePlayer(const Net::EndPoint& remotePoint, Segment& buffer, bool& unpacked) {
  unpacked = false;
  PlayerPtr player;
  if (AllClients.TryGetValue(remotePoint, player) && player) return player;
  std::lock_guard g(acceptLock_);
  // Looks again under the lock, since another thread may have accepted the same address after the
  // first lookup; otherwise one address could get two players.
  if (AllClients.TryGetValue(remotePoint, player) && player) return player;
  if (!AcceptableFirstDatagram(remotePoint, buffer)) return nullptr;
  unpacked = true;
  return AcceptHander(nullptr, remotePoint);
}

void ServerCore::ReceiveProcessed(const Net::EndPoint& remotePoint, Segment& buffer, bool) {
  // Saved first because IntakePlayer may move the position past the head, while the copy must hold
  // the whole datagram.
  const int64_t start = buffer.Position();
  bool unpacked = false;
  PlayerPtr player = IntakePlayer(remotePoint, buffer, unpacked);
  if (!player) return;
  player->heart.store(0, std::memory_order_relaxed);
  if (!player->Connected.load(std::memory_order_acquire)) return;
  const int64_t end = int64_t{buffer.Offset()} + buffer.Count();
  if (start < 0 || end > buffer.Buffer().Length() || end <= start) return;
  const int32_t cap = Net::ServerSettings::RevdQueueCap.Get();
  // A full queue drops the datagram without a log line or a reply.
  if (player->RevdQueue.Count() >= cap) return;
  const int32_t n = static_cast<int32_t>(end - start);
  SegmentGuard copy = SegmentGuard::Take(n);
  // Charges the length of the array taken, which may exceed n. ResolveDataQueue subtracts the same
  // length, so the two must stay in step.
  const int64_t held = copy->Buffer().Length();
  // Reserves first and gives back when over budget, so two threads cannot both pass on the same
  // remaining bytes. A cap of 100 allows 100 * 2048 = 204800 bytes.
  if (player->revdBytes.fetch_add(held, std::memory_order_acq_rel) + held > cap * kRevdSlotBytes) {
    player->revdBytes.fetch_sub(held, std::memory_order_acq_rel);
    return;
  }
  std::memcpy(copy->Buffer().data(), buffer.Buffer().data() + start, static_cast<size_t>(n));
  copy->Offset(0);
  copy->Count(n);
  // A first datagram already unpacked waits positioned at its first entry.
  copy->Position(unpacked ? static_cast<int32_t>(buffer.Position() - start) : 0);
  // Ownership passes to the queue here; until then the guard holds the segment on every path out.
  player->RevdQueue.Enqueue(copy.Release());
}

// The same intake without the queue: the entries are handled on the calling thread, from the
// caller's own segment.
void ServerCore::ReceiveProcessedDirect(const Net::EndPoint& remotePoint, Segment& segment, bool tcp_udp) {
  bool unpacked = false;
  PlayerPtr player = IntakePlayer(remotePoint, segment, unpacked);
  if (!player) return;
  player->heart.store(0, std::memory_order_relaxed);
  if (!player->Connected.load(std::memory_order_acquire)) return;
  if (unpacked)
    WalkFrame(player, segment, segment.Offset() + segment.Count());
  else
    DataCRCHandler(player, segment, tcp_udp);
}

// Handles at most one waiting datagram per call and clears isSleep when it found one.
void ServerCore::ResolveDataQueue(const PlayerPtr& player, bool& isSleep, uint32_t) {
  std::shared_ptr<Segment> taken;
  if (player->RevdQueue.TryDequeue(taken) && taken) {
    SegmentGuard segment(std::move(taken));
    player->revdBytes.fetch_sub(segment->Buffer().Length(), std::memory_order_acq_rel);
    isSleep = false;
    // A position past the offset marks a datagram that intake has already unpacked; checking it
    // again would run the adapter twice.
    if (segment->Position() > segment->Offset())
      WalkFrame(player, *segment, segment->Offset() + segment->Count());
    else
      DataCRCHandler(player, *segment, false);
  }
  // Runs even when no datagram was waiting.
  if (player->Rlp) player->Rlp->Update();
}

// ---- TCP reassembly ----

void ServerCore::ResolveBuffer(const PlayerPtr& player, Segment& buffer) {
  // Cuts a TCP byte stream into frames. Whatever is unfinished waits in stackStream between calls:
  // stackIndex is the number of bytes held, stackCount the body length they belong to, or 0 while
  // the head is incomplete, and a nonzero stack says that something is held.
  NetPlayer& p = *player;
  p.heart.store(0, std::memory_order_relaxed);
  if (!p.stackStream) p.stackStream = std::make_unique<std::vector<uint8_t>>();
  std::vector<uint8_t>& held = *p.stackStream;
  // The bytes must not point into the holding vector, because assign would then read what it
  // overwrites. They come from the caller's buffer or from the joined copy.
  auto hold = [&](const uint8_t* bytes, int64_t count, int32_t bodyLength) {
    held.assign(bytes, bytes + count);
    p.stackIndex = static_cast<int32_t>(count);
    p.stackCount = bodyLength;
    ++p.stack;
  };
  auto release = [&] {
    p.stack = p.stackIndex = p.stackCount = 0;
    held.clear();
    // An idle player keeps no large buffer.
    if (held.capacity() > static_cast<size_t>(Net::Config::BaseCapacity())) std::vector<uint8_t>().swap(held);
  };
  SegmentGuard joined;
  Segment* seg = &buffer;
  if (p.stack >= 1) {
    const int64_t from = buffer.Position();
    const int64_t end = int64_t{buffer.Offset()} + buffer.Count();
    if (from >= 0 && end <= buffer.Buffer().Length() && end > from) {
      const uint8_t* b = buffer.Buffer().data() + from;
      held.resize(static_cast<size_t>(p.stackIndex));
      held.insert(held.end(), b, b + (end - from));
      p.stackIndex += static_cast<int32_t>(end - from);
    }
    ++p.stack;
    // Compares with the body length alone, so this is only an early way out: with a body of 1000,
    // holding 1000 bytes passes although the head is still to be counted. The loop below makes the
    // exact test and holds the bytes again.
    if (p.stackIndex < p.stackCount) {
      InvokeRevdRTProgress(player, p.stackIndex, p.stackCount);
      return;
    }
    // Works on a copy, which leaves the holding vector free to take the new remainder.
    joined = SegmentGuard::Take(p.stackIndex);
    std::memcpy(joined->Buffer().data(), held.data(), static_cast<size_t>(p.stackIndex));
    joined->Offset(0);
    joined->Count(p.stackIndex);
    joined->Position(0);
    seg = joined.Get().get();
  }
  const Net::Array<uint8_t> bytes = seg->Buffer();
  int64_t pos = seg->Position();
  const int64_t end = int64_t{seg->Offset()} + seg->Count();
  if (bytes.IsNull() || pos < 0 || end > bytes.Length()) {
    release();
    return;
  }
  while (pos < end) {
    const uint8_t* b = bytes.data() + pos;
    const int64_t left = end - pos;
    if (left < kFrame) {
      // Too short to read a length, so 0 is stored and the next chunk goes straight to the loop.
      hold(b, left, 0);
      return;
    }
    if (Net::CRCHelper::CRC8(b, 0, 4) != b[4]) {
      // With a damaged length the next frame's start cannot be found, so everything held and the
      // rest of this chunk are dropped.
      release();
      Net::NDebug::LogError(Net::Format("[{0}]CRC校验失败!", p.ToString()));
      return;
    }
    const int32_t length = static_cast<int32_t>(Le32(b));
    // The unsigned length turns negative in the cast when its top bit is set, so both ends are
    // tested. Checking before hold keeps a large announced size from being collected.
    if (length < 0 || length > PackageSize) {
      release();
      Net::NDebug::LogError(Net::Format(
          "[{0}]数据被拦截修改或数据量太大: size:{1}，如果想传输大数据，请设置PackageSize属性", p.ToString(), length));
      return;
    }
    if (left - kFrame < length) {
      hold(b, left, length);
      return;
    }
    // Ends the held state before the entries are dispatched; a remainder after this frame starts
    // again at one.
    p.stack = 0;
    // The frame alone, in place; a refused frame is skipped by its length.
    auto window = Net::System::UnpooledSegment(bytes, static_cast<int32_t>(pos), kFrame + length);
    window->Position(static_cast<int32_t>(pos));
    DataCRCHandler(player, *window, true);
    // Advances by the length from the head, so whatever the frame readers do with the window
    // cannot shift the next boundary.
    pos += kFrame + int64_t{length};
    // An entry removed the player (its holding buffer is gone): the rest
    // of the chunk goes with it.
    if (p.isDispose.load(std::memory_order_acquire)) return;
  }
  release();
}

// ---- frame check and entry walk ----

void ServerCore::DataCRCHandler(const PlayerPtr& player, Segment& buffer, bool isTcp) {
  const Net::Share::FramePeer peer = Peer(*player);
  // A failing decoder yields data marked as an error instead of an exception, so the hook itself
  // does not end the walk.
  const Net::Share::DeserializeRpcHook decode = [this](const Net::Array<uint8_t>& b, int32_t i, int32_t c) {
    try {
      return OnDeserializeRpc(b, i, c);
    } catch (...) {
      LogCurrent();
      Net::Share::FuncData bad;
      bad.error = true;
      return bad;
    }
  };
  const Net::Share::EntryDispatch dispatch = [this, &player](Net::Share::RPCModel& m, Segment& s) {
    HandleEntryGuarded(player, m, s);
  };
  try {
    if (isTcp) {
      // The window's position is the frame's start, and the count passed on runs from there to the
      // window's end.
      const int32_t start = buffer.Position();
      FrameCodec::ReadFrame(buffer.Buffer(), start, buffer.Offset() + buffer.Count() - start, Adapter(), peer, decode,
                            dispatch);
    } else {
      FrameCodec::ReadDatagram(buffer, Adapter(), peer, decode, dispatch);
    }
  } catch (...) {
    // The package adapter threw: this frame alone is lost.
    LogCurrent();
  }
}

// For frames whose head is already checked and unpacked: walks from the buffer's position up to
// end and never calls the adapter.
void ServerCore::WalkFrame(const PlayerPtr& player, Segment& buffer, int32_t end) {
  const Net::Share::FramePeer peer = Peer(*player);
  const Net::Share::DeserializeRpcHook decode = [this](const Net::Array<uint8_t>& b, int32_t i, int32_t c) {
    try {
      return OnDeserializeRpc(b, i, c);
    } catch (...) {
      LogCurrent();
      Net::Share::FuncData bad;
      bad.error = true;
      return bad;
    }
  };
  const Net::Share::EntryDispatch dispatch = [this, &player](Net::Share::RPCModel& m, Segment& s) {
    HandleEntryGuarded(player, m, s);
  };
  FrameCodec::WalkEntries(buffer, end, peer, decode, dispatch);
}

void ServerCore::DataHandler(const PlayerPtr& player, Segment& buffer) {
  WalkFrame(player, buffer, buffer.Offset() + buffer.Count());
}

void ServerCore::HandleEntryGuarded(const PlayerPtr& player, Net::Share::RPCModel& model, Segment& segment) {
  try {
    DataHandler(player, model, segment);
  } catch (...) {
    // One failing entry; the walk goes on with the next.
    LogCurrent();
  }
}

// Internal commands come before the login test, so they are answered for players who have not
// logged in too. All other entries go to one side of the gate or the other.
void ServerCore::DataHandler(const PlayerPtr& player, Net::Share::RPCModel& model, Segment& segment) {
  player->heart.store(0, std::memory_order_relaxed);
  if (IsInternalCommand(player, model)) return;
  if (player->Login.load(std::memory_order_acquire))
    CommandHandler(player, model, segment);
  else
    UnLoginRequest(player, model);
}

bool ServerCore::IsInternalCommand(const PlayerPtr& player, const Net::Share::RPCModel& model) {
  switch (model.cmd) {
    case NetCmd::Broadcast:
      // Answers a probe from an address that already has a player; unknown addresses are answered
      // during intake.
      SendRawTo(player->RemotePoint, DiscoveryReply());
      return true;
    case NetCmd::Connect:
      Send(player, NetCmd::Connect, Net::Array<uint8_t>(0));
      return true;
    default:
      return false;
  }
}

Net::Array<uint8_t> ServerCore::DiscoveryReply() {
  std::vector<std::string> addresses;
  // A supplied address source takes the place of the system's own list.
  if (RunOptions.localAddresses)
    addresses = RunOptions.localAddresses();
  else
    addresses = Net::LocalIPv4Addresses();
  const std::u16string text = Net::Utf8ToUtf16(addresses.empty() ? std::string("0.0.0.0") : addresses.back());
  Net::Array<uint8_t> out(static_cast<int32_t>(text.size() * 2));
  for (size_t i = 0; i < text.size(); ++i) {
    out[static_cast<int32_t>(2 * i)] = static_cast<uint8_t>(text[i] & 0xFF);
    out[static_cast<int32_t>(2 * i + 1)] = static_cast<uint8_t>(text[i] >> 8);
  }
  return out;
}

// Reports how much of a split TCP body has arrived, for example 500 of 2000 as 25. ResolveBuffer
// passes a count that includes the frame head, so the figure runs slightly ahead of the body.
void ServerCore::InvokeRevdRTProgress(const PlayerPtr& player, int32_t currValue, int32_t dataCount) {
  if (OnRevdRTProgressHandle.IsEmpty()) return;
  const float progress =
      dataCount == 0 ? 100.0f : static_cast<float>(currValue) / static_cast<float>(dataCount) * 100.0f;
  OnRevdRTProgressHandle.Invoke(player, Net::Share::RTProgress(progress, Net::Share::RTState::Sending));
}

void ServerCore::InvokeSendRTProgress(const PlayerPtr& player, int32_t currValue, int32_t dataCount) {
  if (OnSendRTProgressHandle.IsEmpty()) return;
  // A count of zero is reported as complete, which avoids a division by zero.
  const float progress =
      dataCount == 0 ? 100.0f : static_cast<float>(currValue) / static_cast<float>(dataCount) * 100.0f;
  OnSendRTProgressHandle.Invoke(player, Net::Share::RTProgress(progress, Net::Share::RTState::Sending));
}

}  // namespace Net::Server
