// The driver of the load test. For each transport it starts the server
// program as a child (behind an optional emulator prefix), reads its ready
// line, ramps the connections over 127.0.0.1 with the wire driver, measures
// the server's memory per idle connection, echoes for a few seconds (one
// line per second), closes, and checks the server exits 0. The summary
// gives the ratios of ours to the asio peer (bytes/s) and to the ENet peer
// (messages/s).
//
//   load_driver [--server PATH] [--prefix EMULATOR] [--connections N]
//               [--seconds S] [--transports tcp,iocp,rlp,asio,enet] [--threads N]
//               [--io-threads N] [--payload BYTES] [--steps N,N,...]
//               [--scenarios echo,rpc,fanout] [--fanout-clients N]
//               [--fanout-seconds S] [--driver-threads N] [--rlp-connections N]
//               [--rlp-threads N] [--rlp-buffer BYTES] [--sentinels N]
//
// Scenarios: "echo", raw messages echoed byte for byte; "rpc", calls of a
// server method by hash (command 2) answered by a call by hash (ours only);
// "fanout", on a fresh server process: every client in one scene sends one
// operation per 1/30 s and receives each tick's batch of all of them (the
// asio relay and the ENet broadcast at the same period), driven from
// --driver-threads threads. The fan-out runs once per transport, at
// --fanout-clients, whatever --steps says.
//
// --steps runs every transport at each connection count in turn (rising
// counts, e.g. 100,1000,10000) and prints the ratios per count; without it
// the one count is --connections.
//
// rlp is ours on RlpServer over UDP (udpiocp: on UdpServerIocp, not run by
// default), driven by clients that each run a reliable-UDP kernel;
// --rlp-connections caps its count (the kernels cost the driver CPU),
// --rlp-threads splits its clients over that many driver threads (1 by
// default, as the other sides), and --rlp-buffer gives the server's UDP
// socket that receive buffer (the system's default otherwise).
//
// On the TCP transports --sentinels real TcpClients (3 by default) run
// beside the driver's connections during the scenarios, calling Ping by
// hash one call at a time; each must get every number back.
//
// Exit status 0 only when, on every transport of ours, every connection
// identified and logged in, every echo came back byte-exact, every sentinel
// call was answered, every fan-out client received every batch and the
// server exited 0. A peer that fails those checks is reported and left out
// of the ratios. Figures are printed, never judged.
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/server_load/load_rpc.h"
#include "bench/server_load/load_sentinels.h"
#include "platform/process/child_process.h"
#include "server/server_types.h"
#include "server/testdata/fanout_driver.h"
#include "server/testdata/rlp_wire_driver.h"
#include "server/testdata/wire_driver.h"

#ifdef BRENNICK_HAVE_ENET
#include "bench/server_load/enet_peer.h"
#endif

