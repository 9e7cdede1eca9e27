// NDebug::Log with no receiver while the timer thread runs (the flag set),
// and with one handler against spdlog writing the same line to a callback
// sink (when spdlog is available), with the time ratio printed.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

#include "bench/ratio_reporter.h"
#include "runtime/logging/n_debug.h"
#include "runtime/threading/thread_manager.h"

#if BRENNICK_HAVE_SPDLOG
#include <spdlog/details/null_mutex.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/base_sink.h>

#include <memory>
#include <mutex>
#endif

namespace {

size_t g_bytes = 0;
void Sink(std::string_view line) { g_bytes += line.size(); }

void BM_NDebugLogNoReceiver(benchmark::State& state) {
  Net::ThreadManager::IsRuning(true);
  for (auto _ : state) Net::NDebug::Log("no receiver");
  Net::ThreadManager::IsRuning(false);
}
BENCHMARK(BM_NDebugLogNoReceiver);

void BM_NDebugLogOneHandler(benchmark::State& state) {
  Net::ThreadManager::IsRuning(true);
  Net::NDebug::LogHandle().Add(&Sink);
  int i = 0;
  for (auto _ : state) Net::NDebug::Log(++i);
  Net::NDebug::LogHandle().Remove(&Sink);
  Net::ThreadManager::IsRuning(false);
  benchmark::DoNotOptimize(g_bytes);
}
BENCHMARK(BM_NDebugLogOneHandler);

#if BRENNICK_HAVE_SPDLOG
class CallbackSink final : public spdlog::sinks::base_sink<spdlog::details::null_mutex> {
 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    spdlog::memory_buf_t out;
    formatter_->format(msg, out);
    Sink(std::string_view(out.data(), out.size()));
  }
  void flush_() override {}
};

void BM_SpdlogOneSink(benchmark::State& state) {
  auto sink = std::make_shared<CallbackSink>();
  spdlog::logger logger("bench", sink);
  logger.set_pattern("[%Y-%m-%d %H:%M:%S][%l] %v");
  int i = 0;
  for (auto _ : state) logger.info("{}", ++i);
  benchmark::DoNotOptimize(g_bytes);
}
BENCHMARK(BM_SpdlogOneSink);
#endif

}  // namespace

int main(int argc, char** argv) {
  return brennick_bench::RunWithRatios(argc, argv, {{"BM_NDebugLogOneHandler", "BM_SpdlogOneSink"}});
}
