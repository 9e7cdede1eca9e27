// The child roles of a session: the server and the clients. Each writes its
// JSON lines to the report stream and ends its session when stdin ends.
//
// The server runs a TcpServer and an RlpServer on port 0 with the module's
// player and scene types and answers Join and Ping; each client connects
// over its transport, logs in, joins the session's scene with a Call and
// makes a Ping Call every 50 ms for the session's length. Each client also
// runs a scene: a ClientManager over its client, a NetworkSceneManager with
// one template (NetworkObject, NetworkTransform in Control mode without the
// fixed echo, UnitMark, Animator and NetworkAnimator), its own object made
// once it holds its identity block and moved every 0.25 s, and a watch on
// the other clients' copies.
//
// A move k of an owner puts its object at (Pattern(k), k, t), where t is
// the move's time in whole milliseconds of the monotonic clock modulo 2^24
// (exact in a float), so an observer can check the position bit-exact and
// count its lag in frames without another message. Until an owner sees the
// copies of every other client of its transport it keeps re-sending an
// uncounted position (k = 0), so that a late joiner gets its copy; then it
// makes its counted moves for the rest of the session. At the session's end
// it sets its UnitMark to its move count, sets the animator's speed and
// calls SetTrigger once.

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <algorithm>
#include <bit>
#include <map>
#include <optional>

#include <nlohmann/json.hpp>

#include "components/client_manager.h"
#include "components/command.h"
#include "components/network_object.h"
#include "components/network_scene_manager.h"
#include "components/network_transform.h"
#include "components/wrappers/network_animator.h"
#include "examples/demo_server.h"
#include "examples/demo_session.h"
#include "net/client/tcp_client.h"
#include "net/client/udp_client.h"
#include "net/rpc/rpc_mark.h"
#include "net/rpc/sync_var.h"
#include "platform/crypto/digest.h"
#include "platform/crypto/hex.h"
#include "platform/files/file_stream.h"
#include "platform/engine/console.h"
#include "platform/engine/world.h"
#include "platform/reflection/registry.h"
#include "serialize/net_cmd.h"
#include "server/server_settings.h"
#include "server/tcp_server.h"
#include "server/udp_server.h"

namespace Demo {

namespace {

using Json = nlohmann::ordered_json;

using Clock = std::chrono::steady_clock;

using DemoTcpServer = Net::Server::TcpServer<TcpPlayer, DemoScene<TcpPlayer>>;
using DemoRlpServer = Net::Server::RlpServer<RlpPlayer, DemoScene<RlpPlayer>>;
using TcpService = DemoService<DemoTcpServer, TcpPlayer>;
using RlpService = DemoService<DemoRlpServer, RlpPlayer>;

constexpr int32_t kFileBytes = 256 * 1024;
constexpr double kFileWaitSeconds = 20;
constexpr double kMovePeriod = 0.25;
constexpr float kSpeed = 2.0f;
const char* const kTrigger = "wave";
constexpr int64_t kTimeModulo = int64_t{1} << 24;

// The x of move k: a value no glide or rounding would reproduce.
float Pattern(int32_t k) { return static_cast<float>(k) * 0.1f + 1.0f / 3.0f; }

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

bool SameBits(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }
constexpr int32_t kCallTimeoutMs = 5000;
constexpr double kCallPeriod = 0.05;

// Traffic totals over the once-a-second records.
struct Traffic {
  std::mutex lock;
  int64_t sentMessages = 0, receivedMessages = 0, sentBytes = 0, receivedBytes = 0;
  void Add(const Net::Share::Dataflow& f) {
    std::lock_guard g(lock);
    sentMessages += f.sendNumber;
    receivedMessages += f.receiveNumber;
    sentBytes = std::max<int64_t>(sentBytes, f.outflowTotal);
    receivedBytes = std::max<int64_t>(receivedBytes, f.inflowTotal);
  }
  void Add(const Traffic& other) {
    sentMessages += other.sentMessages;
    receivedMessages += other.receivedMessages;
    sentBytes += other.sentBytes;
    receivedBytes += other.receivedBytes;
  }
  Json ToJson() {
    std::lock_guard g(lock);
    return Json{{"sentMessages", sentMessages}, {"sentBytes", sentBytes},
                {"receivedMessages", receivedMessages}, {"receivedBytes", receivedBytes}};
  }
};

Net::Array<Net::Object> Args(Net::Object o) {
  Net::Array<Net::Object> a(1);
  a[0] = std::move(o);
  return a;
}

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
  ~ServerRole() override { Stop(); }

