/*
 * Lets callers send with their own Player type by turning typed pointers and lists into the core's
 * PlayerPtr and Players_t just before the call. The overrides test nothing and queue nothing
 * themselves, so size limits, full queues and null or lost players are left to ServerCore.
 * Payloads and parameter arrays arrive by value and are moved on. Scenes reach these same
 * overrides through SceneSender, which returns this object as the interface.
 */
#pragma once
// ServerSendForms<Player,Scene>: the typed send forms of the server, the
// IServerSendHandle<Player> that scenes send through. Each form hands the
// player on to the core's form of the same arguments, so every send ends
// in the core's one queueing step; the core's forms stay callable.

#include <memory>
#include <string_view>
#include <vector>

#include "server/server_scene.h"
#include "server/server_send_handle.h"

namespace Net::Server {

// The using-declarations for Send, SendRT and Multicast are needed because overrides of the same
// names would otherwise hide the core's overloads from anyone calling through this class.
template <class Player, class Scene>
class ServerSendForms : public ServerScenes<Player, Scene>, public IServerSendHandle<Player> {
 public:
  using PlayerRef = std::shared_ptr<Player>;
  using PlayerList = typename IServerSendHandle<Player>::PlayerList;
  using ServerCore::Multicast;
  using ServerCore::Send;
  using ServerCore::SendRT;

  // The ServerCore:: qualifier matters in all these forms: it looks the name up in the core and
  // skips virtual dispatch, so the call cannot come back to this override.
  void Send(const PlayerRef& c, Net::Array<uint8_t> b) override { ServerCore::Send(PlayerPtr(c), std::move(b)); }
  void Send(const PlayerRef& c, uint8_t cmd, Net::Array<uint8_t> b) override {
    ServerCore::Send(PlayerPtr(c), cmd, std::move(b));
  }
  void Send(const PlayerRef& c, std::string_view f, Net::Array<Net::Object> p) override {
    ServerCore::Send(PlayerPtr(c), f, std::move(p));
  }
  void Send(const PlayerRef& c, uint8_t cmd, std::string_view f, Net::Array<Net::Object> p) override {
    ServerCore::Send(PlayerPtr(c), cmd, f, std::move(p));
  }
  void Send(const PlayerRef& c, uint8_t cmd, Net::Array<uint8_t> b, bool kernel, bool serialize) override {
    ServerCore::Send(PlayerPtr(c), cmd, std::move(b), kernel, serialize);
  }
  void SendRT(const PlayerRef& c, std::string_view f, Net::Array<Net::Object> p) override {
    ServerCore::SendRT(PlayerPtr(c), f, std::move(p));
  }
  void SendRT(const PlayerRef& c, uint8_t cmd, std::string_view f, Net::Array<Net::Object> p) override {
    ServerCore::SendRT(PlayerPtr(c), cmd, f, std::move(p));
  }
  void SendRT(const PlayerRef& c, Net::Array<uint8_t> b) override { ServerCore::SendRT(PlayerPtr(c), std::move(b)); }
  void SendRT(const PlayerRef& c, uint8_t cmd, Net::Array<uint8_t> b) override {
    ServerCore::SendRT(PlayerPtr(c), cmd, std::move(b));
  }
  void SendRT(const PlayerRef& c, uint8_t cmd, Net::Array<uint8_t> b, bool kernel, bool serialize) override {
    ServerCore::SendRT(PlayerPtr(c), cmd, std::move(b), kernel, serialize);
  }
  // The whole list goes to the core in one call, not player by player, which lets the core queue
  // one shared payload and apply its size rule once.
  void Multicast(const PlayerList& cs, Net::Array<uint8_t> b) override {
    ServerCore::Multicast(Core(cs), std::move(b));
  }
  void Multicast(const PlayerList& cs, uint8_t cmd, Net::Array<uint8_t> b) override {
    ServerCore::Multicast(Core(cs), cmd, std::move(b));
  }
  void Multicast(const PlayerList& cs, std::string_view f, Net::Array<Net::Object> p) override {
    ServerCore::Multicast(Core(cs), f, std::move(p));
  }
  void Multicast(const PlayerList& cs, uint8_t cmd, std::string_view f, Net::Array<Net::Object> p) override {
    ServerCore::Multicast(Core(cs), cmd, f, std::move(p));
  }
  void Multicast(const PlayerList& cs, uint8_t cmd, Net::Array<uint8_t> b, bool kernel, bool serialize) override {
    ServerCore::Multicast(Core(cs), cmd, std::move(b), kernel, serialize);
  }

  // Scenes send through the full forms.
  IServerSendHandle<Player>& SceneSender() override { return *this; }

 private:
  static const PlayerPtr& Core(const PlayerRef& c) {
    static const PlayerPtr none;
    thread_local PlayerPtr held;
    held = c;
    return c ? held : none;
  }
  // Builds a new vector on each call, in list order. Null entries keep their place: a list of a,
  // null, b gives three elements, and the core's Multicast skips the null one.
  static ServerCore::Players_t Core(const PlayerList& cs) {
    ServerCore::Players_t out;
    out.reserve(static_cast<size_t>(cs.Count()));
    for (int32_t i = 0; i < cs.Count(); ++i) out.push_back(cs[i]);
    return out;
  }
};

}  // namespace Net::Server
