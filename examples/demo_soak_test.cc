// ctest-labels: soak
// A bounded soak of the whole session under the sanitizers: eight clients
// and a minute of traffic; every process exits 0 and the verdict is PASS
// with every count whole. Defined in the ASan build only.

#include <gtest/gtest.h>

#include "examples/testdata/demo_run.h"

namespace {

TEST(DemoSoak, EightClientsForAMinute) {
  const auto r = DemoTesting::RunDemo(
      {"--summary-json", "--quiet", "--tcp-clients", "4", "--rlp-clients", "4", "--session-seconds", "60"}, 150);
  ASSERT_TRUE(r.exit.has_value());
  EXPECT_TRUE(r.exit->Success()) << r.exit->ToString() << "\n" << r.out << "\n" << r.err;
  ASSERT_TRUE(r.summary.has_value()) << r.out;
  const auto& s = *r.summary;
  EXPECT_EQ(s["verdict"], "PASS") << s.dump(2);
  EXPECT_EQ(s["processes"].size(), 9u);
  for (const char* what : {"moves", "syncVars", "animator"}) EXPECT_EQ(s[what]["arrived"], s[what]["made"]) << what;
  EXPECT_EQ(s["calls"]["answered"], s["calls"]["made"]);
  EXPECT_GT(s["calls"]["made"].get<int64_t>(), 0);
  EXPECT_EQ(s["joined"]["TCP"]["joined"], 4);
  EXPECT_EQ(s["joined"]["reliable UDP"]["joined"], 4);
  EXPECT_EQ(s["playerVars"]["arrived"], 8);
  EXPECT_TRUE(s["file"]["md5Match"].get<bool>());
  // A sanitizer report in a child ends it non-zero, which fails the verdict.
  EXPECT_EQ(r.err.find("ERROR: AddressSanitizer"), std::string::npos);
  EXPECT_EQ(r.err.find("runtime error:"), std::string::npos);
}

}  // namespace
