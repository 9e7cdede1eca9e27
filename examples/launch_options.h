#pragma once
// The demo host's launch options, as its game module reads them: the role
// this process plays in the session and everything a role needs to start
// its children or join its server. The host fills the record from its
// command line before the launcher runs; HostLaunchOptions, defined in the
// host and exported, is the module's one way to it.
//
// Threads: the host writes the record before the world starts; the module
// reads it on the engine thread. SessionStarted and SessionEnded are called
// on the engine thread.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace Demo {

enum class Role { Orchestrator, Server, Client };
enum class Transport { Tcp, Rlp };

struct LaunchOptions {
  Role role = Role::Orchestrator;
  int32_t index = 0;                    // a client's number within its transport
  Transport transport = Transport::Tcp; // a client's transport
  int32_t tcpPort = 0;                  // the server's ports, for a client
  int32_t udpPort = 0;
  std::string scene = "demo";           // the scene the clients join
  int32_t tcpClients = 2;
  int32_t rlpClients = 2;
  double sessionSeconds = 5;
  double timeLimit = 60;
  bool verbose = false;
  std::string failRole;                 // test only: the role made to fail ("server", "tcp-client-0", ...)
  bool summaryJson = false;             // test only: the summary again as one JSON line
  std::vector<std::string> childPrefix; // words started before the program's path (an emulator)
  std::vector<std::string> hostArgs;    // the host's own options a child repeats (flush size, quiet)

  // What the launcher ran with: the children get the same.
  std::string sourceUrl;
  std::string publicKey;  // hexadecimal
  std::string writable;   // this process's writable folder
  std::string packaged;   // read only

  // A child's report channel (the real stdout; the host's own lines go to
  // stderr in a child). Null in the orchestrator.
  std::FILE* reports = nullptr;

  // The module tells the host that it runs a session, and its exit code
  // when it ends. A module that never starts one leaves the host to end
  // the run once the form has removed itself.
  std::function<void()> SessionStarted;
  std::function<void(int)> SessionEnded;
};

// The role's name in reports and failures: "orchestrator", "server",
// "tcp-client-1", "rlp-client-0".
inline std::string RoleName(Role role, Transport transport, int32_t index) {
  if (role == Role::Orchestrator) return "orchestrator";
  if (role == Role::Server) return "server";
  return std::string(transport == Transport::Tcp ? "tcp" : "rlp") + "-client-" + std::to_string(index);
}

LaunchOptions& HostLaunchOptions();

}  // namespace Demo
