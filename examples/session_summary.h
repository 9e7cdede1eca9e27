#pragma once
// The session's summary: what the orchestrator knows of each child (its
// report line, how it exited, its last log lines) folded into the aligned
// lines it prints and the one JSON line of --summary-json.
//
// A child's report is one JSON object ("event": "report"). Clients carry
// what they made and what arrived from the other clients of their scene;
// the server carries its traffic and the file it sent. Counts of moves,
// variables and animator calls "made" are counted once per observer: a
// move made in a scene of three clients is two moves to see.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace Demo {

struct ChildResult {
  std::string role;       // "server", "tcp-client-0", ...
  std::string transport;  // "TCP", "reliable UDP"; empty for the server
  int64_t pid = 0;
  std::optional<nlohmann::ordered_json> report;
  std::optional<int> exitCode;   // exited with this code
  std::optional<int> exitSignal; // ended by this signal
  std::string failure;           // the orchestrator's own reason (bad line, time limit, ...)
  std::vector<std::string> lastLogLines;
};

struct SessionFacts {
  int32_t tcpPort = 0;
  int32_t udpPort = 0;
  double shutdownSeconds = 0;
  std::string failure;      // a session-wide failure ("time limit"), empty if none
  std::string firstFailed;  // the role whose fault the orchestrator saw first, if any
};

struct Summary {
  bool pass = false;
  std::string failedRole;
  std::string reason;
  std::vector<std::string> lines;  // aligned, without the trailing newline
  nlohmann::ordered_json json;
};

// Nearest-rank percentile (p in 0..100) of the values; 0 for none.
double NearestRank(std::vector<double> values, double p);

Summary Summarize(const std::vector<ChildResult>& children, const SessionFacts& facts);

}  // namespace Demo
