// ctest-labels: e2e
// The demo as the README runs it, with the summary's JSON line: a whole
// session passes, and a session with one role made to fail names it and
// leaves no child behind.

#include <string>

#include <gtest/gtest.h>

#include "examples/testdata/demo_run.h"

namespace {

using DemoTesting::RunDemo;
using DemoTesting::TimeScale;

// Every count that arrived equals its count made, and each is above 0.
void ExpectCountsWhole(const nlohmann::json& s) {
  for (const char* what : {"moves", "syncVars", "animator"}) {
    SCOPED_TRACE(what);
    EXPECT_EQ(s[what]["arrived"], s[what]["made"]);
    // Equality alone would also hold for a session that did nothing, as 0 equals 0.
    EXPECT_GT(s[what]["made"].get<int64_t>(), 0);
  }
  EXPECT_EQ(s["calls"]["answered"], s["calls"]["made"]);
  EXPECT_GT(s["calls"]["made"].get<int64_t>(), 0);
  // Walks whichever transports the summary lists, so one that is absent goes unnoticed here; the
  // default session test asks for both by name.
  for (const auto& [transport, j] : s["joined"].items()) EXPECT_EQ(j["joined"], j["started"]) << transport;
  EXPECT_EQ(s["playerVars"]["arrived"], s["playerVars"]["made"]);
  EXPECT_GT(s["playerVars"]["made"].get<int64_t>(), 0);
  EXPECT_TRUE(s["file"]["received"].get<bool>());
  EXPECT_TRUE(s["file"]["md5Match"].get<bool>());
}

TEST(DemoE2E, TheDefaultSessionPasses) {
  const auto r = RunDemo({"--summary-json"}, 60 * TimeScale());
  ASSERT_TRUE(r.exit.has_value());
  EXPECT_TRUE(r.exit->Success()) << r.exit->ToString() << "\n" << r.out << "\n" << r.err;
  // The summary is optional and is dereferenced next, so its absence has to end the test here,
  // with the output shown.
  ASSERT_TRUE(r.summary.has_value()) << r.out;
  const auto& s = *r.summary;
  EXPECT_EQ(s["verdict"], "PASS") << s.dump(2);
  EXPECT_EQ(s["processes"].size(), 5u);  // the server, 2 TCP and 2 reliable-UDP clients
  EXPECT_EQ(s["joined"]["TCP"]["joined"], 2);
  EXPECT_EQ(s["joined"]["reliable UDP"]["joined"], 2);
  ExpectCountsWhole(s);
  for (const auto& p : s["processes"]) EXPECT_TRUE(DemoTesting::Gone(p["pid"].get<int64_t>())) << p.dump();
  EXPECT_NE(r.out.find("Sample.GameEntry: the game logic took over start-up"), std::string::npos);
  EXPECT_NE(r.out.find("[demo] session: "), std::string::npos);
  EXPECT_NE(r.out.find("[demo] done"), std::string::npos);
}

TEST(DemoE2E, ARoleMadeToFailIsNamedAndLeavesNoChildBehind) {
  // The server and one client are failed in turn; the name passed to --fail-role must come back
  // unchanged as failedRole.
  for (const char* role : {"server", "rlp-client-1"}) {
    SCOPED_TRACE(role);
    const auto r = RunDemo({"--summary-json", "--session-seconds", "1", "--fail-role", role}, 60 * TimeScale());
    ASSERT_TRUE(r.exit.has_value());
    EXPECT_FALSE(r.exit->Success());
    ASSERT_TRUE(r.summary.has_value()) << r.out << "\n" << r.err;
    EXPECT_EQ((*r.summary)["verdict"], "FAIL");
    EXPECT_EQ((*r.summary)["failedRole"], role) << r.summary->dump(2);
    EXPECT_NE(r.out.find(std::string("verdict:    FAIL: ") + role), std::string::npos) << r.out;
    // With an empty list the loop below would pass without looking at a single process.
    ASSERT_FALSE((*r.summary)["processes"].empty());
    for (const auto& p : (*r.summary)["processes"]) EXPECT_TRUE(DemoTesting::Gone(p["pid"].get<int64_t>())) << p.dump();
  }
}

TEST(DemoE2E, BadOptionsExit2WithTheUsage) {
  // Parse refuses these for four different reasons: a count below 0, a length not above 0, an
  // unknown role and an unknown option.
  for (const char* bad : {"--tcp-clients=-1", "--session-seconds=0", "--role=dancer", "--no-such-option"}) {
    SCOPED_TRACE(bad);
    std::string option(bad), value;
    std::vector<std::string> args{option};
    // Parse takes a value from the next argument, so the text is split at the first equals sign:
    // --role=dancer becomes --role and dancer. Without a sign it stays one argument.
    if (auto eq = option.find('='); eq != std::string::npos) args = {option.substr(0, eq), option.substr(eq + 1)};
    const auto r = RunDemo(args, 60);
    ASSERT_TRUE(r.exit.has_value());
    // The status comes from Usage by way of Parse, before a resource set or a child process is
    // made, so there is no summary to look for.
    EXPECT_EQ(r.exit->code, 2);
    EXPECT_NE(r.err.find("usage: brennick_demo"), std::string::npos) << r.err;
  }
}

}  // namespace