  void Update(Engine::World&) override {
    if (ended_) return;
    if (!readySent_) {
      readySent_ = true;
      if (!StartServers()) {
        End(1);
        return;
      }
    }
    if (MadeToFail()) {
      Write(Report(false, "made to fail (--fail-role)"));
      Stop();
      End(1);
      return;
    }
    if (!StdinEnded()) return;
    Stop();
    Json r = Report(true, "");
    Traffic all;
    all.Add(tcpTraffic_);
    all.Add(rlpTraffic_);
    r["dataflow"] = all.ToJson();
    if (o_.rlpClients > 0) r["file"] = Json{{"size", rlpService_->fileSize}, {"md5", rlpService_->fileMd5}};
    Write(r);
    End(0);
  }

 private:
  bool StartServers() {
    try {
      Net::ServerSettings::IoThreads.Set(2);
      tcp_.MaxThread = 2;
      rlp_.MaxThread = 2;
      tcpService_->server = &tcp_;
      rlpService_->server = &rlp_;
      MakeFile();
      tcp_.AddRpc(tcpService_);
      rlp_.AddRpc(rlpService_);
      tcp_.OnNetworkDataTraffic.Add([this](Net::Share::Dataflow f) { tcpTraffic_.Add(f); });
      rlp_.OnNetworkDataTraffic.Add([this](Net::Share::Dataflow f) { rlpTraffic_.Add(f); });
      tcp_.Start(0);
      rlp_.Start(0);
      running_ = true;
      Write(Json{{"event", "ready"}, {"role", name_}, {"tcpPort", tcp_.LocalPort()}, {"udpPort", rlp_.LocalPort()}});
      return true;
    } catch (const std::exception& e) {
      Write(Json{{"event", "ready"}, {"role", name_}, {"error", e.what()}});
      return false;
    }
  }
  // A few hundred KiB made at run time in this process's writable folder,
  // sent to the first reliable-UDP client that joins.
  void MakeFile() {
    std::vector<uint8_t> bytes(kFileBytes);
    uint32_t x = 0x9E3779B9u;
    for (auto& b : bytes) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      b = static_cast<uint8_t>(x);
    }
    const auto path = std::filesystem::path(o_.writable) / "demo_file.bin";
    Net::FileStream out(path, Net::FileStream::Mode::ReadWrite, true);
    out.Write(bytes);
    out.Close();
    rlpService_->filePath = path.string();
    rlpService_->fileSize = kFileBytes;
    rlpService_->fileMd5 = Net::ToHexLower(Net::Md5(bytes));
  }
  void Stop() {
    if (!running_) return;
    running_ = false;
    tcp_.Close();
    rlp_.Close();
  }

  bool readySent_ = false;
  bool running_ = false;
  DemoTcpServer tcp_;
  DemoRlpServer rlp_;
  std::shared_ptr<TcpService> tcpService_ = std::make_shared<TcpService>();
  std::shared_ptr<RlpService> rlpService_ = std::make_shared<RlpService>();
  Traffic tcpTraffic_, rlpTraffic_;
};

