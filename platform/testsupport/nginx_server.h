#pragma once
// A stock nginx on 127.0.0.1 for the end-to-end case and the benchmarks:
// started on a free port with its own configuration in a folder of the
// caller's, serving `root`, and stopped by its process id. Nothing of the
// packaged service is used (.ci/deps keeps it from starting). Available()
// says whether /usr/sbin/nginx is installed; callers skip without it.
//
// Options: a per-connection rate limit (to catch a download in the middle)
// and an access log of "<uri> <Range header> <status>" lines.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace TestSupport {

struct NginxOptions {
  std::string limitRate;  // nginx's limit_rate value ("64k"); empty for none
  bool accessLog = false;
};

class NginxServer {
 public:
  using Options = NginxOptions;
  static constexpr const char* kPath = "/usr/sbin/nginx";
  static bool Available() {
    std::error_code ec;
    return std::filesystem::exists(kPath, ec);
  }

  // Starts nginx and waits (bounded) until it accepts connections.
  NginxServer(const std::filesystem::path& dir, const std::filesystem::path& root, Options options = Options())
      : dir_(dir) {
    namespace fs = std::filesystem;
    fs::create_directories(dir / "tmp");
    port_ = FreePort();
    std::ofstream conf(dir / "nginx.conf");
    // Run by root, the worker stays root, so it reads the caller's folders
    // whatever their mode (the server listens on loopback only).
    if (::geteuid() == 0) conf << "user root;\n";
    conf << "worker_processes 1;\ndaemon off;\npid " << (dir / "nginx.pid").string() << ";\nerror_log "
         << (dir / "error.log").string() << ";\nevents { worker_connections 256; }\nhttp {\n"
         << "  client_body_temp_path " << (dir / "tmp").string() << ";\n  sendfile on;\n"
         << "  keepalive_requests 100000;\n";
    if (options.accessLog)
      conf << "  log_format brennick '$request_uri \"$http_range\" $status';\n  access_log "
           << (dir / "access.log").string() << " brennick;\n";
    else
      conf << "  access_log off;\n";
    if (!options.limitRate.empty()) conf << "  limit_rate " << options.limitRate << ";\n";
    conf << "  server {\n    listen 127.0.0.1:" << port_ << ";\n    root " << root.string() << ";\n  }\n}\n";
    conf.close();
    const std::string prefix = dir.string(), config = (dir / "nginx.conf").string(),
                      errorLog = (dir / "error.log").string();
    pid_ = ::fork();
    if (pid_ == 0) {
      ::execl(kPath, "nginx", "-p", prefix.c_str(), "-e", errorLog.c_str(), "-c", config.c_str(), nullptr);
      ::_exit(127);
    }
    for (int i = 0; i < 500 && pid_ > 0 && !Accepts(); ++i) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;  // it ended: a bad configuration or no permission
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  ~NginxServer() { Stop(); }
  NginxServer(const NginxServer&) = delete;
  NginxServer& operator=(const NginxServer&) = delete;

  bool Running() const { return pid_ > 0 && Accepts(); }
  int Port() const noexcept { return port_; }
  // "http://127.0.0.1:<port>/" followed by `path`.
  std::string Url(const std::string& path = "") const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/" + path;
  }
  // The access log's lines (with Options::accessLog).
  std::vector<std::string> AccessLog() const {
    std::vector<std::string> lines;
    std::ifstream in(dir_ / "access.log");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  std::filesystem::path ErrorLog() const { return dir_ / "error.log"; }

  // Graceful stop by process id, then waits for it.
  void Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGQUIT);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  static int FreePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
  }
  bool Accepts() const {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port_));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
  }

  std::filesystem::path dir_;
  int port_ = 0;
  pid_t pid_ = -1;
};

}  // namespace TestSupport
