/*
 * Turns the children's JSON reports and exit states into one verdict, a table of text lines and a
 * JSON record. Summarize first adds up every report, then looks for a reason to fail, and finally
 * formats the same totals for both outputs. The first reason found wins, so the order of the
 * checks decides which role gets the blame, and a run passes only if no reason was found. Missing
 * or mistyped counts are read as zero, which makes an incomplete report show up as a shortfall.
 * The server is the child with an empty transport and is expected ahead of the clients.
 */
#include "examples/session_summary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace Demo {

namespace {

using Json = nlohmann::ordered_json;

// Reads j[a][b] and gives 0 when a level is missing or has another type. The contains checks must
// come first, because operator[] on a const JSON object requires the key to exist.
int64_t Count(const Json& j, const char* a, const char* b) {
  if (!j.is_object() || !j.contains(a) || !j[a].is_object()) return 0;
  const Json& v = j[a];
  return v.contains(b) && v[b].is_number_integer() ? v[b].get<int64_t>() : 0;
}

std::vector<double> Numbers(const Json& j, const char* a, const char* b) {
  std::vector<double> out;
  if (!j.is_object() || !j.contains(a) || !j[a].is_object() || !j[a].contains(b) || !j[a][b].is_array()) return out;
  for (const auto& v : j[a][b])
    if (v.is_number()) out.push_back(v.get<double>());
  return out;
}

// snprintf cuts the result to 511 characters. The arguments pass through C varargs, so strings
// must be given as c_str() and 64-bit counts cast to match %lld.
std::string Text(const char* format, auto... args) {
  char b[512];
  std::snprintf(b, sizeof b, format, args...);
  return b;
}

// For example 1023 gives "1023 B", 1536 gives "1.5 KiB" and 1048576 gives "1.00 MiB".
std::string Bytes(int64_t n) {
  if (n < 1024) return Text("%lld B", static_cast<long long>(n));
  if (n < 1024 * 1024) return Text("%.1f KiB", static_cast<double>(n) / 1024.0);
  return Text("%.2f MiB", static_cast<double>(n) / (1024.0 * 1024.0));
}

std::string Traffic(const Json& flow) {
  return Text("sent %lld messages (%s), received %lld messages (%s)",
              static_cast<long long>(flow.value("sentMessages", int64_t{0})),
              Bytes(flow.value("sentBytes", int64_t{0})).c_str(),
              static_cast<long long>(flow.value("receivedMessages", int64_t{0})),
              Bytes(flow.value("receivedBytes", int64_t{0})).c_str());
}

std::string ExitText(const ChildResult& c) {
  // The signal is tested first; a child with neither a signal nor a code has no recorded end.
  if (c.exitSignal) return "ended by signal " + std::to_string(*c.exitSignal);
  if (c.exitCode) return "exit " + std::to_string(*c.exitCode);
  return "still running";
}

std::string WithLog(std::string reason, const ChildResult& c) {
  if (c.lastLogLines.empty()) return reason;
  reason += "; last log lines:";
  for (const auto& l : c.lastLogLines) reason += "\n    " + l;
  return reason;
}

// The first fault of one child, or empty.
std::string ChildFault(const ChildResult& c) {
  // An earlier test hides the later ones, so the most telling text wins: a child that reported
  // ok=false and then exited 1 yields its reported reason, not "exit 1".
  if (!c.failure.empty()) return WithLog(c.failure, c);
  if (!c.report) return WithLog("ended without a report (" + ExitText(c) + ")", c);
  if (!c.report->value("ok", false)) return WithLog(c.report->value("reason", std::string("its check failed")), c);
  if (c.exitSignal || !c.exitCode) return WithLog("did not exit (" + ExitText(c) + ")", c);
  if (*c.exitCode != 0) return WithLog(ExitText(c), c);
  return {};
}

struct Pair {
  int64_t made = 0, arrived = 0;
  Json ToJson() const { return Json{{"made", made}, {"arrived", arrived}}; }
  // Zero of zero is not whole, so a session in which nothing happened can't pass by having nothing
  // missing.
  bool Whole() const { return made > 0 && arrived == made; }
};

}  // namespace

