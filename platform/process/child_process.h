#pragma once
// Net::ChildProcess: one program started with arguments, with pipes on its
// stdin, stdout and stderr. Only those three descriptors reach the child
// (every other one is closed before the program starts), so no child
// inherits a listening socket or another child's pipe.
//
// Output is read without blocking into two buffers that the owner takes
// (TakeStdout, TakeStderr, NextStdoutLine); Pump and Wait fill them, so a
// child that writes faster than its owner reads never blocks on a full pipe
// while the owner waits for it.
//
// Stop ends a child by its process id, never by name or process group:
// it closes stdin (a child that quits at the end of its stdin leaves
// cleanly), waits ProcessSettings::StopGraceMilliseconds, sends SIGTERM,
// waits that long again, then sends SIGKILL. A child is always reaped, by
// the destructor too; a reaped child is never signalled again.
//
// Threads: one owner thread calls a ChildProcess.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Net {

// How a child ended: its exit code, or the signal that ended it.
struct ProcessExit {
  int code = -1;   // the exit status when it exited; -1 when a signal ended it
  int signal = 0;  // the signal that ended it; 0 when it exited

  bool Exited() const noexcept { return signal == 0; }
  bool Success() const noexcept { return signal == 0 && code == 0; }
  // "exit 3", "signal 9 (Killed)".
  std::string ToString() const;
};

class ChildProcess {
 public:
  // Starts `program` (a path; no search of PATH) with `args` (not counting
  // the program's own name). Throws IOError when it cannot be started.
  ChildProcess(const std::string& program, const std::vector<std::string>& args);
  ~ChildProcess();

  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t Pid() const noexcept { return pid_; }

  // Writes all of `text` to the child's stdin, reading its output meanwhile.
  // False once stdin is closed or the child no longer reads it (no SIGPIPE).
  bool WriteStdin(std::string_view text);
  void CloseStdin() noexcept;

  // Waits at most `timeout` for output (or the end of both output pipes),
  // then reads what there is. Returns true when something was read.
  bool Pump(std::chrono::milliseconds timeout = std::chrono::milliseconds(0));
  // Pump over several children: waits at most `timeout` for any of them.
  static bool PumpAll(std::span<ChildProcess* const> children, std::chrono::milliseconds timeout);

  std::string TakeStdout();
  std::string TakeStderr();
  // The next whole line of stdout without its '\n', if one has arrived.
  std::optional<std::string> NextStdoutLine();
  // True once the child closed both stdout and stderr.
  bool OutputEnded() const noexcept { return out_ < 0 && err_ < 0; }

  // The exit, once the child has ended and been reaped (checked without
  // waiting).
  std::optional<ProcessExit> Exit();
  // Waits until the child ends, at most `timeout`, reading its output
  // meanwhile. The exit, or none if it still runs.
  std::optional<ProcessExit> Wait(std::chrono::milliseconds timeout);
  // Ends the child as described above and returns how it ended.
  ProcessExit Stop();

  // The running program's own path, resolved (readlink of /proc/self/exe).
  static std::string ExecutablePath();

 private:
  bool Reap(bool block);
  static void ReadInto(int& fd, std::string& into);

  pid_t pid_ = -1;
  int in_ = -1, out_ = -1, err_ = -1;
  std::string outBuf_, errBuf_;
  std::optional<ProcessExit> exit_;
};

}  // namespace Net
