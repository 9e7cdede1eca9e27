/*
 * Checks the percentile helper and the verdict that Summarize folds from hand-built child results,
 * with no process started. The builder functions return children that exited with 0 and reported
 * ok, and each test changes one or two of them to reach the case it needs. The client counts fit a
 * scene of exactly two clients, so a test with another number must adjust them. Summarize is then
 * judged by its pass flag, failed role, reason, JSON and last printed line.
 */
#include "examples/session_summary.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace Demo {
namespace {

using Json = nlohmann::ordered_json;

TEST(SessionSummary, NearestRankPercentiles) {
  // Given in descending order, so the cases hold only if NearestRank orders the values itself.
  const std::vector<double> tenths = {10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
  // The rank is p percent of the count, rounded up and at least 1: of ten values, p = 91 gives
  // 9.1, so the tenth, while p = 0 still gives the first.
  const struct {
    double p, expected;
  } cases[] = {{0, 1}, {50, 5}, {90, 9}, {91, 10}, {99, 10}, {100, 10}};
  for (const auto& c : cases) EXPECT_EQ(NearestRank(tenths, c.p), c.expected) << c.p;
  EXPECT_EQ(NearestRank({}, 50), 0);
  EXPECT_EQ(NearestRank({3}, 1), 3);
}

ChildResult Server() {
  ChildResult c;
  c.role = "server";
  c.pid = 10;
  c.report = Json{{"event", "report"}, {"role", "server"}, {"ok", true},
                  {"dataflow", {{"sentMessages", 5}, {"sentBytes", 50}}}};
  c.exitCode = 0;
  return c;
}

// A client of a two-client scene: 4 moves, one variable change, two
// animator calls, 10 calls; it saw `seen` of its peer's moves.
ChildResult Client(const std::string& role, int64_t seen, bool gotFile = false) {
  ChildResult c;
  c.role = role;
  c.transport = "TCP";
  c.pid = 11;
  // One arrived variable change and two arrived animator calls are what a single peer with these
  // same counts would cause. In a larger scene they would fall short of what was made.
  c.report = Json{{"event", "report"}, {"role", role}, {"ok", true}, {"joined", true}, {"playerVar", true},
                  {"calls", {{"made", 10}, {"answered", 10}, {"rttMs", {1.0, 2.0, 3.0}}}},
                  {"objects", 1}, {"moves", {{"made", 4}}},
                  {"seen", {{"moves", seen}, {"bitExact", seen}, {"lagFrames", {1, 2, 3}}}},
                  {"syncVars", {{"made", 1}, {"arrived", 1}}}, {"animator", {{"made", 2}, {"arrived", 2}}}};
  // Without gotFile the report has no "file" key at all, rather than one marked as failed.
  if (gotFile) (*c.report)["file"] = Json{{"expected", true}, {"size", 1000}, {"md5Match", true}, {"seconds", 0.1}};
  c.exitCode = 0;
  return c;
}

ChildResult RlpClient(const std::string& role, int64_t seen, bool gotFile = false) {
  ChildResult c = Client(role, seen, gotFile);
  c.transport = "reliable UDP";
  return c;
}

// Only a reliable-UDP client is sent the file: a TCP-only session needs none.
TEST(SessionSummary, AFileIsNeededOnlyWithAReliableUdpClient) {
  EXPECT_TRUE(Summarize({Server(), Client("tcp-client-0", 4), Client("tcp-client-1", 4)}, {}).pass);
  // One receiving client is enough: the second reliable-UDP client reports no file and the session
  // still passes.
  const auto s = Summarize({Server(), RlpClient("rlp-client-0", 4, true), RlpClient("rlp-client-1", 4)}, {});
  EXPECT_TRUE(s.pass) << s.reason;
}

TEST(SessionSummary, WholeCountsPassAndMovesCountOncePerObserver) {
  const auto s = Summarize({Server(), Client("tcp-client-0", 4, true), Client("tcp-client-1", 4)}, {});
  EXPECT_TRUE(s.pass) << s.reason;
  EXPECT_EQ(s.json["verdict"], "PASS");
  // Each client's 4 moves have one observer, so 4 x 1 + 4 x 1 = 8 made, matched by the 4 + 4 seen.
  EXPECT_EQ(s.json["moves"]["made"], 8);
  EXPECT_EQ(s.json["moves"]["arrived"], 8);
  EXPECT_EQ(s.json["calls"]["answered"], 20);
  EXPECT_TRUE(s.json["file"]["md5Match"].get<bool>());
  EXPECT_EQ(s.lines.back(), "  verdict:    PASS");
}

// A lone client has no observer: nothing of its scene is there to see.
TEST(SessionSummary, ALoneClientPassesWithoutSceneCounts) {
  ChildResult lone = Client("tcp-client-0", 0, true);
  (*lone.report)["seen"] = Json::object();
  (*lone.report)["syncVars"]["arrived"] = 0;
  (*lone.report)["animator"]["arrived"] = 0;
  const auto s = Summarize({Server(), lone}, {});
  EXPECT_TRUE(s.pass) << s.reason;
  // The client did make 4 moves, but with zero observers they count as 4 x 0 = 0.
  EXPECT_EQ(s.json["moves"]["made"], 0);
}

TEST(SessionSummary, TheFirstFaultNamesTheRole) {
  struct Case {
    const char* name;
    std::vector<ChildResult> children;
    SessionFacts facts;
    std::string role, reasonPart;
  };
  ChildResult silent = Client("tcp-client-1", 4);
  silent.report.reset();
  silent.exitCode = 1;
  silent.lastLogLines = {"boom"};
  // Its exit code stays 0, so the fault comes from the report's ok flag alone.
  ChildResult refused = Client("tcp-client-0", 4, true);
  (*refused.report)["ok"] = false;
  (*refused.report)["reason"] = "made to fail (--fail-role)";
  // In the last case the silent child stands earlier in the list, so only firstFailed can make the
  // refused one the named role.
  SessionFacts refusedFirst;
  refusedFirst.firstFailed = "tcp-client-0";
  // A shortfall in the totals is laid on "clients", not on one role: 3 + 4 moves seen of 8 made
  // gives the first reason.
  const Case cases[] = {
      {"a lost move", {Server(), Client("tcp-client-0", 3, true), Client("tcp-client-1", 4)}, {}, "clients",
       "7 of 8 moves seen bit-exact"},
      {"no file", {Server(), RlpClient("rlp-client-0", 4), RlpClient("rlp-client-1", 4)}, {}, "clients",
       "no client received the file"},
      {"no report", {Server(), Client("tcp-client-0", 4, true), silent}, {}, "tcp-client-1",
       "ended without a report (exit 1); last log lines:\n    boom"},
      // The second fault followed from the shutdown the first one started.
      {"the first seen wins", {Server(), silent, refused}, refusedFirst, "tcp-client-0", "made to fail"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto s = Summarize(c.children, c.facts);
    EXPECT_FALSE(s.pass);
    EXPECT_EQ(s.failedRole, c.role);
    EXPECT_NE(s.reason.find(c.reasonPart), std::string::npos) << s.reason;
    EXPECT_EQ(s.json["verdict"], "FAIL");
  }
}

}  // namespace
}  // namespace Demo