class ClientRole final : public ChildRole {
 public:
  explicit ClientRole(LaunchOptions& o) : ChildRole(o, RoleName(Role::Client, o.transport, o.index)) {
    if (o.transport == Transport::Tcp)
      client_ = std::make_shared<Net::Client::TcpClient>();
    else
      client_ = std::make_shared<Net::Client::UdpClient>(true);
    client_->OnNetworkDataTraffic().Add([this](Net::Share::Dataflow f) { traffic_.Add(f); });
    client_->AddRpc(state_);
    // A received file lands in this process's writable folder, under its
    // own name once that is a plain file name.
    client_->OnDownloadFileHandle().Add([this](const std::string& name) -> std::string {
      if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
          name.find('\\') != std::string::npos)
        return {};
      return (std::filesystem::path(o_.writable) / ("received_" + name)).string();
    });
    client_->OnReceiveFileHandle().Add([this](const std::shared_ptr<Net::Share::FileData>& file) {
      const auto path = file->fileStream->Path();
      file->fileStream->Close();
      CheckFile(path);
      return false;  // closed here; the file stays for the check
    });
  }
  ~ClientRole() override {
    if (!arrived_.IsNull()) client_->OnOperationSync().Remove(arrived_);
    client_->Close(false, 0);
  }

  void Update(Engine::World& world) override {
    if (ended_) return;
    const double now = world.TimeAsDouble();
    if (MadeToFail()) {
      Write(Report(false, "made to fail (--fail-role)"));
      End(1);
      return;
    }
    // The ClientManager pumps the client every frame.
    if (!scene_) MakeScene(world);
    frameStartMs_.push_back(NowMs());
    if (!failure_.empty() && !reported_) ReportNow();
    if (!reported_) {
      Watch();
      Step(now);
      MoveOwn(world, now);
    }
    if (StdinEnded()) {
      if (!reported_) {
        if (failure_.empty()) failure_ = "stdin ended before the session's end";
        ReportNow();
      }
      client_->Close(true, 1000);
      End(failure_.empty() ? 0 : 1);
    }
  }

 private:
  struct Pending {
    Net::Client::ClientBase::CallTask task;
    Clock::time_point start;
  };

  void Step(double now) {
    const int32_t port = o_.transport == Transport::Tcp ? o_.tcpPort : o_.udpPort;
    if (!connect_) {
      if (port <= 0) {
        failure_ = "the server reported no port for this transport";
        return;
      }
      connect_ = client_->Connect("127.0.0.1", port);
      return;
    }
    if (!connect_->IsDone()) return;
    if (!join_) {
      if (!connect_->Result()) {
        failure_ = "cannot connect to 127.0.0.1:" + std::to_string(port);
        return;
      }
      client_->Send(Net::Array<uint8_t>::FromVector({1}));  // the login request
      join_ = client_->Call("Join", kCallTimeoutMs, true, Args(Net::Object::Box(o_.scene)));
      return;
    }
    if (!joined_) {
      if (!join_->IsDone()) return;
      auto t = join_->Result();
      if (!t || !t->IsCompleted()) {
        failure_ = "the Join call was not answered";
        return;
      }
      joined_ = true;
      sessionStart_ = now;
      nextCall_ = now;
      const auto& pars = t->model().pars;
      if (pars.Length() >= 3 && pars[1].To<int32_t>() > 0) {
        fileExpected_ = true;
        fileSize_ = pars[1].To<int32_t>();
        fileMd5_ = pars[2].To<std::string>();
        fileStart_ = Clock::now();
      }
    }
    if (now - sessionStart_ < o_.sessionSeconds) {
      while (now >= nextCall_) {
        pending_.push_back({client_->Call("Ping", kCallTimeoutMs, true, Args(Net::Object::Box(made_))), Clock::now()});
        ++made_;
        nextCall_ += kCallPeriod;
      }
    }
    while (!pending_.empty() && pending_.front().task.IsDone()) {
      auto t = pending_.front().task.Result();
      if (t && t->IsCompleted()) {
        ++answered_;
        rttMs_.push_back(std::chrono::duration<double, std::milli>(Clock::now() - pending_.front().start).count());
      }
      pending_.pop_front();
    }
    const bool lateWait = now - sessionStart_ < o_.sessionSeconds + kFileWaitSeconds;
    const bool fileWait = fileExpected_ && !fileDone_ && lateWait;
    const bool varWait = state_->level.Get() != kJoinedLevel && lateWait;
    const bool sceneWait = !SceneDone() && lateWait;
    if (now - sessionStart_ >= o_.sessionSeconds && pending_.empty() && !fileWait && !varWait && !sceneWait)
      ReportNow();
  }

  // ---- the scene ----

  int32_t Others() const { return std::max(0, (o_.transport == Transport::Tcp ? o_.tcpClients : o_.rlpClients) - 1); }

  void MakeScene(Engine::World& world) {
    using namespace Net::Component;
    auto host = world.CreateSceneObject("ClientManager")->AddComponent<ClientManager>();
    host->startConnect = false;  // the role connects, logs in and joins itself
    host->client(client_);
    scene_ = world.CreateSceneObject("NetworkSceneManager")->AddComponent<NetworkSceneManager>();
    template_ = world.CreateTemplate("DemoUnit");
    auto net = template_->AddComponent<NetworkObject>();
    net->registerObjectIndex = 0;
    scene_->registerObjects.push_back(net);
    auto transform = template_->AddComponent<NetworkTransform>();
    transform->syncMode = SyncMode::Control;
    transform->fixedSync = false;
    template_->AddComponent<UnitMark>();
    template_->AddComponent<Engine::Animator>();
    template_->AddComponent<BuildComponent::NetworkAnimator>();
    // Moves are counted as their operations arrive (on this thread, in the
    // client's pump), so two that land in one frame both count.
    arrived_ = OperationHandler([this](const Net::Share::OperationList& list) { Arrived(list); });
    client_->OnOperationSync().Add(arrived_);
  }

  void Arrived(const Net::Share::OperationList& list) {
    if (frameStartMs_.empty() || list.operations.IsNull()) return;
    int32_t ownIdentity = -1;
    if (own_)
      if (auto net = own_->GetComponent<Net::Component::NetworkObject>()) ownIdentity = net->Identity();
    for (const auto& op : list.operations) {
      if (op.cmd != Net::Component::Command::Transform || op.index2 != 0 || op.identity == ownIdentity) continue;
      Saw(copies_[op.identity], op.position);
    }
  }

  // Puts the own object at move k (0: the uncounted position).
  void Place(int32_t k) {
    const float t = static_cast<float>(NowMs() % kTimeModulo);
    own_->GetTransform()->Position(Engine::Vector3(Pattern(k), static_cast<float>(k), t));
  }

  void MoveOwn(Engine::World& world, double now) {
    if (!joined_) return;
    if (!own_) {
      if (!Net::Component::NetworkObject::IsInitIdentity()) return;
      own_ = world.Instantiate(template_);
      Place(0);
      nextMove_ = now + kMovePeriod;
      return;
    }
    const bool inSession = now - sessionStart_ < o_.sessionSeconds;
    if (inSession && now >= nextMove_) {
      nextMove_ = now + kMovePeriod;
      if (!moving_) moving_ = static_cast<int32_t>(copies_.size()) >= Others();
      if (moving_) {
        Place(++movesMade_);
      } else {
        Place(0);
      }
    }
    if (!inSession && !finalSent_) {
      finalSent_ = true;
      own_->GetComponent<UnitMark>()->moves = movesMade_;
      auto animator = own_->GetComponent<BuildComponent::NetworkAnimator>();
      animator->speed(kSpeed);
      animator->SetTrigger(kTrigger);
    }
  }

  // What this client saw of another client's object.
  struct Copy {
    int32_t lastMove = 0;
    int64_t seen = 0, bitExact = 0;
    int32_t marked = 0;  // the owner's move count, once it arrived
    bool speed = false, trigger = false;
    bool Done() const { return marked > 0 && lastMove == marked && seen == marked && speed && trigger; }
  };

  // A new move counts once, bit-exact when its x is the pattern's, with
  // its lag from the first frame that began after the move to this one
  // (a Control copy takes the position in the frame its operation arrives).
  void Saw(Copy& c, const Net::Vector3& p) {
    const size_t frame = frameStartMs_.size() - 1;
    const int64_t nowMs = frameStartMs_.back();
    const auto k = static_cast<int32_t>(p.y);
    if (static_cast<float>(k) != p.y || k <= c.lastMove) return;
    c.lastMove = k;
    ++c.seen;
    if (SameBits(p.x, Pattern(k))) ++c.bitExact;
    const auto t = static_cast<int64_t>(p.z);
    const int64_t moveMs = nowMs - (((nowMs % kTimeModulo) - t) % kTimeModulo + kTimeModulo) % kTimeModulo;
    const auto first = std::upper_bound(frameStartMs_.begin(), frameStartMs_.end(), moveMs);
    const auto firstFrame = static_cast<size_t>(first - frameStartMs_.begin());
    lagFrames_.push_back(firstFrame <= frame ? static_cast<double>(frame - firstFrame + 1) : 0.0);
  }

  // Looks at every copy once a frame for its variable and animator.
  void Watch() {
    if (!scene_) return;
    for (const auto& entry : scene_->identitys) {
      const auto& obj = entry.value;
      if (!obj || obj->IsLocal()) continue;
      Copy& c = copies_[entry.key];
      if (auto mark = obj->GetComponent<UnitMark>()) c.marked = mark->moves.Get();
      if (auto animator = obj->GetComponent<Engine::Animator>()) {
        c.speed = animator->speed() == kSpeed;
        for (const auto& call : animator->CallLog())
          if (call.member == "SetTrigger") c.trigger = true;
      }
    }
  }

  bool SceneDone() const {
    if (!finalSent_) return false;
    int32_t done = 0;
    for (const auto& [identity, c] : copies_) done += c.Done() ? 1 : 0;
    return done >= Others();
  }

  void CheckFile(const std::filesystem::path& path) {
    fileDone_ = true;
    fileSeconds_ = std::chrono::duration<double>(Clock::now() - fileStart_).count();
    try {
      Net::FileStream in(path, Net::FileStream::Mode::Read);
      std::vector<uint8_t> bytes(static_cast<size_t>(in.Length()));
      for (size_t got = 0, n; got < bytes.size(); got += n)
        if ((n = in.Read(std::span<uint8_t>(bytes).subspan(got))) == 0) {
          bytes.resize(got);
          break;
        }
      fileReceived_ = static_cast<int64_t>(bytes.size());
      fileMatch_ = fileReceived_ == fileSize_ && Net::ToHexLower(Net::Md5(bytes)) == fileMd5_;
    } catch (const std::exception& e) {
      Engine::LogError(std::string("[client] cannot read the received file: ") + e.what());
    }
  }

  void ReportNow() {
    reported_ = true;
    Json r = Report(failure_.empty(), failure_);
    r["transport"] = o_.transport == Transport::Tcp ? "tcp" : "rlp";
    r["joined"] = joined_;
    r["calls"] = Json{{"made", made_}, {"answered", answered_}, {"rttMs", rttMs_}};
    r["playerVar"] = state_->level.Get() == kJoinedLevel;
    int64_t seen = 0, bitExact = 0, marked = 0, animatorArrived = 0;
    for (const auto& [identity, c] : copies_) {
      seen += c.seen;
      bitExact += c.bitExact;
      marked += c.marked > 0 ? 1 : 0;
      animatorArrived += (c.speed ? 1 : 0) + (c.trigger ? 1 : 0);
    }
    r["objects"] = own_ ? 1 : 0;
    r["moves"] = Json{{"made", movesMade_}};
    r["seen"] = Json{{"moves", seen}, {"bitExact", bitExact}, {"lagFrames", lagFrames_}};
    r["syncVars"] = Json{{"made", finalSent_ ? 1 : 0}, {"arrived", marked}};
    r["animator"] = Json{{"made", finalSent_ ? 2 : 0}, {"arrived", animatorArrived}};
    r["dataflow"] = traffic_.ToJson();
    if (fileExpected_)
      r["file"] = Json{{"expected", true}, {"size", fileReceived_}, {"md5Match", fileMatch_}, {"seconds", fileSeconds_}};
    Write(r);
  }

  std::shared_ptr<Net::Client::ClientBase> client_;
  std::shared_ptr<PlayerState> state_ = std::make_shared<PlayerState>();
  Traffic traffic_;
  std::optional<Net::Task<bool>> connect_;
  std::optional<Net::Client::ClientBase::CallTask> join_;
  bool joined_ = false, reported_ = false;
  double sessionStart_ = 0, nextCall_ = 0;
  int32_t made_ = 0, answered_ = 0;
  std::vector<double> rttMs_;
  std::deque<Pending> pending_;
  std::string failure_;
  bool fileExpected_ = false, fileDone_ = false, fileMatch_ = false;
  int32_t fileSize_ = 0;
  int64_t fileReceived_ = 0;
  std::string fileMd5_;
  Clock::time_point fileStart_;
  double fileSeconds_ = 0;
  Engine::Ref<Net::Component::NetworkSceneManager> scene_;
  using OperationHandler = Net::Delegate<void(const Net::Share::OperationList&)>;
  OperationHandler arrived_;
  Engine::Ref<Engine::SceneObject> template_, own_;
  std::vector<int64_t> frameStartMs_;
  std::map<int32_t, Copy> copies_;
  std::vector<double> lagFrames_;
  int32_t movesMade_ = 0;
  bool moving_ = false, finalSent_ = false;
  double nextMove_ = 0;
};

