// The child roles of a session: the server and the clients. Each writes its
// JSON lines to the report stream and ends its session when stdin ends.
//
// The server transports and the scene components these roles run are not in
// this build yet: the roles run the reduced check (the process model, the
// ready line, the reports, the shutdown) and name what was left out in
// "missing", which the summary shows.

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "examples/demo_session.h"
#include "platform/engine/console.h"
#include "platform/engine/world.h"

namespace Demo {

namespace {

using Json = nlohmann::ordered_json;

const std::vector<std::string> kServerMissing = {"TcpServer", "RlpServer", "SendFile"};
const std::vector<std::string> kClientMissing = {"ClientManager", "NetworkSceneManager", "NetworkTransform",
                                                 "NetworkAnimator", "SyncVar"};

// What every child role shares: the report stream, the end of stdin and
// the test-only failure.
class ChildRole : public Session {
 public:
  ChildRole(LaunchOptions& o, std::string name) : o_(o), name_(std::move(name)) {}

 protected:
  void Write(const Json& line) {
    if (o_.reports == nullptr) return;
    const std::string text = line.dump() + "\n";
    std::fwrite(text.data(), 1, text.size(), o_.reports);
    std::fflush(o_.reports);
  }
  Json Report(bool ok, const std::string& reason) const {
    Json r{{"event", "report"}, {"role", name_}, {"pid", static_cast<int64_t>(::getpid())}, {"ok", ok}};
    if (!reason.empty()) r["reason"] = reason;
    return r;
  }
  // True once stdin has ended (read without blocking; its bytes are not
  // used).
  bool StdinEnded() {
    if (stdinEnded_) return true;
    for (;;) {
      pollfd p{STDIN_FILENO, POLLIN, 0};
      if (::poll(&p, 1, 0) <= 0) return false;
      char buf[4096];
      const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
      if (n > 0) continue;
      if (n < 0 && errno == EINTR) continue;
      stdinEnded_ = true;
      return true;
    }
  }
  bool MadeToFail() const { return !o_.failRole.empty() && o_.failRole == name_; }
  void End(int code) {
    if (ended_) return;
    ended_ = true;
    if (o_.SessionEnded) o_.SessionEnded(code);
  }

  LaunchOptions& o_;
  std::string name_;
  bool ended_ = false;

 private:
  bool stdinEnded_ = false;
};

class ServerRole final : public ChildRole {
 public:
  explicit ServerRole(LaunchOptions& o) : ChildRole(o, "server") {}

  void Update(Engine::World&) override {
    if (ended_) return;
    if (!readySent_) {
      readySent_ = true;
      Write(Json{{"event", "ready"}, {"role", name_}, {"tcpPort", 0}, {"udpPort", 0}, {"missing", kServerMissing}});
      Engine::Log("[server] the server transports are not built; no port is open");
    }
    if (MadeToFail()) {
      Write(Report(false, "made to fail (--fail-role)"));
      End(1);
      return;
    }
    if (!StdinEnded()) return;
    Json r = Report(true, "");
    r["missing"] = kServerMissing;
    r["dataflow"] = Json{{"sentMessages", 0}, {"sentBytes", 0}, {"receivedMessages", 0}, {"receivedBytes", 0}};
    Write(r);
    End(0);
  }

 private:
  bool readySent_ = false;
};

class ClientRole final : public ChildRole {
 public:
  explicit ClientRole(LaunchOptions& o) : ChildRole(o, RoleName(Role::Client, o.transport, o.index)) {}

  void Update(Engine::World& world) override {
    if (ended_) return;
    if (start_ < 0) start_ = world.TimeAsDouble();
    if (MadeToFail()) {
      Write(Report(false, "made to fail (--fail-role)"));
      End(1);
      return;
    }
    // The session's length passes, then the one report; the process stays
    // until its stdin ends.
    if (!reported_ && world.TimeAsDouble() - start_ >= o_.sessionSeconds) {
      reported_ = true;
      Json r = Report(true, "");
      r["transport"] = o_.transport == Transport::Tcp ? "tcp" : "rlp";
      r["joined"] = false;
      r["missing"] = kClientMissing;
      Write(r);
    }
    if (StdinEnded()) {
      if (!reported_) {
        reported_ = true;
        Write(Report(false, "stdin ended before the session's end"));
        End(1);
        return;
      }
      End(0);
    }
  }

 private:
  double start_ = -1;
  bool reported_ = false;
};

}  // namespace

std::unique_ptr<Session> MakeServerRole(LaunchOptions& options) { return std::make_unique<ServerRole>(options); }
std::unique_ptr<Session> MakeClientRole(LaunchOptions& options) { return std::make_unique<ClientRole>(options); }

}  // namespace Demo