// Takes the values by copy because it sorts them. For {10, 20, 30, 40}, p=50 gives rank
// ceil(2.0)=2 and returns 20, and p=90 gives ceil(3.6)=4 and returns 40. p=0 gives rank 0, which
// is mapped to the smallest value, so 0 and 100 serve as min and max. An empty list gives 0.
double NearestRank(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const double rank = std::ceil(p / 100.0 * static_cast<double>(values.size()));
  const size_t i = rank < 1 ? 0 : std::min(values.size() - 1, static_cast<size_t>(rank) - 1);
  return values[i];
}

Summary Summarize(const std::vector<ChildResult>& children, const SessionFacts& facts) {
  Summary s;
  std::map<std::string, std::pair<int, int>> joined;  // transport: joined, started
  // Counted in a pass of its own, because the first client's expected counts already depend on the
  // size of its whole group.
  std::map<std::string, int> groupSize;
  for (const auto& c : children)
    if (!c.transport.empty()) ++groupSize[c.transport];

  Json serverFlow = Json::object(), clientFlow = Json::object();
  Pair calls, moves, vars, animator, playerVars;
  int64_t objects = 0;
  std::vector<double> rtt, lag;
  Json file = Json::object();
  bool fileSeen = false, fileMatch = false;
  Json processes = Json::array();
  std::string processText;
  for (const auto& c : children) {
    Json p{{"role", c.role}, {"pid", c.pid}};
    if (!c.transport.empty()) p["transport"] = c.transport;
    processText += (processText.empty() ? "" : ", ") + c.role + " pid " + std::to_string(c.pid);
    if (c.transport.empty()) {
      processText += Text(" (TCP port %d, UDP port %d)", facts.tcpPort, facts.udpPort);
    } else {
      processText += " " + c.transport;
    }
    processes.push_back(p);
    if (!c.report) {
      // A client without a report still counts as started, so with two clients the line reads
      // "1/2" rather than "1/1".
      if (!c.transport.empty()) ++joined[c.transport].second;
      continue;
    }
    const Json& r = *c.report;
    Json& flow = c.transport.empty() ? serverFlow : clientFlow;
    if (r.contains("dataflow") && r["dataflow"].is_object())
      for (const auto& [k, v] : r["dataflow"].items())
        if (v.is_number_integer()) flow[k] = flow.value(k, int64_t{0}) + v.get<int64_t>();
    if (c.transport.empty()) {
      // This replaces the whole object, so the server has to come before the clients; otherwise
      // the seconds and receivedSize added below would be lost. A non-empty object later stands
      // for a server that sent a file.
      if (r.contains("file") && r["file"].is_object()) file = r["file"];
      continue;
    }
    auto& j = joined[c.transport];
    ++j.second;
    if (r.value("joined", false)) ++j.first;
    ++playerVars.made;
    if (r.value("playerVar", false)) ++playerVars.arrived;
    // Each change should reach every other client of the same transport. With 4 TCP clients making
    // 10 moves each, a client adds 10 * 3 = 30 expected sightings, 120 in all. A lone client has 0
    // observers and adds nothing.
    const int64_t observers = std::max(0, groupSize[c.transport] - 1);
    calls.made += Count(r, "calls", "made");
    calls.arrived += Count(r, "calls", "answered");
    objects += r.value("objects", int64_t{0});
    moves.made += Count(r, "moves", "made") * observers;
    // The two sides come from different clients: a report's "moves" are its own, while "seen"
    // counts what it saw of the others. They match only as sums over all reports.
    moves.arrived += Count(r, "seen", "bitExact");
    vars.made += Count(r, "syncVars", "made") * observers;
    vars.arrived += Count(r, "syncVars", "arrived");
    animator.made += Count(r, "animator", "made") * observers;
    animator.arrived += Count(r, "animator", "arrived");
    for (double v : Numbers(r, "calls", "rttMs")) rtt.push_back(v);
    for (double v : Numbers(r, "seen", "lagFrames")) lag.push_back(v);
    if (r.contains("file") && r["file"].is_object() && r["file"].value("expected", false)) {
      fileSeen = true;
      fileMatch = r["file"].value("md5Match", false);
      if (r["file"].contains("seconds")) file["seconds"] = r["file"]["seconds"];
      // Stored under another key so that the size the server reported is not overwritten.
      if (r["file"].contains("size")) file["receivedSize"] = r["file"]["size"];
    }
  }

  // The verdict: the first failing role, then the counts.
  if (!facts.failure.empty()) {
    s.failedRole = "orchestrator";
    s.reason = facts.failure;
  }
  // The fault seen first is the cause; the others followed from the
  // shutdown it started.
  for (const auto& c : children) {
    // An empty firstFailed matches no child, and a recorded orchestrator failure skips the loop's
    // work altogether.
    if (!s.reason.empty() || c.role != facts.firstFailed) continue;
    std::string fault = ChildFault(c);
    if (!fault.empty()) {
      s.failedRole = c.role;
      s.reason = std::move(fault);
    }
  }
  // Covers faults that did not start the shutdown, such as a non-zero exit while closing or a
  // client marked at the time limit. Here the order of the children decides.
  for (const auto& c : children) {
    if (!s.reason.empty()) break;
    std::string fault = ChildFault(c);
    if (!fault.empty()) {
      s.failedRole = c.role;
      s.reason = std::move(fault);
    }
  }
  // The scene's counts need a transport with two clients or more (a lone
  // client has no observer).
  bool watched = false;
  for (const auto& [t, n] : groupSize) watched = watched || n >= 2;
  // Records only the first unmet condition, so the order of the calls below sets which shortfall
  // is reported.
  auto need = [&](bool ok, const std::string& what) {
    if (!ok && s.reason.empty()) {
      s.failedRole = "clients";
      s.reason = what;
    }
  };
  if (s.reason.empty()) {
    for (const auto& [t, j] : joined) need(j.first == j.second, Text("%d/%d %s clients joined", j.first, j.second, t.c_str()));
    // Without clients both pairs would be 0 of 0, which Whole rejects, so a session with no
    // clients skips them.
    if (!joined.empty()) {
      need(calls.Whole(), Text("%lld of %lld calls answered", static_cast<long long>(calls.arrived),
                               static_cast<long long>(calls.made)));
      need(playerVars.Whole(), Text("%lld of %lld clients saw their player's variable from the server",
                                    static_cast<long long>(playerVars.arrived),
                                    static_cast<long long>(playerVars.made)));
    }
  }
  // A server that sent a file needs its receiver's match.
  if (s.reason.empty() && !file.empty())
    need(fileSeen && fileMatch, fileSeen ? "the file's MD5 did not match" : "no client received the file");
  // With one TCP and one reliable-UDP client nobody observes anybody, `made` stays 0, and these
  // checks would fail a good run.
  if (s.reason.empty() && watched) {
    need(moves.Whole(), Text("%lld of %lld moves seen bit-exact", static_cast<long long>(moves.arrived),
                             static_cast<long long>(moves.made)));
    need(vars.Whole(), Text("%lld of %lld synchronized-variable changes arrived",
                            static_cast<long long>(vars.arrived), static_cast<long long>(vars.made)));
    need(animator.Whole(), Text("%lld of %lld animator calls arrived", static_cast<long long>(animator.arrived),
                                static_cast<long long>(animator.made)));
  }
  // The server sends its file to a reliable-UDP client, when there is one.
  const bool fileExpected = joined.count("reliable UDP") != 0;
  if (s.reason.empty() && fileExpected)
    need(fileSeen && fileMatch, fileSeen ? "the file's MD5 did not match" : "no client received the file");
  s.pass = s.reason.empty();

  std::string joinedText;
  for (const auto& [t, j] : joined)
    joinedText += (joinedText.empty() ? "" : ", ") + Text("%d/%d %s", j.first, j.second, t.c_str());
  const std::string verdict =
      s.pass ? "PASS" : "FAIL: " + s.failedRole + ": " + s.reason;
  // The name is padded to 11 characters so that the texts line up in one column; a longer name
  // would push its text to the right.
  auto line = [&](const char* name, const std::string& text) { s.lines.push_back(Text("  %-11s %s", name, text.c_str())); };
  s.lines.push_back("Session summary");
  line("processes:", processText);
  line("joined:", joinedText.empty() ? "no clients" : joinedText);
  line("server:", Traffic(serverFlow));
  line("clients:", Traffic(clientFlow));
  line("RPC:", Text("%lld calls, %lld answered; round trip p50 %.2f ms, p90 %.2f ms, p99 %.2f ms, max %.2f ms",
                    static_cast<long long>(calls.made), static_cast<long long>(calls.arrived),
                    NearestRank(rtt, 50), NearestRank(rtt, 90), NearestRank(rtt, 99), NearestRank(rtt, 100)));
  line("players:", Text("%lld/%lld clients saw their player's variable from the server",
                        static_cast<long long>(playerVars.arrived), static_cast<long long>(playerVars.made)));
  line("scene:", Text("%lld objects created; %lld/%lld moves seen bit-exact; %lld/%lld variable changes and "
                      "%lld/%lld animator calls arrived",
                      static_cast<long long>(objects), static_cast<long long>(moves.arrived),
                      static_cast<long long>(moves.made), static_cast<long long>(vars.arrived),
                      static_cast<long long>(vars.made), static_cast<long long>(animator.arrived),
                      static_cast<long long>(animator.made)));
  line("lag:", Text("observer frames min %.0f, median %.0f, max %.0f", NearestRank(lag, 0), NearestRank(lag, 50),
                    NearestRank(lag, 100)));
  line("file:", fileSeen ? Text("%s, MD5 %s, %.2f s", Bytes(file.value("size", int64_t{0})).c_str(),
                                fileMatch ? "match" : "MISMATCH", file.value("seconds", 0.0))
                         : std::string(fileExpected ? "not received"
                                                                         : "none sent (no reliable-UDP client)"));
  bool allZero = true;
  // A child with no exit code counts as not having exited 0, as does one ended by a signal.
  for (const auto& c : children) allZero = allZero && c.exitCode && *c.exitCode == 0 && !c.exitSignal;
  line("shutdown:", Text("%s in %.2f s", allZero ? "every process exited 0" : "not every process exited 0",
                         facts.shutdownSeconds));
  line("verdict:", verdict);

  Json joinedJson = Json::object();
  for (const auto& [t, j] : joined) joinedJson[t] = Json{{"joined", j.first}, {"started", j.second}};
  // The ordered JSON type keeps the keys as written here. Calls are spelled out instead of using
  // ToJson because their second key is "answered", not "arrived".
  s.json = Json{{"processes", processes},
                {"joined", joinedJson},
                {"calls", Json{{"made", calls.made}, {"answered", calls.arrived}}},
                {"moves", moves.ToJson()},
                {"playerVars", playerVars.ToJson()},
                {"syncVars", vars.ToJson()},
                {"animator", animator.ToJson()},
                {"file", Json{{"received", fileSeen}, {"md5Match", fileMatch}}},
                {"verdict", s.pass ? "PASS" : "FAIL"},
                {"failedRole", s.failedRole},
                {"reason", s.reason}};
  return s;
}

}  // namespace Demo