void RegisterDemoTypesOnce(Net::ModuleBuilder& m) {
  using Net::Share::NetCmd;
  using Net::Share::RPC;
  m.Type<PlayerState>("Demo.PlayerState")
      .DefaultCtor()
      .Field("level", &PlayerState::level, Net::Share::SyncVar{.id = 1});
  m.Type<UnitMark>("Demo.UnitMark")
      .Base<Net::Component::NetworkBehaviour>()
      .DefaultCtor()
      .Field("moves", &UnitMark::moves, Net::Share::SyncVar{});
  m.Type<TcpPlayer>("Demo.TcpPlayer").Base<Net::Server::NetPlayer>();
  m.Type<RlpPlayer>("Demo.RlpPlayer").Base<Net::Server::NetPlayer>();
  m.Type<TcpService>("Demo.TcpService")
      .Method("Join", &TcpService::Join, RPC{NetCmd::SafeCall})
      .Method("Ping", &TcpService::Ping, RPC{NetCmd::SafeCall});
  m.Type<RlpService>("Demo.RlpService")
      .Method("Join", &RlpService::Join, RPC{NetCmd::SafeCall})
      .Method("Ping", &RlpService::Ping, RPC{NetCmd::SafeCall});
}

}  // namespace

std::unique_ptr<Session> MakeServerRole(LaunchOptions& options) { return std::make_unique<ServerRole>(options); }
std::unique_ptr<Session> MakeClientRole(LaunchOptions& options) { return std::make_unique<ClientRole>(options); }

void RegisterDemoTypes(Net::ModuleBuilder& m) { RegisterDemoTypesOnce(m); }

}  // namespace Demo
