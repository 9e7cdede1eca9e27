// The orchestrator: starts the server process, then the client processes
// once the server reports its ports, reads their JSON lines, ends the
// session when every client has reported (or on the first failure, or near
// the time limit), and prints the summary. Every child runs in its own
// folder (a copy of this process's verified writable folder), removed at
// the end on every path; a child left past the shutdown deadline is stopped
// by its process id.

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "examples/demo_session.h"
#include "examples/session_summary.h"
#include "platform/engine/world.h"
#include "platform/process/child_process.h"

namespace Demo {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Json = nlohmann::ordered_json;

// Kept per child. Once a ninth line arrives the oldest is dropped, and what remains at the end is
// attached to that child's fault in the summary.
constexpr size_t kKeptLogLines = 8;
// Seconds the launcher of a child may take before its role starts, and the
// shutdown may take, counted in the run's time limit.
constexpr double kShutdownReserve = 5;

// A program named without a folder is looked up in PATH (an emulator).
std::string ResolveProgram(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  std::string p = path ? path : "/usr/bin:/bin";
  // Each pass takes the text between two colons. For "/usr/bin:/bin" the first pass has b=0 and
  // e=8, the second b=9 and e=13 (the end), and b=14 then ends the loop.
  for (size_t b = 0; b <= p.size();) {
    size_t e = p.find(':', b);
    if (e == std::string::npos) e = p.size();
    fs::path candidate = fs::path(p.substr(b, e - b)) / name;
    std::error_code ec;
    // Empty PATH entries are skipped (e > b). The error_code overload turns an unreadable folder
    // into a plain "no" instead of an exception.
    if (e > b && fs::is_regular_file(candidate, ec) && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    b = e + 1;
  }
  return name;
}

struct Child {
  std::unique_ptr<Net::ChildProcess> process;
  ChildResult result;
  // The tail of stderr that has no newline yet. ReadLines completes it with the next chunk, so a
  // line split over two reads enters the log as one.
  std::string errPartial;
  std::deque<std::string> log;
};

// The phases run Start, WaitReady, Running, Closing, Done, and any fault jumps straight to
// Closing. children_[0] is the server and the clients follow it; Step, StartClients and Close rely
// on that order.
class Orchestrator final : public Session {
 public:
  explicit Orchestrator(LaunchOptions& o) : o_(o) {}
  ~Orchestrator() override {
    // Any path out (a quit in the middle included) stops and reaps every
    // child, then removes the folders.
    children_.clear();
    RemoveFolder();
  }

  // An exception from Step becomes a failure of the orchestrator, and since Fail sets Closing, the
  // same call goes on to Close. Close waits for the children, so that one call can last for
  // seconds.
  void Update(Engine::World& world) override {
    if (phase_ == Phase::Done) return;
    try {
      Step(world);
    } catch (const std::exception& e) {
      Fail("orchestrator: " + std::string(e.what()));
    }
    if (phase_ == Phase::Closing) Close();
  }

 private:
  enum class Phase { Start, WaitReady, Running, Closing, Done };

  void Step(Engine::World& world) {
    if (phase_ == Phase::Start) {
      Start();
      return;
    }
    Read();
    if (phase_ == Phase::Closing) return;
    // With a limit of 60 the shutdown begins once world time passes 55 seconds.
    if (world.TimeAsDouble() > o_.timeLimit - kShutdownReserve) {
      // The silent clients are marked before Fail is called, because Fail keeps its own text only
      // when no child carries a fault. The summary then blames a client that did not report rather
      // than the orchestrator.
      for (auto& c : children_)
        if (!c->result.report && c->result.failure.empty() && c->result.role != "server")
          c->result.failure = "no report before the time limit";
      Fail("the time limit of " + std::to_string(static_cast<int>(o_.timeLimit)) + " s is near");
      return;
    }
    if (phase_ == Phase::WaitReady && ready_) StartClients();
    if (phase_ == Phase::Running) {
      bool all = true;
      // Starts at 1 because the server's report is not awaited here. With no clients the loop
      // checks nothing and the session closes at once.
      for (size_t i = 1; i < children_.size(); ++i) all = all && children_[i]->result.report.has_value();
      if (all) phase_ = Phase::Closing;
    }
  }

  void Start() {
    // mkdtemp replaces the X's in place, so it needs a writable buffer. folder_ is set only after
    // it succeeds, so RemoveFolder can't act on a path that was not made here.
    std::string pattern = (fs::temp_directory_path() / "brennick_session_XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make the session folder");
    folder_ = pattern;
    exe_ = Net::ChildProcess::ExecutablePath();
    StartChild("server", {"--role", "server"}, "");
    phase_ = Phase::WaitReady;
  }

  void StartClients() {
    // `name` goes on the child's command line, while `label` becomes the result's transport, the
    // key by which Summarize groups clients. Summarize also looks up "reliable UDP" literally, so
    // the two spellings must stay the same.
    const auto add = [&](Transport t, int32_t count, const char* name, const char* label) {
      for (int32_t i = 0; i < count; ++i)
        StartChild(RoleName(Role::Client, t, i),
                   {"--role", "client", "--transport", name, "--index", std::to_string(i), "--tcp-port",
                    std::to_string(tcpPort_), "--udp-port", std::to_string(udpPort_)},
                   label);
    };
    add(Transport::Tcp, o_.tcpClients, "tcp", "TCP");
    add(Transport::Rlp, o_.rlpClients, "rlp", "reliable UDP");
    std::printf("[demo] session: server pid %lld on TCP port %d, UDP port %d; %d TCP and %d reliable-UDP clients "
                "for %.1f s\n",
                static_cast<long long>(children_[0]->result.pid), tcpPort_, udpPort_, o_.tcpClients, o_.rlpClients,
                o_.sessionSeconds);
    std::fflush(stdout);
    phase_ = Phase::Running;
  }

  // The role doubles as the folder name and must be unique within the session; the index in names
  // such as tcp-client-0 and tcp-client-1 sees to that.
  void StartChild(const std::string& role, std::vector<std::string> roleArgs, const std::string& transport) {
    const fs::path dir = folder_ / role;
    fs::create_directories(dir);
    fs::copy(o_.writable, dir / "writable", fs::copy_options::recursive);
    // The first word of this list becomes the program. Without a prefix that is this executable;
    // with one it is the prefix's first word, and the executable's path turns into one of its
    // arguments.
    std::vector<std::string> args(o_.childPrefix.begin(), o_.childPrefix.end());
    args.push_back(exe_);
    args.insert(args.end(), roleArgs.begin(), roleArgs.end());
    args.insert(args.end(), o_.hostArgs.begin(), o_.hostArgs.end());
    for (const auto& [k, v] : std::vector<std::pair<std::string, std::string>>{
             {"--source-url", o_.sourceUrl},
             {"--public-key", o_.publicKey},
             {"--writable", (dir / "writable").string()},
             {"--packaged", o_.packaged},
             {"--time-limit", std::to_string(o_.timeLimit)},
             {"--session-seconds", std::to_string(o_.sessionSeconds)},
             {"--scene", o_.scene},
             {"--tcp-clients", std::to_string(o_.tcpClients)},
             {"--rlp-clients", std::to_string(o_.rlpClients)}}) {
      args.push_back(k);
      args.push_back(v);
    }
    if (!o_.failRole.empty()) {
      args.push_back("--fail-role");
      args.push_back(o_.failRole);
    }
    const std::string program = ResolveProgram(args.front());
    args.erase(args.begin());
    auto c = std::make_unique<Child>();
    c->result.role = role;
    c->result.transport = transport;
    c->process = std::make_unique<Net::ChildProcess>(program, args);
    c->result.pid = c->process->Pid();
    // Added only after the process was constructed. If the constructor throws, children_ gets no
    // entry with a null process, which the other methods would dereference.
    children_.push_back(std::move(c));
  }

  // A child's fault: the first one seen names the failed role.
  void ChildFailed(Child& c, const std::string& why) {
    // An empty `why` leaves the failure text unset, and ChildFault later derives it from the
    // report or the exit. A text already set is not overwritten, so the first cause stays.
    if (c.result.failure.empty() && !why.empty()) c.result.failure = why;
    if (facts_.firstFailed.empty() && facts_.failure.empty()) facts_.firstFailed = c.result.role;
    phase_ = Phase::Closing;
  }

  void Fail(const std::string& why) {
    // A child's fault outranks this one: Summarize puts facts_.failure ahead of every child, so
    // setting it here as well would hide the child.
    if (facts_.failure.empty() && !AnyChildFault()) facts_.failure = why;
    phase_ = Phase::Closing;
  }
  bool AnyChildFault() const {
    for (const auto& c : children_)
      if (!c->result.failure.empty()) return true;
    return false;
  }

  // Reads every child's lines and exits; a fault starts the shutdown.
  void Read() {
    std::vector<Net::ChildProcess*> procs;
    for (auto& c : children_) procs.push_back(c->process.get());
    // The wait is zero because this runs on the engine thread every frame.
    Net::ChildProcess::PumpAll(procs, std::chrono::milliseconds(0));
    for (auto& c : children_) {
      ReadLines(*c);
      // The exit is handled once. Lines are still read above, so late output of an ended child is
      // not lost.
      if (c->result.exitCode || c->result.exitSignal) continue;
      if (auto e = c->process->Exit()) {
        // Read again after the exit was seen, so that a report which became readable in between
        // counts before the exit is judged.
        ReadLines(*c);
        if (e->Exited()) c->result.exitCode = e->code;
        else c->result.exitSignal = e->signal;
        // Exit code 0 is not enough: a child that ends without a report also counts as failed.
        const bool clean = e->Success() && c->result.report;
        if (!clean && phase_ != Phase::Closing) {
          const bool reportedOk = c->result.report && c->result.report->value("ok", false);
          // Only a child that reported ok and then ended badly needs a text here, such as "exited
          // early (...)". In the other cases ChildFault finds a better one, the report's own
          // reason or "ended without a report".
          ChildFailed(*c, reportedOk ? "exited early (" + e->ToString() + ")" : "");
        }
      }
    }
  }

  // Each stdout line must be a JSON object with an "event" key. Text that does not parse is turned
  // into a null value, so the one check below catches both kinds of bad line, while objects with
  // an unknown event are ignored.
  void ReadLines(Child& c) {
    while (auto line = c.process->NextStdoutLine()) {
      Json j;
      try {
        j = Json::parse(*line);
      } catch (const std::exception&) {
        j = Json();
      }
      if (!j.is_object() || !j.contains("event")) {
        ChildFailed(c, "wrote a line that does not parse: " + line->substr(0, 200));
        continue;
      }
      const std::string event = j.value("event", std::string());
      if (event == "ready" && c.result.role == "server") {
        if (j.contains("error")) {
          ChildFailed(c, "cannot listen: " + j.value("error", std::string()));
          continue;
        }
        tcpPort_ = j.value("tcpPort", 0);
        udpPort_ = j.value("udpPort", 0);
        facts_.tcpPort = tcpPort_;
        facts_.udpPort = udpPort_;
        ready_ = true;
      } else if (event == "report") {
        const bool ok = j.value("ok", false);
        // `ok` is read before this line because the move empties j. During the shutdown a bad
        // report is stored without calling ChildFailed, and ChildFault still finds its false "ok"
        // when the summary is made.
        c.result.report = std::move(j);
        if (!ok && phase_ != Phase::Closing) ChildFailed(c, "");
      }
    }
    c.errPartial += c.process->TakeStderr();
    // Takes whole lines only: from "a\nb" it logs "a" and leaves "b" for the next call.
    for (size_t nl; (nl = c.errPartial.find('\n')) != std::string::npos;) {
      std::string line = c.errPartial.substr(0, nl);
      c.errPartial.erase(0, nl + 1);
      if (o_.verbose) std::printf("[%s] %s\n", c.result.role.c_str(), line.c_str());
      c.log.push_back(std::move(line));
      if (c.log.size() > kKeptLogLines) c.log.pop_front();
    }
    if (o_.verbose) std::fflush(stdout);
  }

  // Clients first (their disconnect goes out while the server still
  // runs), then the server; each by closing its stdin, then by its process
  // id past the deadline. Then the summary.
  void Close() {
    const auto begin = Clock::now();
    const auto deadline = std::chrono::milliseconds(static_cast<int64_t>(1000 * std::max(5.0, kShutdownReserve)));
    // Ends the children in the half-open range [from, to). Closing every stdin before waiting lets
    // them shut down in parallel under one deadline.
    auto endGroup = [&](size_t from, size_t to) {
      for (size_t i = from; i < to; ++i) children_[i]->process->CloseStdin();
      const auto end = Clock::now() + deadline;
      for (;;) {
        bool running = false;
        for (size_t i = from; i < to; ++i) running = running || !children_[i]->process->Exit();
        if (!running || Clock::now() >= end) break;
        std::vector<Net::ChildProcess*> procs;
        for (size_t i = from; i < to; ++i) procs.push_back(children_[i]->process.get());
        // Pumping goes on during the wait so that the last reports are still collected. The short
        // sleep keeps the loop from spinning when the pump returns false.
        if (!Net::ChildProcess::PumpAll(procs, std::chrono::milliseconds(10)))
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        for (size_t i = from; i < to; ++i) ReadLines(*children_[i]);
      }
      for (size_t i = from; i < to; ++i) {
        auto& c = *children_[i];
        // Stop runs for children that have already ended too, as its return value supplies the
        // exit status when Read has not recorded one. The lines are read once more afterwards for
        // output written at the very end.
        const auto e = c.process->Stop();
        ReadLines(c);
        if (!c.result.exitCode && !c.result.exitSignal) {
          if (e.Exited()) c.result.exitCode = e.code;
          else c.result.exitSignal = e.signal;
        }
      }
    };
    if (!children_.empty()) {
      // If only the server was started this range is empty and returns without waiting.
      endGroup(1, children_.size());
      endGroup(0, 1);
    }
    facts_.shutdownSeconds = std::chrono::duration<double>(Clock::now() - begin).count();
    std::vector<ChildResult> results;
    for (auto& c : children_) {
      c->result.lastLogLines.assign(c->log.begin(), c->log.end());
      results.push_back(c->result);
    }
    if (results.empty()) facts_.failure = facts_.failure.empty() ? "no child started" : facts_.failure;
    const Summary s = Summarize(results, facts_);
    std::printf("\n");
    for (const auto& l : s.lines) std::printf("%s\n", l.c_str());
    if (o_.summaryJson) std::printf("%s\n", Json{{"summary", s.json}}.dump().c_str());
    std::fflush(stdout);
    // The processes go before their folders, as in the destructor, so that no child is still
    // writing into a folder being removed.
    children_.clear();
    RemoveFolder();
    // Set before the callback, so any later Update returns at once and SessionEnded is not called
    // twice.
    phase_ = Phase::Done;
    if (o_.SessionEnded) o_.SessionEnded(s.pass ? 0 : 1);
  }

  void RemoveFolder() {
    if (folder_.empty()) return;
    // With an error_code a failed removal does not throw, which matters because the destructor
    // calls this. Clearing folder_ makes a second call do nothing.
    std::error_code ec;
    fs::remove_all(folder_, ec);
    folder_.clear();
  }

  // Held by reference, so the options must outlive the session.
  LaunchOptions& o_;
  Phase phase_ = Phase::Start;
  fs::path folder_;
  std::string exe_;
  std::vector<std::unique_ptr<Child>> children_;
  bool ready_ = false;
  int32_t tcpPort_ = 0, udpPort_ = 0;
  SessionFacts facts_;
};

}  // namespace

std::unique_ptr<Session> MakeOrchestrator(LaunchOptions& options) { return std::make_unique<Orchestrator>(options); }

}  // namespace Demo