namespace {

using namespace std::chrono_literals;

struct Options {
  std::string server, prefix;
  int connections = 1000, seconds = 5, threads = 2, ioThreads = 2, payload = 32;
  int rlpConnections = 0, rlpThreads = 1, rlpBuffer = 0, sentinels = 3;
  std::vector<std::string> transports{"tcp", "iocp", "rlp", "asio", "enet"};
  std::vector<int> steps;
  bool echo = true, rpc = true, fanout = true;
  int fanoutClients = 1000, fanoutSeconds = 5, driverThreads = 4;
};

struct ProcStat {
  long rssKiB = 0;
  long threads = 0;
  double cpuSeconds = 0;
};

ProcStat Read(pid_t pid) {
  ProcStat s;
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string key;
  while (status >> key) {
    if (key == "VmRSS:") status >> s.rssKiB;
    if (key == "Threads:") status >> s.threads;
  }
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const auto close = line.rfind(')');
  if (close != std::string::npos) {
    std::istringstream rest(line.substr(close + 2));
    std::string f;
    unsigned long long ut = 0, st = 0;
    for (int i = 3; i <= 15 && rest >> f; ++i) {
      if (i == 14) ut = std::stoull(f);
      if (i == 15) st = std::stoull(f);
    }
    s.cpuSeconds = static_cast<double>(ut + st) / static_cast<double>(sysconf(_SC_CLK_TCK));
  }
  return s;
}

std::vector<std::string> Split(const std::string& s) {
  std::vector<std::string> out;
  std::stringstream in(s);
  std::string item;
  while (std::getline(in, item, ',')) out.push_back(item);
  return out;
}

struct Result {
  bool ran = false, ok = false;
  double bytesPerSecond = 0, messagesPerSecond = 0, perConnectionBytes = 0, rpcPerSecond = 0;
  // The fan-out: operations delivered per second, latency and tick p99.
  bool fanoutRan = false, fanoutOk = false;
  double fanoutOpsPerSecond = 0, fanoutBytesPerSecond = 0, fanoutLatencyP99Us = 0, fanoutTickP99Us = 0;
};

template <class Driver>
void DriveOurs(const Options& o, const std::string& transport, uint16_t port, Net::ChildProcess& child,
               const ProcStat& before, Driver& driver, Result& result);

// Ours over UDP: RlpServer (the workers poll the socket) or UdpServerIocp
// (one receive thread).
bool OverUdp(const std::string& transport) { return transport == "rlp" || transport == "udpiocp"; }

// Starts the server program on `transport` and reads its ready line; the
// port, or 0 when it did not start (said on stdout).
uint16_t StartServer(const Options& o, const std::string& transport, std::unique_ptr<Net::ChildProcess>& started) {
  std::vector<std::string> args;
  std::string program = o.server;
  if (!o.prefix.empty()) {
    program = o.prefix;
    args.push_back(o.server);
  }
  for (const auto& a : {std::string("--transport"), transport, std::string("--threads"), std::to_string(o.threads),
                        std::string("--io-threads"), std::to_string(o.ioThreads)})
    args.push_back(a);
  if (OverUdp(transport) && o.rlpBuffer > 0) {
    args.push_back("--udp-buffer");
    args.push_back(std::to_string(o.rlpBuffer));
  }
  started = std::make_unique<Net::ChildProcess>(program, args);
  Net::ChildProcess& child = *started;
  uint16_t port = 0;
  const auto until = std::chrono::steady_clock::now() + 20s;
  while (port == 0 && std::chrono::steady_clock::now() < until) {
    child.Pump(100ms);
    while (auto line = child.NextStdoutLine()) {
      if (line->rfind("READY ", 0) == 0) port = static_cast<uint16_t>(std::atoi(line->c_str() + 6));
      if (line->rfind("UNSUPPORTED", 0) == 0) {
        std::printf("%s: not built here (peer library missing), skipped\n", transport.c_str());
        child.Stop();
        return 0;
      }
    }
    if (child.Exit()) break;
  }
  if (port == 0) {
    std::printf("%s: no ready line within 20 s\n", transport.c_str());
    child.Stop();
  }
  return port;
}

Result RunOne(const Options& o, const std::string& transport) {
  Result result;
  std::unique_ptr<Net::ChildProcess> started;
  const uint16_t port = StartServer(o, transport, started);
  if (port == 0) return result;
  Net::ChildProcess& child = *started;
  result.ran = true;
  const ProcStat before = Read(child.Pid());
  if (transport == "enet") {
#ifdef BRENNICK_HAVE_ENET
    // One ENet host holds at most 4095 peers.
    const int peers = std::min(o.connections, 4095);
    if (peers < o.connections) std::printf("enet: one host holds at most 4095 peers: %d peers, not %d\n", peers, o.connections);
    const Net::Bench::EnetStats es = Net::Bench::DriveEnet(port, peers, o.seconds, o.payload);
    result.messagesPerSecond = static_cast<double>(es.answered) / o.seconds;
    result.bytesPerSecond = result.messagesPerSecond * o.payload;
    std::printf("enet: %d peers connected; echo %.0f msg/s, %.0f payload B/s; rtt p50 %.0f us, p99 %.0f us, p99.9 "
                "%.0f us; sent %lld, answered %lld, wrong %lld\n",
                es.connected, result.messagesPerSecond, result.bytesPerSecond, Net::Testing::Percentile(es.rttUs, 0.5),
                Net::Testing::Percentile(es.rttUs, 0.99), Net::Testing::Percentile(es.rttUs, 0.999),
                static_cast<long long>(es.sent), static_cast<long long>(es.answered), static_cast<long long>(es.wrong));
    child.CloseStdin();
    auto exit = child.Wait(20s);
    if (!exit) exit = child.Stop();
    std::printf("enet: server %s\n", exit->ToString().c_str());
    result.ok = es.connected == peers && es.wrong == 0 && es.answered == es.sent && exit->Success();
#endif
    return result;
  }
  if (OverUdp(transport)) {
    Options u = o;
    if (o.rlpConnections > 0 && o.rlpConnections < o.connections) {
      u.connections = o.rlpConnections;
      std::printf("%s: %d clients, not %d (--rlp-connections: each runs a reliable-UDP kernel in the driver)\n",
                  transport.c_str(), u.connections, o.connections);
    }
    Net::Testing::RlpWireDriver driver(port, o.payload, o.rlpThreads);
    DriveOurs(u, transport, port, child, before, driver, result);
    std::printf("%s: %d driver thread(s); %lld kernel segments sent again by the clients\n", transport.c_str(),
                o.rlpThreads, static_cast<long long>(driver.Retransmissions()));
    return result;
  }
  Net::Testing::WireDriver driver(port, o.payload);
  DriveOurs(o, transport, port, child, before, driver, result);
  return result;
}

// Ramp, memory per idle connection, the phases, close: ours on any transport.
template <class Driver>
void DriveOurs(const Options& o, const std::string& transport, uint16_t port, Net::ChildProcess& child,
               const ProcStat& before, Driver& driver, Result& result) {
  const auto t0 = std::chrono::steady_clock::now();
  const bool ramped = driver.Ramp(o.connections, std::chrono::milliseconds(30000 + o.connections * 5));
  const double rampMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  const ProcStat held = Read(child.Pid());
  const auto& st = driver.Stats();
  result.perConnectionBytes =
      st.loggedIn > 0 ? static_cast<double>(held.rssKiB - before.rssKiB) * 1024.0 / static_cast<double>(st.loggedIn)
                      : 0;
  std::printf("%s: ramp %d connections in %.0f ms (opened %lld, identified %lld, logged in %lld, refused+retried %lld, "
              "failed %lld); identify p50 %.2f ms p99 %.2f ms\n",
              transport.c_str(), o.connections, rampMs, static_cast<long long>(st.opened),
              static_cast<long long>(st.identified), static_cast<long long>(st.loggedIn),
              static_cast<long long>(st.refused), static_cast<long long>(st.failed),
              Net::Testing::Percentile(st.identifyMs, 0.5), Net::Testing::Percentile(st.identifyMs, 0.99));
  std::printf("%s: server RSS %ld KiB idle, %ld KiB with %lld connections held: %.0f bytes per idle connection; "
              "threads %ld\n",
              transport.c_str(), before.rssKiB, held.rssKiB, static_cast<long long>(st.loggedIn),
              result.perConnectionBytes, held.threads);
  // Real clients calling by hash beside the driver's, for the whole of the scenarios.
  const int sentinelCount = transport == "tcp" || transport == "iocp" ? o.sentinels : 0;
  Net::Bench::Sentinels sentinels(port, sentinelCount);
  sentinels.Start();
  std::atomic<bool> sentinelsStop{false};
  std::thread sentinelCalls([&] { sentinels.Run(sentinelsStop, 10s); });
  // One closed-loop phase (raw echo or call by hash): one line a second, then its summary.
  const auto phase = [&](const char* name, double& perSecond) {
    int64_t lastAnswered = 0;
    double lastCpu = Read(child.Pid()).cpuSeconds;
    const bool answered = driver.Echo(std::chrono::seconds(o.seconds), 10s, [&](const Net::Testing::WireStats& s) {
      const ProcStat now = Read(child.Pid());
      std::printf("%s %s: %lld msg/s, %lld B/s each way, RSS %ld KiB, CPU %.0f%%, threads %ld\n", transport.c_str(),
                  name, static_cast<long long>(s.answered - lastAnswered),
                  static_cast<long long>((s.answered - lastAnswered) * o.payload), now.rssKiB,
                  (now.cpuSeconds - lastCpu) * 100.0, now.threads);
      lastAnswered = s.answered;
      lastCpu = now.cpuSeconds;
    });
    perSecond = static_cast<double>(st.answered) / o.seconds;
    std::printf("%s %s: %.0f msg/s; rtt p50 %.0f us, p99 %.0f us, p99.9 %.0f us; sent %lld, answered %lld, wrong %lld\n",
                transport.c_str(), name, perSecond, Net::Testing::Percentile(st.rttUs, 0.5),
                Net::Testing::Percentile(st.rttUs, 0.99), Net::Testing::Percentile(st.rttUs, 0.999),
                static_cast<long long>(st.sent), static_cast<long long>(st.answered), static_cast<long long>(st.wrong));
    return answered;
  };
  bool echoed = true;
  if (o.echo) {
    echoed = phase("echo", result.messagesPerSecond);
    result.bytesPerSecond = result.messagesPerSecond * o.payload;
    std::printf("%s echo: %.0f payload B/s each way\n", transport.c_str(), result.bytesPerSecond);
  }
  // The peers speak raw echo only.
  if (o.rpc && transport != "asio") {
    driver.ResetTraffic();
    driver.UseRpc(Net::Bench::kPingHash, Net::Bench::kPongHash);
    echoed = phase("rpc", result.rpcPerSecond) && echoed;
  }
  sentinelsStop.store(true);
  sentinelCalls.join();
  if (sentinelCount > 0)
    std::printf("%s: sentinels: %d of %d real TcpClients connected; %lld calls by hash, %lld answered, %lld wrong\n",
                transport.c_str(), sentinels.connected, sentinelCount, static_cast<long long>(sentinels.calls),
                static_cast<long long>(sentinels.answered), static_cast<long long>(sentinels.wrong));
  sentinels.Close();
  driver.CloseAll();
  child.CloseStdin();
  auto exit = child.Wait(20s);
  if (!exit) exit = child.Stop();
  std::printf("%s: server %s\n", transport.c_str(), exit->ToString().c_str());
  result.ok = ramped && echoed && exit->Success() && (sentinelCount == 0 || sentinels.Ok());
}

// Asks the server for its scene figures ("STATS" on its stdin, one line
// back); the key=value fields of that line, empty when none came.
std::map<std::string, double> ServerStats(Net::ChildProcess& child, const char* what = "STATS\n") {
  std::map<std::string, double> out;
  if (!child.WriteStdin(what) || std::string(what) != "STATS\n") return out;
  const auto until = std::chrono::steady_clock::now() + 500ms;
  while (std::chrono::steady_clock::now() < until) {
    child.Pump(20ms);
    while (auto line = child.NextStdoutLine()) {
      if (line->rfind("STATS", 0) != 0) continue;
      std::istringstream in(*line);
      std::string field;
      while (in >> field) {
        const auto eq = field.find('=');
        if (eq != std::string::npos) out[field.substr(0, eq)] = std::atof(field.c_str() + eq + 1);
      }
      return out;
    }
  }
  return out;
}

// The scene fan-out on its own server process: every client in one scene
// sends one operation per 1/30 s and receives every tick's batch.
void RunFanout(const Options& o, const std::string& transport, Result& result) {
  std::unique_ptr<Net::ChildProcess> started;
  const uint16_t port = StartServer(o, transport, started);
  if (port == 0) return;
  Net::ChildProcess& child = *started;
  Net::Testing::FanoutOptions fo;
  fo.clients = o.fanoutClients;
  fo.threads = o.driverThreads;
  fo.duration = std::chrono::seconds(o.fanoutSeconds);
  const char* name = transport.c_str();
  if (transport == "enet" && fo.clients > 4095) {
    std::printf("enet fanout: one host holds at most 4095 peers: %d clients, not %d\n", 4095, fo.clients);
    fo.clients = 4095;
  }
  if (transport == "enet")
    std::printf("enet fanout: one server host (at most 4095 peers); the clients on %d client hosts, one thread each\n",
                std::min(fo.threads, fo.clients));
  int64_t lastOps = 0, lastBytes = 0, lastSent = 0;
  double lastCpu = Read(child.Pid()).cpuSeconds;
  bool reset = false;
  std::vector<double> fpsSeen;
  const auto onSecond = [&](const Net::Testing::FanoutLive& live) {
    if (!reset) {
      ServerStats(child, "RESET\n");
      reset = true;
    }
    const auto ss = ServerStats(child);
    const ProcStat now = Read(child.Pid());
    const int64_t ops = live.operations.load(), bytes = live.bytesIn.load(), sent = live.sent.load();
    auto f = [&](const char* k) { return ss.count(k) ? ss.at(k) : -1.0; };
    // The first second may end before a peer's first whole second of ticks.
    if (sent > lastSent && lastSent > 0) fpsSeen.push_back(f("fps"));
    std::printf("%s fanout: %lld ops sent/s, %lld ops delivered/s, %lld B/s in; server fps %.0f, tick p99 %.0f us, "
                "frames out %.0f/s, bytes out %.0f/s, drops %.0f, RSS %ld KiB, CPU %.0f%%, threads %ld\n",
                name, static_cast<long long>(sent - lastSent), static_cast<long long>(ops - lastOps),
                static_cast<long long>(bytes - lastBytes), f("fps"), f("tick_p99_us"), f("frames_out"),
                f("bytes_out"), f("drops"), now.rssKiB, (now.cpuSeconds - lastCpu) * 100.0, now.threads);
    lastOps = ops;
    lastBytes = bytes;
    lastSent = sent;
    lastCpu = now.cpuSeconds;
  };
  Net::Testing::FanoutStats st;
#ifdef BRENNICK_HAVE_ENET
  if (transport == "enet") st = Net::Bench::DriveEnetFanout(port, fo, onSecond);
#endif
  if (transport != "enet") st = Net::Testing::FanoutDriver(port, fo).Run(onSecond);
  const auto ss = ServerStats(child);
  child.CloseStdin();
  auto exit = child.Wait(20s);
  if (!exit) exit = child.Stop();
  const double n = fo.clients, s = static_cast<double>(st.operationSize);
  const double secs = st.sendSeconds > 0 ? st.sendSeconds : 1;
  result.fanoutRan = true;
  result.fanoutOpsPerSecond = static_cast<double>(st.operations) / secs;
  result.fanoutBytesPerSecond = static_cast<double>(st.bytesIn) / secs;
  result.fanoutLatencyP99Us = Net::Testing::Percentile(st.latencyUs, 0.99);
  result.fanoutTickP99Us = ss.count("tick_p99_us") ? ss.at("tick_p99_us") : 0;
  std::sort(fpsSeen.begin(), fpsSeen.end());
  const double fpsMin = fpsSeen.empty() ? 0 : fpsSeen.front();
  std::printf("%s fanout: %d clients (%lld logged in, %lld failed), operation size s = %zu bytes, %d s sending\n", name,
              fo.clients, static_cast<long long>(st.loggedIn), static_cast<long long>(st.failed), st.operationSize,
              o.fanoutSeconds);
  std::printf("%s fanout: expected %.0f ops/s delivered (clients^2 x 30), %.0f B/s of operations (clients^2 x s x 30); "
              "measured %.0f ops/s, %.0f B/s of operations, %.0f B/s on the wire: %.2f of expected\n",
              name, n * n * 30, n * n * s * 30, result.fanoutOpsPerSecond, result.fanoutOpsPerSecond * s,
              result.fanoutBytesPerSecond, result.fanoutOpsPerSecond / (n * n * 30));
  std::printf("%s fanout: sent %lld operations, delivered %lld in %lld batches; clients with every batch and all its "
              "operations %d of %d; frames missing %lld, counts differing %lld, clients short %lld; malformed %lld\n",
              name, static_cast<long long>(st.sent), static_cast<long long>(st.operations),
              static_cast<long long>(st.batches), st.verdict.complete, fo.clients,
              static_cast<long long>(st.verdict.missingFrames), static_cast<long long>(st.verdict.wrongCounts),
              static_cast<long long>(st.verdict.shortClients), static_cast<long long>(st.malformed));
  std::printf("%s fanout: client 0 decoded %lld operations in full, %lld wrong; operation latency p50 %.0f us, p99 %.0f "
              "us, p99.9 %.0f us\n",
              name, static_cast<long long>(st.refOperations), static_cast<long long>(st.refErrors),
              Net::Testing::Percentile(st.latencyUs, 0.5), result.fanoutLatencyP99Us,
              Net::Testing::Percentile(st.latencyUs, 0.999));
  std::printf("%s fanout: server ticks %.0f, tick p50 %.0f us, p99 %.0f us (period 33 ms), max %.0f us; fps while "
              "sending min %.0f (paced 30); send-window drops %.0f; server %s\n",
              name, ss.count("ticks") ? ss.at("ticks") : 0, ss.count("tick_p50_us") ? ss.at("tick_p50_us") : 0,
              result.fanoutTickP99Us, ss.count("tick_max_us") ? ss.at("tick_max_us") : 0, fpsMin,
              ss.count("drops") ? ss.at("drops") : -1, exit->ToString().c_str());
  result.fanoutOk = st.Ok(fo.clients) && exit->Success();
  std::printf("%s fanout: %s\n", name, result.fanoutOk ? "every client received every batch with all its operations"
                                                        : "FAILED its counts");
}

// Every transport at one connection count, then the ratios at that count.
bool RunStep(const Options& o) {
  std::printf("load test: %d connections, %d s echo, %d-byte payloads, server threads %d, I/O threads %d\n",
              o.connections, o.seconds, o.payload, o.threads, o.ioThreads);
  bool ok = true;
  std::map<std::string, Result> results;
  for (const auto& t : o.transports) {
    if (o.echo || o.rpc) results[t] = RunOne(o, t);
    if (o.fanout && OverUdp(t)) {
      std::printf("%s fanout: not run (the fan-out driver speaks the TCP wire)\n", t.c_str());
      if (!o.echo && !o.rpc) results[t].ok = true;  // nothing of this side ran
    } else if (o.fanout) {
      RunFanout(o, t, results[t]);
      if (!o.echo && !o.rpc) results[t].ran = results[t].ok = results[t].fanoutRan;
    }
    const bool peer = t == "asio" || t == "enet";
    if (results[t].fanoutRan && !results[t].fanoutOk) {
      if (!peer) results[t].ok = false;
      if (peer) std::printf("%s: the peer failed its fan-out checks; its fan-out figures are not compared\n", t.c_str());
      if (peer) results[t].fanoutOpsPerSecond = 0;
    }
    if (!peer) {
      ok = ok && results[t].ok;
    } else if (results[t].ran && !results[t].ok) {
      // A side that skipped work must not win: its figures are left out.
      std::printf("%s: the peer failed its checks; its figures are not compared\n", t.c_str());
      results[t].ran = false;
    }
  }
  if (results.count("asio") && results["asio"].ran && results["asio"].bytesPerSecond > 0) {
    for (const auto& t : {"tcp", "iocp", "rlp", "udpiocp"}) {
      if (!results.count(t) || !results[t].ran) continue;
      std::printf("at %d: ratio %s / asio echo bytes/s: %.2f (target at least 0.80)\n", o.connections, t,
                  results[t].bytesPerSecond / results["asio"].bytesPerSecond);
    }
  }
  if (results.count("enet") && results["enet"].ran && results["enet"].messagesPerSecond > 0) {
    for (const auto& t : {"tcp", "iocp", "rlp", "udpiocp"}) {
      if (!results.count(t) || !results[t].ran) continue;
      std::printf("at %d: ratio %s / enet echo messages/s: %.2f (target at least 2.00)\n", o.connections, t,
                  results[t].messagesPerSecond / results["enet"].messagesPerSecond);
    }
  }
  for (const auto& t : {"tcp", "iocp", "rlp", "udpiocp"}) {
    if (results.count(t) && results[t].ran && results[t].rpcPerSecond > 0 && results.count("asio") &&
        results["asio"].ran && results["asio"].messagesPerSecond > 0)
      std::printf("at %d: %s calls by hash %.0f/s against asio echo %.0f msg/s: %.2f\n", o.connections, t,
                  results[t].rpcPerSecond, results["asio"].messagesPerSecond,
                  results[t].rpcPerSecond / results["asio"].messagesPerSecond);
  }
  for (const auto& peer : {"asio", "enet"}) {
    if (!results.count(peer) || !results[peer].ran || results[peer].fanoutOpsPerSecond <= 0) continue;
    for (const auto& t : {"tcp", "iocp"}) {
      if (!results.count(t) || !results[t].fanoutRan) continue;
      const Result& a = results[t];
      const Result& b = results[peer];
      std::printf("fanout %s / %s: operations delivered/s %.2f, wire bytes/s %.2f, operation latency p99 %.2f, tick "
                  "p99 %.2f\n",
                  t, peer, a.fanoutOpsPerSecond / b.fanoutOpsPerSecond,
                  b.fanoutBytesPerSecond > 0 ? a.fanoutBytesPerSecond / b.fanoutBytesPerSecond : 0,
                  b.fanoutLatencyP99Us > 0 ? a.fanoutLatencyP99Us / b.fanoutLatencyP99Us : 0,
                  b.fanoutTickP99Us > 0 ? a.fanoutTickP99Us / b.fanoutTickP99Us : 0);
    }
  }
  for (const auto& t : {"tcp", "iocp", "rlp", "udpiocp"}) {
    if (results.count(t) && results[t].ran && (o.echo || o.rpc))
      std::printf("at %d: memory %s: %.0f bytes per idle connection (target at most 16384)\n", o.connections, t,
                  results[t].perConnectionBytes);
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // the per-second lines as they come, also into a file
  Options o;
  o.server = Net::ChildProcess::ExecutablePath();
  o.server = o.server.substr(0, o.server.rfind('/') + 1) + "load_server";
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string k = argv[i], v = argv[i + 1];
    if (k == "--server") o.server = v;
    if (k == "--prefix") o.prefix = v;
    if (k == "--connections") o.connections = std::atoi(v.c_str());
    if (k == "--seconds") o.seconds = std::atoi(v.c_str());
    if (k == "--transports") o.transports = Split(v);
    if (k == "--threads") o.threads = std::atoi(v.c_str());
    if (k == "--io-threads") o.ioThreads = std::atoi(v.c_str());
    if (k == "--payload") o.payload = std::atoi(v.c_str());
    if (k == "--fanout-clients") o.fanoutClients = std::atoi(v.c_str());
    if (k == "--fanout-seconds") o.fanoutSeconds = std::atoi(v.c_str());
    if (k == "--driver-threads") o.driverThreads = std::atoi(v.c_str());
    if (k == "--rlp-connections") o.rlpConnections = std::atoi(v.c_str());
    if (k == "--rlp-threads") o.rlpThreads = std::atoi(v.c_str());
    if (k == "--rlp-buffer") o.rlpBuffer = std::atoi(v.c_str());
    if (k == "--sentinels") o.sentinels = std::atoi(v.c_str());
    if (k == "--scenarios") {
      const auto names = Split(v);
      o.echo = std::find(names.begin(), names.end(), "echo") != names.end();
      o.rpc = std::find(names.begin(), names.end(), "rpc") != names.end();
      o.fanout = std::find(names.begin(), names.end(), "fanout") != names.end();
    }
    if (k == "--steps")
      for (const auto& n : Split(v)) o.steps.push_back(std::atoi(n.c_str()));
  }
  if (o.steps.empty()) o.steps.push_back(o.connections);
  Net::Server::ServerTypesModule();  // the value types the calls carry
  Net::Bench::RegisterSentinelTypes();
  rlimit r{};
  if (::getrlimit(RLIMIT_NOFILE, &r) == 0) {
    if (r.rlim_cur < r.rlim_max) {
      r.rlim_cur = r.rlim_max;
      ::setrlimit(RLIMIT_NOFILE, &r);
    }
    const auto room = static_cast<long>(r.rlim_cur) - 64;
    for (int& n : o.steps) {
      if (n <= room) continue;
      std::printf("descriptor limit %ld: connections scaled down from %d to %ld\n", static_cast<long>(r.rlim_cur), n,
                  room);
      n = static_cast<int>(room);
    }
  }
  bool ok = true;
  const bool fanout = o.fanout;
  for (const int count : o.steps) {
    o.connections = count;
    ok = RunStep(o) && ok;
    o.fanout = false;  // once, at its own client count
  }
  o.fanout = fanout;
  std::printf("load test %s\n", ok ? "passed its counts" : "FAILED its counts");
  return ok ? 0 : 1;
}
