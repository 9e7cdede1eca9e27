// The command handler of a logged-in player's entries, reliable-UDP input,
// peer address lookups and pings.

#include <exception>

#include "net/protocol/file_transfer.h"
#include "net/rpc/sync_var.h"
#include "platform/core/errors.h"
#include "platform/text/format.h"
#include "runtime/buffers/segment.h"
#include "runtime/buffers/segment_guard.h"
#include "runtime/logging/n_debug.h"
#include "serialize/net_cmd.h"
#include "server/server_core.h"

namespace Net::Server {

using Net::Share::NetCmd;
using Net::Share::RPCModel;
using Net::System::Segment;
using Net::System::SegmentGuard;

namespace {

// Ends the handling of a malformed entry by throwing, so nothing after the failed check runs.
[[noreturn]] void Refuse(std::string_view why) { throw Net::FormatError(std::string(why)); }

// A reader over exactly the entry's payload: a read past its end fails,
// whatever follows in the frame.
std::shared_ptr<Segment> PayloadReader(const RPCModel& model) {
  // The sum is taken in 64 bits: index and count of 2000000000 each would overflow 32 bits and
  // could slip past the length check.
  if (model.buffer.IsNull() || model.index < 0 || model.count < 0 ||
      int64_t{model.index} + model.count > model.buffer.Length())
    Refuse("payload window outside the frame");
  return Segment::Create(Net::Array<uint8_t>::FromSpan(std::span<const uint8_t>(model.buffer.data() + model.index,
                                                                                static_cast<size_t>(model.count))),
                         false);
}

// The echo of a received entry: same command or `cmd`, a copy of the
// payload, kind and hash; not encoded again.
RPCModel Echo(const RPCModel& model, uint8_t cmd) {
  return RPCModel(cmd, model.Buffer(), model.kernel, false, Net::Share::RpcHash(model.methodHash));
}

}  // namespace

// Dispatches one entry of a logged-in player. The counter is raised before the switch, so an entry
// that is refused or throws later is counted as well.
void ServerCore::CommandHandler(const PlayerPtr& player, RPCModel& model, Segment&) {
  resolveAmount.fetch_add(1, std::memory_order_relaxed);
  switch (model.cmd) {
    case NetCmd::EntityRpc:
      player->OnRpcExecute(model);
      break;
    case NetCmd::CallRpc:
    case NetCmd::SafeCall:
      OnRpcExecute(player, model);
      break;
    case NetCmd::Local:
    case NetCmd::LocalRT:
      EnqueueReply(player, Echo(model, model.cmd));
      break;
    case NetCmd::Scene:
    case NetCmd::SceneRT:
      OnSceneRelay(player, model);
      break;
    case NetCmd::Notice:
    case NetCmd::NoticeRT:
      OnNoticeRelay(player, model);
      break;
    case NetCmd::SendHeartbeat:
      Send(player, NetCmd::RevdHeartbeat, Net::Array<uint8_t>(0));
      break;
    case NetCmd::RevdHeartbeat:
      // Undoes the counting of the heart checks, so a player who answers in time starts again from
      // zero.
      player->heart.store(0, std::memory_order_relaxed);
      break;
    case NetCmd::SyncPropertyData:
      player->OnSyncPropertyHandler(model);
      break;
    case NetCmd::ReliableTransport:
      ReliableInput(player, model);
      break;
    case NetCmd::Identify:
      Send(player, NetCmd::Identify, IdentifyPayload(*player));
      break;
    case NetCmd::OperationSync: {
      // The same window check as in PayloadReader, done here because the decoding hook gets the
      // raw buffer and not a reader.
      if (model.buffer.IsNull() || model.index < 0 || model.count < 0 ||
          int64_t{model.index} + model.count > model.buffer.Length())
        Refuse("payload window outside the frame");
      Net::Share::OperationList list = OnDeserializeOpt(model.buffer, model.index, model.count);
      OnOperationSync(player, list);
      break;
    }
    case NetCmd::Disconnect:
      RemoveClient(player);
      break;
    case NetCmd::Ping:
      EnqueueReply(player, Echo(model, NetCmd::PingCallback));
      break;
    case NetCmd::PingCallback: {
      if (model.count < 4 || model.buffer.IsNull() || int64_t{model.index} + 4 > model.buffer.Length())
        Refuse("ping reply shorter than 4 bytes");
      const uint8_t* p = model.buffer.data() + model.index;
      // Reads the stamp lowest byte first, the order in which Ping writes it. The peer only echoes
      // it, so it is this server's own tick.
      const uint32_t sent = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
      // Unsigned subtraction stays right across the tick's wrap: sent at 0xFFFFFFF0 and answered
      // at 0x10 gives 32 ms.
      const uint32_t rtt = Tick().NowMs() - sent;
      if (!OnPingCallback.IsEmpty()) OnPingCallback.Invoke(player, rtt);
      break;
    }
    case NetCmd::P2P:
      P2PLookup(player, model);
      break;
    case NetCmd::SyncVarP2P:
      SyncVarPayload(player, model);
      break;
    case NetCmd::SendFile:
      FileChunk(player, model);
      break;
    case NetCmd::Download:
      DownloadRequest(player, model);
      break;
    default:
      // Commands without a case go to the player first and then to the server's event, if it has
      // listeners.
      player->OnRevdBufferHandle(model);
      if (!OnRevdBufferHandle.IsEmpty()) OnRevdBufferHandle.Invoke(player, model);
      break;
  }
}

// Feeds one datagram to the player's reliable kernel and then takes out what has become complete.
// One input may finish several messages or none, hence the loop until Receive gives nothing.
// UnLoginRequest uses the same path before login.
void ServerCore::ReliableInput(const PlayerPtr& player, const RPCModel& model) {
  const auto rlp = player->Rlp;
  if (!rlp) return;  // a stream player has no kernel
  rlp->Input(model.buffer, model.index, model.count);
  for (;;) {
    SegmentGuard message;
    if (rlp->Receive(message) <= 0 || !message) break;
    // Reading must begin at the start of the segment's own window, wherever Receive left the
    // position.
    message->Position(message->Offset());
    DataCRCHandler(player, *message, false);
  }
}

// Answers with the address and port of the player who has the requested user id, in that order. An
// unknown id gets no reply; a payload too short for the id fails in the reader.
void ServerCore::P2PLookup(const PlayerPtr& player, const RPCModel& model) {
  auto reader = PayloadReader(model);
  const int32_t uid = reader->ReadInt32();
  PlayerPtr found;
  if (!UIDClients.TryGetValue(uid, found) || !found) return;
  auto reply = SegmentGuard::Take(32);
  reply->Write(static_cast<uint64_t>(found->RemotePoint.AddressValue()));
  reply->Write(static_cast<uint32_t>(found->RemotePoint.Port()));
  Send(player, NetCmd::P2P, reply->ToArray());
}

void ServerCore::DownloadRequest(const PlayerPtr& player, const RPCModel& model) {
  auto id = Net::Share::ReadFileAck(model.buffer, model.index, model.count);
  if (!id) Refuse("acknowledgement past its entry");
  DownloadHandler(player, static_cast<int32_t>(*id));
}

// Sends the current tick as four bytes, lowest first. The peer returns them in its PingCallback,
// so no state about open pings is kept here.
void ServerCore::Ping(const PlayerPtr& player) {
  const uint32_t now = Tick().NowMs();
  Net::Array<uint8_t> stamp(4);
  for (int32_t i = 0; i < 4; ++i) stamp[i] = static_cast<uint8_t>(now >> (8 * i));
  Send(player, NetCmd::Ping, std::move(stamp));
}

// The callback is added before the ping goes out, so a quick reply cannot miss it. It joins the
// server-wide event and therefore also hears the replies of other players; the player argument
// tells them apart.
void ServerCore::Ping(const PlayerPtr& player, Net::Delegate<void(const PlayerPtr&, uint32_t)> callback) {
  if (callback) OnPingCallback.Add(std::move(callback));
  Ping(player);
}

void ServerCore::SyncVarPayload(const PlayerPtr& player, const RPCModel& model) {
  // The same lock as in SyncVarHandler, so incoming values are not applied while the table is
  // scanned for changes.
  std::lock_guard g(player->RpcSyncRoot());
  Net::Share::SyncVarHelper::SyncVarHandler(player->SyncVarDic(), model.buffer, model.index, model.count,
                                            player->RpcTick());
}

// Collects the changed variables under the player's RPC lock and sends after releasing it, so the
// lock is not held during the send. A null batch sends nothing.
void ServerCore::SyncVarHandler(const PlayerPtr& client) {
  Net::Array<uint8_t> batch;
  {
    std::lock_guard g(client->RpcSyncRoot());
    if (client->SyncVarDic().Count() == 0) return;
    batch = Net::Share::SyncVarHelper::CheckSyncVar(true, client->SyncVarDic(), client->RpcTick());
  }
  if (!batch.IsNull()) SendRT(client, NetCmd::SyncVarP2P, std::move(batch));
}

}  // namespace Net::Server
