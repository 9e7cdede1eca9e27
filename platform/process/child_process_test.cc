/*
 * Runs real children, mostly /bin/sh scripts, through ChildProcess and checks how they end, what
 * they inherit and what reaches the parent. Scripts that Stop or the destructor must end first
 * print "ready", and ReadLine waits for it, so that signals meet a child whose trap is already
 * set. ExpectGone then confirms that the process was reaped. The tests that need Stop shorten the
 * grace period, since a stubborn child uses it up twice.
 */
#include "platform/process/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/errors.h"
#include "platform/settings/process_settings.h"

namespace Net {
namespace {

using namespace std::chrono_literals;

// The process id names no process any more: reaped, no zombie left.
void ExpectGone(pid_t pid) {
  // Cleared so that an old errno cannot satisfy the check below.
  errno = 0;
  EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
  errno = 0;
  // Signal 0 sends nothing and only asks whether the process exists. A zombie still exists for
  // kill, so ESRCH shows that it has been reaped.
  EXPECT_EQ(::kill(pid, 0), -1);
  EXPECT_EQ(errno, ESRCH);
}

// Reads stdout until a whole line has come, or the child ended its output.
std::optional<std::string> ReadLine(ChildProcess& c) {
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (std::chrono::steady_clock::now() < deadline) {
    // Buffered lines are taken before the end is checked, since one Pump can bring both the last
    // line and the end of the stream.
    if (auto line = c.NextStdoutLine()) return line;
    if (c.OutputEnded()) return std::nullopt;
    c.Pump(100ms);
  }
  return std::nullopt;
}

// A ChildProcess can be neither copied nor moved; returning the temporary directly builds it in
// the caller's variable.
ChildProcess Shell(const std::string& script) { return ChildProcess("/bin/sh", {"-c", script}); }

struct Behaviour {
  const char* name;
  const char* script;
  bool stop;  // ended by Stop, not by its own exit
  // Given as {code, signal}: {3, 0} is an exit with status 3, {-1, SIGTERM} an end by that signal.
  ProcessExit expected;
};

TEST(ChildProcess, EachBehaviourEndsReaped) {
  ScopedSetting grace(ProcessSettings::StopGraceMilliseconds, 300);
  const Behaviour cases[] = {
      {"exits 0", "exit 0", false, {0, 0}},
      {"exits non-zero", "exit 3", false, {3, 0}},
      // Ends on its own when stdin ends: Stop needs no signal.
      {"quits on stdin's end", "echo ready; exec cat >/dev/null", true, {0, 0}},
      {"ignores stdin's end until the terminate signal", "echo ready; exec sleep 1000", true, {-1, SIGTERM}},
      {"ignores the terminate signal until the kill", "trap '' TERM; echo ready; exec sleep 1000", true,
       {-1, SIGKILL}},
      // 1 MB on each pipe: the wait must read both while it waits.
      {"fills its pipes faster than the parent reads",
       "head -c 1000000 /dev/zero; head -c 1000000 /dev/zero >&2; exit 0", false, {0, 0}},
      {"dies by a signal", "kill -USR1 $$", false, {-1, SIGUSR1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto child = Shell(c.script);
    const pid_t pid = child.Pid();
    ASSERT_GT(pid, 0);
    ProcessExit e;
    if (c.stop) {
      // Without this wait SIGTERM could arrive before the script has set its trap, and the kill
      // case would end with the wrong signal.
      ASSERT_EQ(ReadLine(child), "ready");
      e = child.Stop();
    } else {
      auto w = child.Wait(60s);
      ASSERT_TRUE(w.has_value());
      e = *w;
    }
    EXPECT_EQ(e.code, c.expected.code) << e.ToString();
    EXPECT_EQ(e.signal, c.expected.signal) << e.ToString();
    if (std::string(c.name).starts_with("fills")) {
      // The size is exact because Wait reads both pipes once more after the child is reaped.
      EXPECT_EQ(child.TakeStdout().size(), 1000000u);
      EXPECT_EQ(child.TakeStderr().size(), 1000000u);
    }
    ExpectGone(pid);
  }
}

TEST(ChildProcess, TheDestructorStopsAndReaps) {
  ScopedSetting grace(ProcessSettings::StopGraceMilliseconds, 100);
  pid_t pid;
  {
    auto child = Shell("trap '' TERM; echo ready; exec sleep 1000");
    pid = child.Pid();
    // A child that ignores SIGTERM takes the destructor through its whole sequence, up to SIGKILL.
    ASSERT_EQ(ReadLine(child), "ready");
  }
  ExpectGone(pid);
}

TEST(ChildProcess, OnlyTheThreeStandardDescriptorsReachTheChild) {
  // A descriptor the parent leaves inheritable, as a careless listener would.
  int leaked[2];
  // Plain pipe sets no close-on-exec flag, so exec alone would pass these descriptors on.
  ASSERT_EQ(::pipe(leaked), 0);
  const std::string fd = std::to_string(leaked[1]);
  auto child = Shell("for f in 0 1 2 3 " + fd +
                     "; do if [ -e /proc/$$/fd/$f ]; then echo \"$f open\"; else echo \"$f closed\"; fi; done");
  std::vector<std::string> lines;
  while (auto l = ReadLine(child)) lines.push_back(*l);
  // "3 closed" shows that the status pipe went away at exec; the last entry shows that the child
  // closed the inherited pipe end.
  EXPECT_EQ(lines, (std::vector<std::string>{"0 open", "1 open", "2 open", "3 closed", fd + " closed"}));
  EXPECT_TRUE(child.Wait(30s).value().Success());
  ::close(leaked[0]);
  ::close(leaked[1]);
}

TEST(ChildProcess, StdinCarriesLinesAndAClosedStdinRefusesWithoutSigpipe) {
  auto child = Shell("read line; echo \"got $line\"; exit 0");
  ASSERT_TRUE(child.WriteStdin("hello\n"));
  EXPECT_EQ(ReadLine(child), "got hello");
  ASSERT_TRUE(child.Wait(30s).value().Success());
  // The reader is gone: the write fails, and this process lives on.
  EXPECT_FALSE(child.WriteStdin(std::string(1 << 20, 'x')));
  // The failed write above has closed stdin, so this call is refused without reaching the pipe.
  EXPECT_FALSE(child.WriteStdin("more\n"));
}

TEST(ChildProcess, AProgramThatCannotStartThrowsAndLeavesNoChild) {
  EXPECT_THROW(ChildProcess("/nonexistent/program", {}), IOError);
  errno = 0;
  // Asks for any child at all. ECHILD means the constructor reaped the forked process before it
  // threw.
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST(ChildProcess, ThePumpReadsSeveralChildrenAndLinesComeWhole) {
  // The second line is split over two writes, which may arrive in separate reads; the buffer has
  // to join "tw" and "o".
  auto a = Shell("printf 'one\\ntw'; printf 'o\\n'; exit 0");
  auto b = Shell("echo err >&2; exit 0");
  ChildProcess* both[] = {&a, &b};
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  // Runs until both children have closed their outputs, so the line checks below see the complete
  // text. The deadline keeps a stuck child from hanging the test.
  while (!(a.OutputEnded() && b.OutputEnded()) && std::chrono::steady_clock::now() < deadline)
    ChildProcess::PumpAll(both, 100ms);
  EXPECT_EQ(a.NextStdoutLine(), "one");
  EXPECT_EQ(a.NextStdoutLine(), "two");
  EXPECT_EQ(a.NextStdoutLine(), std::nullopt);
  EXPECT_EQ(b.TakeStderr(), "err\n");
  EXPECT_TRUE(a.Wait(30s).value().Success());
  EXPECT_TRUE(b.Wait(30s).value().Success());
}

}  // namespace
}  // namespace Net
