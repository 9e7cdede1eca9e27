/*
 * Starts a program with fork and execv, feeds its stdin, gathers its output and collects its exit.
 * A fourth pipe, the status pipe, brings the errno of a failed exec back to the constructor, which
 * then reaps the child and throws. Output goes through ReadInto into outBuf_ and errBuf_ whenever
 * the owner pumps, writes, waits or stops. Reap is the one place that calls waitpid, and once it
 * has set exit_, Stop sends no signal. A descriptor field of -1 means that end is closed.
 */
#include "platform/process/child_process.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <thread>
#include <utility>

#include "platform/core/errors.h"
#include "platform/settings/process_settings.h"

namespace Net {

namespace {

using Clock = std::chrono::steady_clock;

// Setting the caller's variable to -1 makes a second call harmless; closing the old number again
// could hit a descriptor opened since.
void CloseFd(int& fd) noexcept {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

std::string ErrnoText(int e) { return std::strerror(e); }

// Moves a pipe end to a descriptor above 3, so the child's dup2 onto 0 to 3
// never lands on another pipe end (a parent may run with 0, 1 or 2 closed).
bool RaiseAbove3(int& fd) noexcept {
  if (fd > 3) return true;
  // Takes the lowest free descriptor from 4 up. Were in[0] left at 0, dup2(0, 0) would do nothing,
  // the close-on-exec flag would stay, and the program would start without a stdin.
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 4);
  if (moved < 0) return false;
  ::close(fd);
  fd = moved;
  return true;
}

}  // namespace

std::string ProcessExit::ToString() const {
  if (Exited()) return "exit " + std::to_string(code);
  const char* name = ::strsignal(signal);
  return "signal " + std::to_string(signal) + (name ? " (" + std::string(name) + ")" : std::string());
}

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args) {
  int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1}, status[2] = {-1, -1};
  auto closeAll = [&] {
    for (int* p : {in, out, err, status}) {
      CloseFd(p[0]);
      CloseFd(p[1]);
    }
  };
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0 ||
      ::pipe2(status, O_CLOEXEC) != 0 ||
      !std::all_of(std::begin(in), std::end(in), RaiseAbove3) || !std::all_of(std::begin(out), std::end(out), RaiseAbove3) ||
      !std::all_of(std::begin(err), std::end(err), RaiseAbove3) ||
      !std::all_of(std::begin(status), std::end(status), RaiseAbove3)) {
    // Saved first, as the closes may change errno.
    const int e = errno;
    closeAll();
    throw IOError("Cannot make the pipes of a child process: " + ErrnoText(e));
  }
  // Everything the child needs is made before fork: after it, a child of a
  // threaded process may only make async-signal-safe calls.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  rlimit lim{};
  // The bound of the child's fallback close loop: a limit of 1024 closes 4 to 1023, and no limit
  // closes up to 65535.
  const long maxFd = ::getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY
                         ? static_cast<long>(std::min<rlim_t>(lim.rlim_cur, 1 << 20))
                         : 65536;

  const pid_t pid = ::fork();
  if (pid < 0) {
    const int e = errno;
    closeAll();
    throw IOError("Cannot start " + program + ": " + ErrnoText(e));
  }
  if (pid == 0) {
    // The child: the pipes become 0, 1 and 2; the rest is closed.
    if (::dup2(in[0], 0) < 0 || ::dup2(out[1], 1) < 0 || ::dup2(err[1], 2) < 0) {
      const int e = errno;
      [[maybe_unused]] auto n = ::write(status[1], &e, sizeof e);
      ::_exit(127);
    }
    // dup2 makes a copy without close-on-exec, so the flag is set again on 3. Without it the
    // program would hold the write end, and the parent's read of the status pipe would not end at
    // exec.
    if (::dup2(status[1], 3) < 0) ::_exit(127);
    ::fcntl(3, F_SETFD, FD_CLOEXEC);
    // Keep only 0 to 3; 3 (the status pipe) closes itself at exec.
    if (maxFd > 4) {
#ifdef SYS_close_range
      if (::syscall(SYS_close_range, 4u, ~0u, 0u) != 0)
#endif
        for (long fd = 4; fd < maxFd; ++fd) ::close(static_cast<int>(fd));
    }
    // Signals: defaults and an empty mask, whatever the parent's threads use.
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::signal(SIGPIPE, SIG_DFL);
    ::execv(program.c_str(), argv.data());
    const int e = errno;
    [[maybe_unused]] auto n = ::write(3, &e, sizeof e);
    ::_exit(127);
  }
  pid_ = pid;
  CloseFd(in[0]);
  CloseFd(out[1]);
  CloseFd(err[1]);
  // The parent's own write end must go before the read below, or that read would never see the end
  // of the pipe.
  CloseFd(status[1]);
  // The status pipe ends at exec (nothing read) or carries exec's errno.
  int childErrno = 0;
  ssize_t n;
  do {
    n = ::read(status[0], &childErrno, sizeof childErrno);
  } while (n < 0 && errno == EINTR);
  CloseFd(status[0]);
  in_ = in[1];
  out_ = out[0];
  err_ = err[0];
  // ReadInto reads until EAGAIN and WriteStdin polls on it, so the parent's ends must not block.
  // The child's ends are separate open files and stay blocking.
  for (int fd : {in_, out_, err_}) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  if (n > 0) {
    CloseFd(in_);
    CloseFd(out_);
    CloseFd(err_);
    // The destructor does not run for a constructor that throws, so pipes and child are cleaned up
    // here. The blocking wait is short: the child exits right after its write.
    Reap(true);
    throw IOError("Cannot start " + program + ": " + ErrnoText(childErrno));
  }
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0 && !exit_) Stop();
  CloseFd(in_);
  CloseFd(out_);
  CloseFd(err_);
}

