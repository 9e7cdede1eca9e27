// The server's send path: the send forms, which all end in one queueing
// step; the pass that packs one player's queue into frames under the
// player's send lock; the codec hooks; the scene and notice relays.

#include <exception>

#include "net/protocol/frame_codec.h"
#include "platform/core/errors.h"
#include "platform/text/format.h"
#include "runtime/buffers/buffer_pool.h"
#include "runtime/buffers/segment_guard.h"
#include "runtime/logging/n_debug.h"
#include "serialize/net_cmd.h"
#include "serialize/net_convert.h"
#include "serialize/net_convert_fast2.h"
#include "server/server_core.h"

namespace Net::Server {

using Net::Share::FrameCodec;
using Net::Share::NetCmd;
using Net::Share::RpcHash;
using Net::Share::RPCModel;
using Net::System::Segment;
using Net::System::SegmentGuard;

namespace {

// Whole-number division, so the remainder is ignored. With mtu 1400 and limit 1000, 1400999 bytes
// give 1000 and pass, while 1401400 give 1001 and are over. An mtu below 1 counts as 1, which
// avoids dividing by zero.
bool OverRawLimit(int64_t length, int32_t mtu, int32_t limit) { return length / (mtu < 1 ? 1 : mtu) > limit; }

}  // namespace

// ---- queueing ----

void ServerCore::Enqueue(const PlayerPtr& client, RPCModel model, bool rawSizeCheck) {
  // A null or disconnected player is an ordinary case and is dropped without a log line.
  if (!client || !client->Connected.load(std::memory_order_acquire)) return;
  // A full queue refuses the new record and keeps the older ones.
  if (client->RpcModels.Count() >= LimitQueueCount) {
    Net::NDebug::LogError(Net::Format("[{0}]数据缓存列表超出限制!", client->ToString()));
    return;
  }
  // Only the byte forms ask for this check. Calls with arguments have no encoded size yet; theirs
  // is tested when WriteDataBody has encoded them.
  if (rawSizeCheck && !model.buffer.IsNull() && OverRawLimit(model.buffer.Length(), MTU, LimitQueueCount)) {
    Net::NDebug::LogError(Net::Format("[{0}]数据太大，请分块发送!", client->ToString()));
    return;
  }
  client->RpcModels.Enqueue(std::move(model));
}

void ServerCore::EnqueueReply(const PlayerPtr& client, RPCModel model) { Enqueue(client, std::move(model), false); }

// Looks at the queue alone and not at Connected, so true does not promise that a following Send
// will queue anything.
bool ServerCore::CheckSend(const PlayerPtr& client) { return client && client->RpcModels.Count() < LimitQueueCount; }

// The Send forms pass to SendRT, which passes to Call, which ends in Enqueue. A change to queueing
// belongs there, and the names differ in nothing else.
void ServerCore::Send(const PlayerPtr& client, Net::Array<uint8_t> buffer) { SendRT(client, std::move(buffer)); }
void ServerCore::Send(const PlayerPtr& client, uint8_t cmd, Net::Array<uint8_t> buffer) {
  SendRT(client, cmd, std::move(buffer));
}
void ServerCore::Send(const PlayerPtr& client, std::string_view func, Net::Array<Net::Object> pars) {
  SendRT(client, func, std::move(pars));
}
void ServerCore::Send(const PlayerPtr& client, uint8_t cmd, std::string_view func, Net::Array<Net::Object> pars) {
  SendRT(client, cmd, func, std::move(pars));
}
void ServerCore::Send(const PlayerPtr& client, RpcHash methodHash, Net::Array<Net::Object> pars) {
  SendRT(client, methodHash, std::move(pars));
}
void ServerCore::Send(const PlayerPtr& client, uint8_t cmd, RpcHash methodHash, Net::Array<Net::Object> pars) {
  SendRT(client, cmd, methodHash, std::move(pars));
}
void ServerCore::Send(const PlayerPtr& client, uint8_t cmd, Net::Array<uint8_t> buffer, bool kernel, bool serialize) {
  SendRT(client, cmd, std::move(buffer), kernel, serialize);
}
void ServerCore::Send(const PlayerPtr& client, RPCModel model) { SendRT(client, std::move(model)); }

void ServerCore::SendRT(const PlayerPtr& client, std::string_view func, Net::Array<Net::Object> pars) {
  Call(client, func, std::move(pars));
}
void ServerCore::SendRT(const PlayerPtr& client, uint8_t cmd, std::string_view func, Net::Array<Net::Object> pars) {
  Call(client, cmd, func, std::move(pars));
}
void ServerCore::SendRT(const PlayerPtr& client, RpcHash methodHash, Net::Array<Net::Object> pars) {
  Call(client, methodHash, std::move(pars));
}
void ServerCore::SendRT(const PlayerPtr& client, uint8_t cmd, RpcHash methodHash, Net::Array<Net::Object> pars) {
  Call(client, cmd, methodHash, std::move(pars));
}
void ServerCore::SendRT(const PlayerPtr& client, Net::Array<uint8_t> buffer) { Call(client, std::move(buffer)); }
void ServerCore::SendRT(const PlayerPtr& client, uint8_t cmd, Net::Array<uint8_t> buffer) {
  Call(client, cmd, std::move(buffer));
}
void ServerCore::SendRT(const PlayerPtr& client, uint8_t cmd, Net::Array<uint8_t> buffer, bool kernel, bool serialize) {
  Call(client, cmd, std::move(buffer), kernel, serialize);
}
void ServerCore::SendRT(const PlayerPtr& client, RPCModel model) { Call(client, std::move(model)); }

void ServerCore::Call(const PlayerPtr& client, std::string_view func, Net::Array<Net::Object> pars) {
  Call(client, NetCmd::CallRpc, func, std::move(pars));
}
void ServerCore::Call(const PlayerPtr& client, uint8_t cmd, std::string_view func, Net::Array<Net::Object> pars) {
  // kernel and serialize are both true, so the arguments stay as objects in the queue and are
  // encoded by the send pass, on the thread that runs it.
  Enqueue(client, RPCModel(cmd, std::string(func), std::move(pars), true, true), false);
}
void ServerCore::Call(const PlayerPtr& client, RpcHash methodHash, Net::Array<Net::Object> pars) {
  Call(client, NetCmd::CallRpc, methodHash, std::move(pars));
}
void ServerCore::Call(const PlayerPtr& client, uint8_t cmd, RpcHash methodHash, Net::Array<Net::Object> pars) {
  // The function name stays empty; the hash alone names the method.
  Enqueue(client, RPCModel(cmd, std::string(), std::move(pars), true, true, methodHash), false);
}
void ServerCore::Call(const PlayerPtr& client, Net::Array<uint8_t> buffer) {
  Call(client, NetCmd::OtherCmd, std::move(buffer));
}
void ServerCore::Call(const PlayerPtr& client, uint8_t cmd, Net::Array<uint8_t> buffer) {
  Call(client, cmd, std::move(buffer), false, false);
}
void ServerCore::Call(const PlayerPtr& client, uint8_t cmd, Net::Array<uint8_t> buffer, bool kernel, bool serialize) {
  // Null and empty input give the same record, an array of length 0.
  if (buffer.IsNull()) buffer = Net::Array<uint8_t>(0);
  RPCModel model(cmd, std::move(buffer), kernel, serialize);
  // A record marked as big ends the send pass that writes it, so what is queued behind it waits
  // for a later pass.
  model.bigData = model.count > Net::Share::ProtocolLimits::BigDataSize;
  Enqueue(client, std::move(model), true);
}
// The model goes in as the caller built it: bigData is not worked out and the byte limit is not
// tested.
void ServerCore::Call(const PlayerPtr& client, RPCModel model) { Enqueue(client, std::move(model), false); }

// ---- multicast ----

void ServerCore::Multicast(const Players_t& clients, Net::Array<uint8_t> buffer) {
  Multicast(clients, NetCmd::OtherCmd, std::move(buffer));
}
void ServerCore::Multicast(const Players_t& clients, uint8_t cmd, Net::Array<uint8_t> buffer) {
  Multicast(clients, cmd, std::move(buffer), false, false);
}
void ServerCore::Multicast(const Players_t& clients, uint8_t cmd, Net::Array<uint8_t> buffer, bool kernel,
                           bool serialize) {
  if (buffer.IsNull()) buffer = Net::Array<uint8_t>(0);
  RPCModel model(cmd, std::move(buffer), kernel, serialize);
  model.bigData = model.count > Net::Share::ProtocolLimits::BigDataSize;
  Multicast(clients, model);
}
void ServerCore::Multicast(const Players_t& clients, std::string_view func, Net::Array<Net::Object> pars) {
  Multicast(clients, NetCmd::CallRpc, func, std::move(pars));
}
void ServerCore::Multicast(const Players_t& clients, uint8_t cmd, std::string_view func, Net::Array<Net::Object> pars) {
  Net::Array<uint8_t> encoded;
  try {
    // Encodes once for the whole list, before any queue is touched, so an error here leaves every
    // player without the message and not just some.
    encoded = OnSerializeRpc(RPCModel(cmd, std::string(func), std::move(pars)));
  } catch (...) {
    Net::NDebug::LogError(Net::ExceptionText(std::current_exception()));
    return;
  }
  // A failed encode sends nothing.
  if (encoded.IsNull() || encoded.Length() == 0) return;
  // serialize is false because the bytes are already encoded; with true, WriteDataBody would
  // encode the record again for each player.
  Multicast(clients, RPCModel(cmd, std::move(encoded), true, false));
}
void ServerCore::Multicast(const Players_t& clients, RpcHash methodHash, Net::Array<Net::Object> pars) {
  Multicast(clients, NetCmd::CallRpc, methodHash, std::move(pars));
}
void ServerCore::Multicast(const Players_t& clients, uint8_t cmd, RpcHash methodHash, Net::Array<Net::Object> pars) {
  // Unlike the form by name, this one queues the arguments, and each player's pass encodes them.
  Multicast(clients, RPCModel(cmd, std::string(), std::move(pars), true, true, methodHash));
}
void ServerCore::Multicast(const Players_t& clients, const RPCModel& model) {
  // All players get the same payload, so its size is tested once, and a payload over the limit
  // goes to nobody.
  if (!model.buffer.IsNull() && OverRawLimit(model.buffer.Length(), MTU, LimitQueueCount)) {
    Net::NDebug::LogError(std::string_view("Multocast数据太大，请分块发送!"));
    return;
  }
  for (size_t i = 0; i < clients.size(); ++i) {
    const PlayerPtr& client = clients[i];
    // From here a problem concerns one player only: he is skipped and the rest still get the
    // message.
    if (!client || !client->Connected.load(std::memory_order_acquire)) continue;
    if (client->RpcModels.Count() >= LimitQueueCount) {
      Net::NDebug::LogError(Net::Format("[{0}]数据缓存列表超出限制!", client->ToString()));
      continue;
    }
    // The copy shares the payload array.
    client->RpcModels.Enqueue(model);
  }
}

// ---- the pass ----

void ServerCore::SendDirect(const PlayerPtr& client) {
  if (!client) return;
  // Held for the whole pass, so two threads sending for one player cannot split his queue between
  // them and put frames on the wire out of order.
  std::lock_guard g(client->sendLock);
  SendDataHandler(client, client->RpcModels);
}

void ServerCore::SetDataHead(Segment& segment) {
  FrameCodec::Begin(segment, Adapter().HeadCount());
  // Sets the count to the bytes used so far, which at this point is the head alone.
  segment.Count(segment.Position() - segment.Offset());
}

void ServerCore::ResetDataHead(Segment& segment) { SetDataHead(segment); }

void ServerCore::SendDataHandler(const PlayerPtr& client, Net::System::QueueSafe<RPCModel>& queue) {
  // The length is read once and bounds the pass. Records queued while it runs wait for the next
  // one, so a busy sender cannot keep it from ending.
  const int32_t n = queue.Count();
  if (n <= 0) return;
  SegmentGuard segment = SegmentGuard::Take(Net::System::BufferPool::Size());
  SetDataHead(*segment);
  // The position right after the head serves as the mark for a frame without entries.
  const int32_t empty = segment->Position();
  WriteDataBody(client, *segment, queue, n);
  // If every record was dropped, the position has not moved and no frame goes out. After a flush
  // inside WriteDataBody this sends the last, partly filled frame.
  if (segment->Position() > empty) SendByteData(client, PackData(*segment));
}

void ServerCore::WriteDataBody(const PlayerPtr& client, Segment& segment, Net::System::QueueSafe<RPCModel>& queue,
                               int32_t count) {
  // Sizes are added up in 64 bits, so a very large payload cannot overflow the sum and slip
  // through the comparisons below.
  const int64_t capacity = segment.Buffer().Length();
  // Where the first entry of a fresh frame starts. It tells an entry that can never fit from one
  // that only needs the next frame.
  const int64_t empty = int64_t{segment.Offset()} + frame + Adapter().HeadCount();
  int32_t entries = 0;
  for (int32_t i = 0; i < count; ++i) {
    RPCModel model;
    // An empty queue here uses up a round and does no harm, since count is only an upper bound.
    if (!queue.TryDequeue(model)) continue;
    Net::Array<uint8_t> payload;
    // Both flags together mean arguments that still need encoding; any other record already
    // carries its bytes.
    if (model.kernel && model.serialize) {
      try {
        payload = OnSerializeRpc(model);
      } catch (...) {
        // This message alone is lost; the frame and the pass go on.
        Net::NDebug::LogError(
            Net::Format("[{0}]{1}", client->ToString(), Net::ExceptionText(std::current_exception())));
        continue;
      }
      // An empty result counts as a failed encode and is dropped, whereas an empty byte payload
      // from the other branch is still written as an entry of length 0.
      if (payload.IsNull() || payload.Length() == 0) continue;
    } else {
      payload = model.buffer;
    }
    const int64_t length = payload.IsNull() ? 0 : payload.Length();
    const int64_t entry = FrameCodec::EntrySize(static_cast<uint32_t>(length));
    // Too big even for a frame of its own, so flushing would not help. With capacity 1000 and
    // empty 20, an entry of 990 would end at 1010 and is dropped.
    if (empty + entry > capacity) {
      Net::NDebug::LogError(Net::Format("[{0}]数据太大，请分块发送!", client->ToString()));
      continue;
    }
    // The entry fits a fresh frame but not the rest of this one. With capacity 1000, an entry of
    // 500 at position 600 would end at 1100, so the frame is sent and the entry starts the next
    // one.
    if (segment.Position() + entry > capacity) {
      // Without the test on entries a frame holding only its head could be sent.
      if (entries > 0) SendByteData(client, PackData(segment));
      ResetDataHead(segment);
      entries = 0;
    }
    FrameCodec::WriteEntry(
        segment, model.kernel, model.cmd,
        std::span<const uint8_t>(payload.IsNull() ? nullptr : payload.data(), static_cast<size_t>(length)));
    ++entries;
    // entries counts the current frame, as a flush sets it back to 0, so PackageLength limits a
    // frame and not the pass. Leaving the loop keeps the remaining records queued in order.
    if (model.bigData || entries >= PackageLength) break;
  }
}

Net::Array<uint8_t> ServerCore::PackData(Segment& segment) { return FrameCodec::Seal(segment, Adapter()); }

void ServerCore::SendByteData(const PlayerPtr& client, const Net::Array<uint8_t>& buffer) {
  // A buffer no longer than frame holds no content, so it is neither sent nor counted.
  if (buffer.IsNull() || buffer.Length() <= frame) return;
  // sendCount adds up bytes and sendAmount frames. Relaxed order is enough because nothing else is
  // synchronised through these counters.
  sendCount.fetch_add(buffer.Length(), std::memory_order_relaxed);
  sendAmount.fetch_add(1, std::memory_order_relaxed);
  // A player without Rlp gets nothing, though the frame has already been counted above.
  if (client && client->Rlp) client->Rlp->Send(buffer);
}

// ---- relays ----

void ServerCore::OnSceneRelay(const PlayerPtr& client, const RPCModel& model) {
  // serialize is false because the received bytes are passed on as they came; the method hash goes
  // along so that receivers can still find the method.
  RPCModel relay(model.cmd, model.Buffer(), model.kernel, false, RpcHash(model.methodHash));
  Players_t players;
  // A player who is in no scene gets his own message back as a reply.
  if (ScenePlayers(client, players))
    Multicast(players, relay);
  else
    EnqueueReply(client, std::move(relay));
}

void ServerCore::OnNoticeRelay(const PlayerPtr& client, const RPCModel& model) {
  (void)client;
  // Goes to logged-in players only, and the sender is not left out.
  Multicast(Clients(), RPCModel(model.cmd, model.Buffer(), model.kernel, false, RpcHash(model.methodHash)));
}

bool ServerCore::ScenePlayers(const PlayerPtr& client, Players_t& players) {
  NetSceneBase* scene = client ? client->Scene() : nullptr;
  // players is left unchanged when there is no scene, so callers must look at the result first.
  if (scene == nullptr) return false;
  players = scene->PlayersBase();
  return true;
}

ServerCore::Players_t ServerCore::PlayersByLogin(bool login) {
  Players_t out;
  // The lock covers only the building of the list. Callers work on the copy, so queueing to many
  // players does not hold up AllClients, but a player in it may have left by then.
  std::lock_guard g(AllClients);
  for (const auto& kv : AllClients) {
    if (kv.value && kv.value->Login.load(std::memory_order_acquire) == login) out.push_back(kv.value);
  }
  return out;
}

ServerCore::Players_t ServerCore::Clients() { return PlayersByLogin(true); }

ServerCore::Players_t ServerCore::UnClients() { return PlayersByLogin(false); }

}  // namespace Net::Server
