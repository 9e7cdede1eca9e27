#pragma once
// Test support: runs the demo program as the README does (behind the
// cross-build emulator when there is one, which is also handed to it as the
// child prefix) and reads the summary's JSON line.

#include <signal.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "examples/testdata/emulator_words.h"
#include "platform/process/child_process.h"

namespace DemoTesting {

// How much longer everything takes here: x3 under ASan, x5 under the
// emulator.
inline double TimeScale() { return BRENNICK_DEMO_TIME_SCALE; }

struct DemoRun {
  std::optional<Net::ProcessExit> exit;
  std::string out, err;
  std::optional<nlohmann::json> summary;  // the "summary" object
};

inline DemoRun RunDemo(std::vector<std::string> args, double timeLimit) {
  std::vector<std::string> argv = EmulatorWords();
  if (!argv.empty()) {
    std::string prefix;
    for (const auto& w : argv) prefix += (prefix.empty() ? "" : "|") + w;
    args.push_back("--child-prefix");
    args.push_back(prefix);
    // The emulator is named without a folder: run it through the shell's
    // PATH lookup.
    argv.insert(argv.begin(), {"/usr/bin/env"});
  }
  args.push_back("--time-limit");
  args.push_back(std::to_string(timeLimit));
  argv.push_back(BRENNICK_DEMO_PATH);
  argv.insert(argv.end(), args.begin(), args.end());
  const std::string program = argv.front();
  argv.erase(argv.begin());
  Net::ChildProcess demo(program, argv);
  DemoRun r;
  r.exit = demo.Wait(std::chrono::milliseconds(static_cast<int64_t>((timeLimit + 30) * 1000)));
  if (!r.exit) r.exit = demo.Stop();
  r.out = demo.TakeStdout();
  r.err = demo.TakeStderr();
  for (size_t b = 0; b < r.out.size();) {
    size_t e = r.out.find('\n', b);
    if (e == std::string::npos) e = r.out.size();
    const std::string line = r.out.substr(b, e - b);
    if (line.starts_with("{\"summary\":")) r.summary = nlohmann::json::parse(line)["summary"];
    b = e + 1;
  }
  return r;
}

// The process id names no process: the child was reaped, none left behind.
inline bool Gone(int64_t pid) { return ::kill(static_cast<pid_t>(pid), 0) == -1 && errno == ESRCH; }

}  // namespace DemoTesting