void ChildProcess::CloseStdin() noexcept { CloseFd(in_); }

bool ChildProcess::WriteStdin(std::string_view text) {
  // SIGPIPE is held back on this thread for the write: a child that closed
  // its stdin gives EPIPE, and the signal it raised is taken off again.
  sigset_t pipeSet, old;
  ::sigemptyset(&pipeSet);
  ::sigaddset(&pipeSet, SIGPIPE);
  ::pthread_sigmask(SIG_BLOCK, &pipeSet, &old);
  sigset_t pendingBefore;
  ::sigpending(&pendingBefore);
  // A SIGPIPE that was already pending is not from this write, so it must be left in place.
  const bool wasPending = ::sigismember(&pendingBefore, SIGPIPE) == 1;
  bool ok = true;
  while (!text.empty()) {
    if (in_ < 0) {
      ok = false;
      break;
    }
    const ssize_t n = ::write(in_, text.data(), text.size());
    if (n > 0) {
      text.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      // The wait is kept to 10 ms and followed by a Pump, because a child stuck on a full stdout
      // does not read its stdin. Waiting for POLLOUT alone could hang both sides.
      pollfd p{in_, POLLOUT, 0};
      ::poll(&p, 1, 10);
      Pump();
      continue;
    }
    if (n < 0 && errno == EPIPE && !wasPending) {
      static const timespec zero{0, 0};
      ::sigtimedwait(&pipeSet, nullptr, &zero);
    }
    // A failed write ends stdin for good: the next call with text finds in_ at -1 and returns
    // false without writing.
    CloseFd(in_);
    ok = false;
  }
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return ok;
}

// fd refers to the out_ or err_ field itself, so the end of the stream sets that field to -1,
// which OutputEnded tests. A field already at -1 is skipped.
void ChildProcess::ReadInto(int& fd, std::string& into) {
  char buf[65536];
  while (fd >= 0) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      into.append(buf, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return;
    CloseFd(fd);  // end of the stream, or a fault that ends it
  }
}

bool ChildProcess::Pump(std::chrono::milliseconds timeout) {
  ChildProcess* self = this;
  return PumpAll(std::span<ChildProcess* const>(&self, 1), timeout);
}

