#include "platform/threading/thread.h"

#if defined(__linux__) || defined(__ANDROID__) || defined(__APPLE__)
#include <pthread.h>
#endif

namespace Net {
namespace {

thread_local std::string t_name;

// Length of the UTF-8 sequence that starts with `lead`, or 0 for a byte that
// cannot start one.
size_t SequenceLength(unsigned char lead) noexcept {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

void SetOsName(const std::string& name) {
  std::string os = OsThreadName(name);
#if defined(__APPLE__)
  pthread_setname_np(os.c_str());
#elif defined(__linux__) || defined(__ANDROID__)
  pthread_setname_np(pthread_self(), os.c_str());
#else
  (void)os;
#endif
}

}  // namespace

std::string OsThreadName(std::string_view name) {
  // Walk whole characters; a byte that starts none counts as one character,
  // so odd input is still cut near the limit.
  size_t end = 0;
  while (end < name.size()) {
    size_t len = SequenceLength(static_cast<unsigned char>(name[end]));
    if (len == 0) len = 1;
    if (end + len > name.size()) len = name.size() - end;
    if (end + len > kOsThreadNameMax) break;
    end += len;
  }
  std::string out(name.substr(0, end));
  // The OS takes a C string: a NUL ends it early anyway, so keep what is
  // before it.
  if (auto nul = out.find('\0'); nul != std::string::npos) out.resize(nul);
  return out;
}

const std::string& CurrentThreadName() noexcept { return t_name; }

void SetCurrentThreadName(std::string_view name) {
  t_name.assign(name);
  SetOsName(t_name);
}

void Thread::Start(std::function<void(StopToken)> body) {
  StopToken token(stop_);
  thread_ = std::thread([name = name_, token = std::move(token), body = std::move(body)]() mutable {
    try {
      SetCurrentThreadName(name);
      body(std::move(token));
    } catch (...) {
      ReportThreadException(name, std::current_exception());
    }
    // The body and what it captured go here, on the thread itself.
    body = nullptr;
  });
}

void Thread::Join() {
  if (!thread_.joinable()) return;
  if (thread_.get_id() == std::this_thread::get_id()) {
    thread_.detach();
    return;
  }
  thread_.join();
}

Thread& Thread::operator=(Thread&& other) noexcept {
  if (this != &other) {
    RequestStop();
    Join();
    name_ = std::move(other.name_);
    stop_ = std::move(other.stop_);
    thread_ = std::move(other.thread_);
  }
  return *this;
}

Thread::~Thread() {
  RequestStop();
  Join();
}

}  // namespace Net
