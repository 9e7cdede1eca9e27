// A scene peer for the multi-process scene test: one stand-in world paced
// at 60 Hz on the real clock, with a ClientManager (TCP to 127.0.0.1:PORT),
// a NetworkSceneManager and one template (NetworkObject, NetworkTransform
// in Control mode without the fixed echo). It obeys lines on stdin and
// answers each with one line on stdout:
//   create          -> "created ID" (once it holds its identity block)
//   move X Y Z      -> "moved MS" (floats in hexadecimal, %a; MS: the
//                      move's time, monotonic milliseconds)
//   report X Y Z MS -> "seen ID LOCAL FRAMES" once a copy shows (X, Y, Z)
//                      bit for bit, FRAMES counted from the first frame that
//                      began after MS to the first that showed it
//   quit            -> ends the world (so does the end of stdin)
// It prints "ready UID" once connected, logged in and holding its block.

#include <poll.h>
#include <unistd.h>

#include <bit>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "components/client_manager.h"
#include "components/component_types.h"
#include "components/network_object.h"
#include "components/network_scene_manager.h"
#include "components/network_transform.h"
#include "platform/engine/world.h"

namespace {

using namespace Net::Component;

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool SameBits(const Engine::Vector3& a, const Engine::Vector3& b) {
  return std::bit_cast<uint32_t>(a.x) == std::bit_cast<uint32_t>(b.x) &&
         std::bit_cast<uint32_t>(a.y) == std::bit_cast<uint32_t>(b.y) &&
         std::bit_cast<uint32_t>(a.z) == std::bit_cast<uint32_t>(b.z);
}

void Say(const std::string& line) {
  std::fprintf(stdout, "%s\n", line.c_str());
  std::fflush(stdout);
}

class Peer final : public Engine::Script {
 public:
  int32_t port = 0;

  std::string TypeName() const override { return "ScenePeer.Peer"; }
  std::shared_ptr<Engine::Component> Clone() const override { return std::make_shared<Peer>(*this); }

 protected:
  void OnStart() override {
    Engine::World& world = *GetWorld();
    host_ = world.CreateSceneObject("ClientManager")->AddComponent<ClientManager>();
    host_->port = port;
    host_->logMode = LogMode::None;
    scene_ = world.CreateSceneObject("NetworkSceneManager")->AddComponent<NetworkSceneManager>();
    template_ = world.CreateTemplate("unit");
    auto net = template_->AddComponent<NetworkObject>();
    scene_->registerObjects.push_back(net);
    auto transform = template_->AddComponent<NetworkTransform>();
    transform->syncMode = SyncMode::Control;
    transform->fixedSync = false;
  }

  void OnUpdate() override {
    frames_.push_back(NowMs());
    auto client = host_->StoredClient();
    if (client && client->Connected() && !loginSent_) {
      loginSent_ = true;
      client->Send(Net::Array<uint8_t>::FromVector({1}));
    }
    if (!ready_ && loginSent_ && NetworkObject::IsInitIdentity()) {
      ready_ = true;
      Say("ready " + std::to_string(client->UID()));
    }
    // The identity is taken when the object starts.
    if (pendingCreate_) {
      auto net = own_->GetComponent<NetworkObject>();
      if (net && net->Identity() > 0) {
        pendingCreate_ = false;
        Say("created " + std::to_string(net->Identity()));
      }
    }
    Watch();
    if (!ready_) return;
    for (std::string line; NextLine(line);) Obey(line);
    if (stdinEnded_) GetWorld()->Quit();
  }

 private:
  struct Shown {
    int32_t identity;
    bool local;
    Engine::Vector3 position;
    size_t frame;
  };

  // Every copy's position, each time it changes, with the frame it showed.
  void Watch() {
    for (const auto& entry : scene_->identitys) {
      const auto& obj = entry.value;
      if (!obj) continue;
      const Engine::Vector3 p = obj->GetSceneObject()->GetTransform()->Position();
      bool known = false;
      for (const auto& s : shown_) known = known || (s.identity == entry.key && SameBits(s.position, p));
      if (!known) shown_.push_back({entry.key, obj->IsLocal(), p, frames_.size() - 1});
    }
    if (!asked_) return;
    for (const auto& s : shown_) {
      if (s.local || !SameBits(s.position, want_)) continue;
      size_t first = 0;
      while (first < frames_.size() && frames_[first] <= wantMs_) ++first;
      const size_t lag = s.frame >= first ? s.frame - first + 1 : 0;
      Say("seen " + std::to_string(s.identity) + " " + (s.local ? "1" : "0") + " " + std::to_string(lag));
      asked_ = false;
      return;
    }
  }

  static bool ReadFloats(std::istringstream& in, Engine::Vector3& v) {
    std::string x, y, z;
    if (!(in >> x >> y >> z)) return false;
    v = Engine::Vector3(std::strtof(x.c_str(), nullptr), std::strtof(y.c_str(), nullptr),
                        std::strtof(z.c_str(), nullptr));
    return true;
  }

  void Obey(const std::string& line) {
    std::istringstream in(line);
    std::string word;
    in >> word;
    if (word == "create" && !own_) {
      own_ = GetWorld()->Instantiate(template_);
      own_->GetTransform()->Position(Engine::Vector3(0, 0, 0));
      pendingCreate_ = true;
    } else if (word == "move" && own_) {
      Engine::Vector3 v;
      if (ReadFloats(in, v)) {
        own_->GetTransform()->Position(v);
        Say("moved " + std::to_string(NowMs()));
      }
    } else if (word == "report") {
      if (ReadFloats(in, want_) && (in >> wantMs_)) asked_ = true;
    } else if (word == "quit") {
      GetWorld()->Quit();
    }
  }

  bool NextLine(std::string& line) {
    for (;;) {
      if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
        line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return true;
      }
      if (stdinEnded_) return false;
      pollfd p{STDIN_FILENO, POLLIN, 0};
      if (::poll(&p, 1, 0) <= 0) return false;
      char buf[1024];
      const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
      if (n > 0) {
        buffer_.append(buf, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        stdinEnded_ = true;
      }
    }
  }

  Engine::Ref<ClientManager> host_;
  Engine::Ref<NetworkSceneManager> scene_;
  Engine::Ref<Engine::SceneObject> template_, own_;
  std::vector<int64_t> frames_;
  std::vector<Shown> shown_;
  std::string buffer_;
  Engine::Vector3 want_;
  int64_t wantMs_ = 0;
  bool asked_ = false, loginSent_ = false, ready_ = false, stdinEnded_ = false, pendingCreate_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: scene_peer PORT\n");
    return 2;
  }
  Net::Component::ComponentTypesModule();
  const auto dir = std::filesystem::temp_directory_path() / ("scene_peer_" + std::to_string(::getpid()));
  Engine::WorldConfig config;
  config.writablePath = (dir / "writable").string();
  config.packagedPath = (dir / "packaged").string();
  config.echoConsole = false;
  std::filesystem::create_directories(config.writablePath);
  std::filesystem::create_directories(config.packagedPath);
  {
    Engine::World world(config);
    auto peer = world.CreateSceneObject("Peer")->AddComponent<Peer>();
    peer->port = std::atoi(argv[1]);
    world.RunPaced();
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return 0;
}
