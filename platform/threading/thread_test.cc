// ctest-labels: concurrency
#include "platform/threading/thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#if defined(__linux__)
#include <pthread.h>
#endif

#include "platform/core/errors.h"
#include "platform/threading/exception_sink.h"
#include "platform/threading/spin_wait.h"

namespace Net {
namespace {

// The system name is limited to 15 bytes, not characters, and a UTF-8 character that does not fit
// whole is dropped. The last case is 11 + 4 = 15 bytes, so its 4-byte character just fits.
TEST(ThreadTest, OsNameIsCutAtACharacterBoundary) {
  struct Case {
    std::string name, os;
  };
  const Case cases[] = {
      {"ProcessAcceptConnect", "ProcessAcceptCo"},
      {"NetworkProcessing12", "NetworkProcessi"},
      {"EventThread", "EventThread"},
      {"SceneTickHandle", "SceneTickHandle"},  // exactly 15 bytes
      {"", ""},
      {"网络线程处理器", "网络线程处"},                  // 3-byte characters: 5 fit
      {"ab网络线程处理", "ab网络线程"},                  // 2 + 4 * 3 = 14; one more would be 17
      {"abcdefghijkl\xF0\x9F\x98\x80", "abcdefghijkl"},  // the 4-byte character would end at 16
      {"abcdefghijk\xF0\x9F\x98\x80", "abcdefghijk\xF0\x9F\x98\x80"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OsThreadName(c.name), c.os) << c.name;
    EXPECT_LE(OsThreadName(c.name).size(), kOsThreadNameMax);
  }
}

TEST(ThreadTest, BodySeesItsNamesAndStops) {
  std::atomic<bool> started{false};
  // Plain variables suffice for the names and the poll count: the body writes them, and the test
  // reads them only after Join().
  std::string seenName, seenOsName;
  int polls = 0;
  Thread t("ProcessAcceptConnect", [&](StopToken stop) {
    seenName = CurrentThreadName();
#if defined(__linux__)
    char buf[32] = {};
    pthread_getname_np(pthread_self(), buf, sizeof buf);
    seenOsName = buf;
#else
    seenOsName = OsThreadName(seenName);
#endif
    // Set after the names are stored, so the test requests the stop only once the body has got
    // this far.
    started = true;
    while (!stop.StopRequested()) {
      ++polls;
      std::this_thread::yield();
    }
  });
  // Name() keeps the full name; only the name given to the system is cut.
  EXPECT_EQ(t.Name(), "ProcessAcceptConnect");
  EXPECT_TRUE(t.Joinable());
  SpinWait::SpinUntil([&] { return started.load(); });
  EXPECT_FALSE(t.StopRequested());
  t.RequestStop();
  EXPECT_TRUE(t.StopRequested());
  t.Join();
  EXPECT_FALSE(t.Joinable());
  EXPECT_EQ(seenName, "ProcessAcceptConnect");
  EXPECT_EQ(seenOsName, "ProcessAcceptCo");
  EXPECT_GE(polls, 0);
  t.Join();                            // a second join does nothing
  EXPECT_EQ(CurrentThreadName(), "");  // the test's own thread has no name
}

// There is no explicit stop or join. Without the stop request the destructor would wait forever,
// and without the join the flag might not be set yet when it is checked.
TEST(ThreadTest, DestructorRequestsStopAndJoins) {
  std::atomic<bool> exited{false};
  {
    Thread t("Loop", [&](StopToken stop) {
      while (!stop.StopRequested()) std::this_thread::yield();
      exited = true;
    });
  }
  EXPECT_TRUE(exited.load());
}

TEST(ThreadTest, MoveAssignmentStopsTheOldThread) {
  std::atomic<int> exited{0};
  auto body = [&](StopToken stop) {
    while (!stop.StopRequested()) std::this_thread::yield();
    exited.fetch_add(1);
  };
  Thread t("First", body);
  // The assignment must stop and join "First" before it takes over "Second", so the count is
  // exactly 1 right afterwards, while "Second" still loops.
  t = Thread("Second", body);
  EXPECT_EQ(exited.load(), 1);
  EXPECT_EQ(t.Name(), "Second");
  t.RequestStop();
  t.Join();
  EXPECT_EQ(exited.load(), 2);
}

// Collects reports while it lives. Threads that may report must be joined before it goes, because
// the sink points at this object. Readers take the lock themselves.
struct CapturedReports {
  std::mutex lock;
  std::vector<std::pair<std::string, std::string>> reports;
  CapturedReports() {
    SetThreadExceptionSink([this](std::string_view name, const std::string& text) {
      std::lock_guard<std::mutex> g(lock);
      reports.emplace_back(std::string(name), text);
    });
  }
  ~CapturedReports() { SetThreadExceptionSink(nullptr); }
};

TEST(ThreadTest, ExceptionInTheBodyReachesTheSink) {
  CapturedReports sink;
  Thread a("NetworkProcessing0", [] { throw InvalidOperationError("state broken"); });
  Thread b("Other", [] { throw 42; });
  // The report is made before the thread ends, so both entries exist once the two joins return.
  a.Join();
  b.Join();
  // The process goes on, and a new thread runs normally.
  std::atomic<bool> ran{false};
  Thread c("After", [&] { ran = true; });
  c.Join();
  EXPECT_TRUE(ran.load());
  std::lock_guard<std::mutex> g(sink.lock);
  ASSERT_EQ(sink.reports.size(), 2u);
  // The two threads may report in either order. Sorting by name puts "NetworkProcessing0" before
  // "Other".
  std::sort(sink.reports.begin(), sink.reports.end());
  EXPECT_EQ(sink.reports[0].first, "NetworkProcessing0");
  EXPECT_EQ(sink.reports[0].second, "InvalidOperationError: state broken");
  EXPECT_EQ(sink.reports[1].first, "Other");
  EXPECT_EQ(sink.reports[1].second, "unknown exception");
}

TEST(ThreadTest, ThrowingSinkFallsBackToStderr) {
  // A failure inside the sink must not escape from ReportThreadException, and the original report
  // must not be lost, so the text goes to stderr.
  SetThreadExceptionSink([](std::string_view, const std::string&) { throw std::runtime_error("sink down"); });
  testing::internal::CaptureStderr();
  ReportThreadException("T", std::string("FormatError: x"));
  std::string err = testing::internal::GetCapturedStderr();
  SetThreadExceptionSink(nullptr);
  // Only the report's text is looked for, as the fallback may print more around it. The exact
  // format is checked below, with no sink installed.
  EXPECT_NE(err.find("FormatError: x"), std::string::npos);
  testing::internal::CaptureStderr();
  ReportThreadException("T2", std::make_exception_ptr(IOError("disk")));
  err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "[T2] IOError: disk\n");
}

TEST(ThreadTest, SelfJoinOnlyDetaches) {
  // The body reaches its own Thread object through this shared holder, which both sides keep
  // alive.
  auto holder = std::make_shared<std::unique_ptr<Thread>>();
  std::atomic<bool> ready{false}, joined{false};
  *holder = std::make_unique<Thread>("SelfJoin", [&, holder] {
    SpinWait::SpinUntil([&] { return ready.load(); });
    (*holder)->Join();  // on its own thread: detaches instead of deadlocking
    joined = true;
  });
  // Set only after the assignment to *holder is complete. Without this wait the body could look at
  // the holder while it is still empty or being written.
  ready = true;
  // The thread is detached by then and cannot be joined, so the test waits on the flag, the last
  // of its local variables that the body touches.
  SpinWait::SpinUntil([&] { return joined.load(); });
  EXPECT_FALSE((*holder)->Joinable());
}

TEST(ThreadTest, DestroyedOnItsOwnThread) {
  auto holder = std::make_shared<std::unique_ptr<Thread>>();
  std::atomic<bool> ready{false}, destroyed{false};
  *holder = std::make_unique<Thread>("SelfDestroy", [&, holder] {
    // If the body ran ahead, reset() would find an empty holder and the destructor would not run
    // on this thread.
    SpinWait::SpinUntil([&] { return ready.load(); });
    holder->reset();  // ~Thread on its own thread must not deadlock
    destroyed = true;
  });
  ready = true;
  SpinWait::SpinUntil([&] { return destroyed.load(); });
  EXPECT_EQ(*holder, nullptr);
}

TEST(SpinWaitTest, BacksOffThenYields) {
  SpinWait w;
  EXPECT_EQ(w.Count(), 0);
  // The first kYieldThreshold spins do not yield. The answer changes only once that many have been
  // counted, and a yielding spin is counted too.
  for (int i = 0; i < SpinWait::kYieldThreshold; ++i) {
    EXPECT_FALSE(w.NextSpinWillYield());
    w.SpinOnce();
  }
  EXPECT_TRUE(w.NextSpinWillYield());
  w.SpinOnce();
  EXPECT_EQ(w.Count(), SpinWait::kYieldThreshold + 1);
  w.Reset();
  EXPECT_EQ(w.Count(), 0);

  int checks = 0;
  // The condition is true only on its 25th call, so SpinUntil must stop at the first true result;
  // one call more would make it false again.
  SpinWait::SpinUntil([&] { return ++checks == 25; });
  EXPECT_EQ(checks, 25);

  std::atomic<bool> flag{false};
  Thread setter("Setter", [&] { flag = true; });
  SpinWait::SpinUntil([&] { return flag.load(); });
  EXPECT_TRUE(flag.load());
}

}  // namespace
}  // namespace Net