bool ChildProcess::PumpAll(std::span<ChildProcess* const> children, std::chrono::milliseconds timeout) {
  std::vector<pollfd> fds;
  for (ChildProcess* c : children)
    for (int fd : {c->out_, c->err_})
      if (fd >= 0) fds.push_back({fd, POLLIN, 0});
  if (fds.empty()) return false;
  // poll takes a negative timeout as forever, so negative values become 0; large ones are cut to
  // what an int holds.
  const int ms = static_cast<int>(std::clamp<int64_t>(timeout.count(), 0, INT_MAX));
  if (::poll(fds.data(), fds.size(), ms) <= 0) return false;
  bool any = false;
  for (ChildProcess* c : children) {
    const size_t before = c->outBuf_.size() + c->errBuf_.size();
    const bool open = !c->OutputEnded();
    ReadInto(c->out_, c->outBuf_);
    ReadInto(c->err_, c->errBuf_);
    // Besides new bytes, the moment both pipes have ended counts as news. One pipe ending while
    // the other stays open and silent does not.
    any = any || c->outBuf_.size() + c->errBuf_.size() != before || (open && c->OutputEnded());
  }
  return any;
}

std::string ChildProcess::TakeStdout() { return std::exchange(outBuf_, {}); }
std::string ChildProcess::TakeStderr() { return std::exchange(errBuf_, {}); }

std::optional<std::string> ChildProcess::NextStdoutLine() {
  const size_t nl = outBuf_.find('\n');
  if (nl == std::string::npos) return std::nullopt;
  // With "one\ntw" buffered, nl is 3: "one" is returned, four characters are erased and "tw" waits
  // for its newline. A last line without a newline stays for TakeStdout.
  std::string line = outBuf_.substr(0, nl);
  outBuf_.erase(0, nl + 1);
  return line;
}

bool ChildProcess::Reap(bool block) {
  // After reaping, the system may give the pid to another process, so it is not waited for again.
  if (exit_) return true;
  if (pid_ <= 0) return false;
  int status = 0;
  pid_t r;
  do {
    r = ::waitpid(pid_, &status, block ? 0 : WNOHANG);
  } while (r < 0 && errno == EINTR);
  // With WNOHANG, 0 means that the child still runs.
  if (r == 0) return false;
  ProcessExit e;
  if (r == pid_ && WIFSIGNALED(status)) {
    e.signal = WTERMSIG(status);
  } else if (r == pid_ && WIFEXITED(status)) {
    e.code = WEXITSTATUS(status);
  } else {
    e.code = 127;  // reaped by someone else: nothing more is known
  }
  exit_ = e;
  return true;
}

std::optional<ProcessExit> ChildProcess::Exit() {
  Reap(false);
  return exit_;
}

std::optional<ProcessExit> ChildProcess::Wait(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  // The check comes before the deadline, so a zero timeout still notices a child that has already
  // ended.
  while (!Reap(false)) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return std::nullopt;
    // Output wakes the wait early; an exit shows at the next check, at most
    // 10 ms later (the pipes may outlive the child in a grandchild).
    const auto step = std::min(left, std::chrono::milliseconds(10));
    // With both pipes ended there is nothing to poll and Pump returns at once; without the sleep
    // this loop would spin.
    if (OutputEnded())
      std::this_thread::sleep_for(step);
    else
      Pump(step);
  }
  // Picks up what the child wrote between the last Pump and its exit. A grandchild that holds the
  // pipe open cannot stall this, as the reads do not block.
  ReadInto(out_, outBuf_);
  ReadInto(err_, errBuf_);
  return exit_;
}

ProcessExit ChildProcess::Stop() {
  if (exit_) return *exit_;
  const std::chrono::milliseconds grace(ProcessSettings::StopGraceMilliseconds.Get());
  CloseStdin();
  // Each Wait also drains output, so a child busy writing can get to its end. With a grace of 300
  // ms, SIGTERM comes after about 300 ms and SIGKILL after about 600.
  if (auto e = Wait(grace)) return *e;
  ::kill(pid_, SIGTERM);
  if (auto e = Wait(grace)) return *e;
  ::kill(pid_, SIGKILL);
  // SIGKILL cannot be caught or ignored, so this wait needs no timeout.
  Reap(true);
  ReadInto(out_, outBuf_);
  ReadInto(err_, errBuf_);
  return *exit_;
}

std::string ChildProcess::ExecutablePath() {
  std::string path(PATH_MAX, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
  // readlink cuts a long path silently, so a result that fills the buffer counts as a failure. It
  // adds no terminator either; the resize below sets the length.
  if (n <= 0 || static_cast<size_t>(n) >= path.size())
    throw IOError("Cannot resolve the running program's path: " + ErrnoText(errno));
  path.resize(static_cast<size_t>(n));
  return path;
}

}  // namespace Net
