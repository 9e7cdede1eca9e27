/*
 * Gives scenes a purely virtual view of the server's sends, so scene code needs this interface and
 * not the server class. The overloads differ along two lines: ready bytes or a function with
 * parameters, and a command given by the caller or chosen by the server. ServerSendForms overrides
 * them all and passes them to the core.
 */
#pragma once
// IServerSendHandle<Player>: the sends a scene makes through its server, in
// slot order. The server implements it; every form ends in the queueing of
// one record per player (a multicast queues the same payload bytes to all).

#include <cstdint>
#include <memory>
#include <string_view>

#include "collections/fast_list.h"
#include "platform/core/array.h"
#include "platform/reflection/type.h"

namespace Net::Server {

template <class Player>
class IServerSendHandle {
 public:
  using PlayerRef = std::shared_ptr<Player>;
  using PlayerList = Net::System::FastList<PlayerRef>;

  virtual ~IServerSendHandle() = default;
  // Without a cmd the server queues the bytes under NetCmd::OtherCmd, with kernel and serialize
  // both false.
  virtual void Send(const PlayerRef& client, Net::Array<uint8_t> buffer) = 0;
  virtual void Send(const PlayerRef& client, uint8_t cmd, Net::Array<uint8_t> buffer) = 0;
  // Queued under NetCmd::CallRpc with kernel and serialize true. The record holds the name and
  // parameters, and they are encoded later, when the player's queue is packed.
  virtual void Send(const PlayerRef& client, std::string_view func, Net::Array<Net::Object> pars) = 0;
  virtual void Send(const PlayerRef& client, uint8_t cmd, std::string_view func, Net::Array<Net::Object> pars) = 0;
  virtual void Send(const PlayerRef& client, uint8_t cmd, Net::Array<uint8_t> buffer, bool kernel, bool serialize) = 0;
  virtual void SendRT(const PlayerRef& client, std::string_view func, Net::Array<Net::Object> pars) = 0;
  virtual void SendRT(const PlayerRef& client, uint8_t cmd, std::string_view func, Net::Array<Net::Object> pars) = 0;
  virtual void SendRT(const PlayerRef& client, Net::Array<uint8_t> buffer) = 0;
  virtual void SendRT(const PlayerRef& client, uint8_t cmd, Net::Array<uint8_t> buffer) = 0;
  virtual void SendRT(const PlayerRef& client, uint8_t cmd, Net::Array<uint8_t> buffer, bool kernel,
                      bool serialize) = 0;
  virtual void Multicast(const PlayerList& clients, Net::Array<uint8_t> buffer) = 0;
  virtual void Multicast(const PlayerList& clients, uint8_t cmd, Net::Array<uint8_t> buffer) = 0;
  // Unlike the single send by name, the server encodes the call here, once for the whole list.
  virtual void Multicast(const PlayerList& clients, std::string_view func, Net::Array<Net::Object> pars) = 0;
  virtual void Multicast(const PlayerList& clients, uint8_t cmd, std::string_view func,
                         Net::Array<Net::Object> pars) = 0;
  virtual void Multicast(const PlayerList& clients, uint8_t cmd, Net::Array<uint8_t> buffer, bool kernel,
                         bool serialize) = 0;
};

}  // namespace Net::Server
