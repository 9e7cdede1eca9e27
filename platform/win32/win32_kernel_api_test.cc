// ctest-labels: concurrency
#include "platform/win32/win32_kernel_api.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/errors.h"

namespace Net {
namespace {

TEST(Win32KernelAPITest, RecordLayouts) {
  static_assert(sizeof(SystemTime) == 16);
  static_assert(offsetof(SystemTime, year) == 0 && offsetof(SystemTime, month) == 2 &&
                offsetof(SystemTime, dayofweek) == 4 && offsetof(SystemTime, day) == 6 &&
                offsetof(SystemTime, hour) == 8 && offsetof(SystemTime, minute) == 10 &&
                offsetof(SystemTime, second) == 12 && offsetof(SystemTime, milliseconds) == 14);
  static_assert(sizeof(TimeValue) == 8 && offsetof(TimeValue, Microseconds) == 4);
  static_assert(offsetof(WSABuffer, Length) == 0 && offsetof(WSABuffer, Pointer) == alignof(void*));
  SUCCEED();
}

#if !defined(_WIN32)
void ExpectLibrary(const std::function<void()>& call, const std::string& library) {
  try {
    call();
    ADD_FAILURE() << "no error for " << library;
  } catch (const DllNotFoundError& e) {
    EXPECT_NE(std::string(e.what()).find("'" + library + "'"), std::string::npos) << e.what();
  }
}

TEST(Win32KernelAPITest, EveryImportFailsWithItsLibrary) {
  uint8_t bytes[4] = {};
  Array<intptr_t> fds{0};
  TimeValue tv{1, 0};
  SystemTime st{};
  WSABuffer wb{4, bytes};
  int32_t sent = 0;
  auto ov = std::make_shared<SafeNativeOverlapped>(new NativeOverlapped());
  ExpectLibrary([] { Win32KernelAPI::timeBeginPeriod(1); }, "winmm.dll");
  ExpectLibrary([] { Win32KernelAPI::timeEndPeriod(1); }, "winmm.dll");
  ExpectLibrary([&] { Win32KernelAPI::send(1, bytes, 4, SocketFlags::None); }, "ws2_32.dll");
  ExpectLibrary([&] { Win32KernelAPI::recv(1, bytes, 4, SocketFlags::None); }, "ws2_32.dll");
  ExpectLibrary([&] { Win32KernelAPI::sendto(1, bytes, 4, SocketFlags::None, Array<uint8_t>(16), 16); }, "ws2_32.dll");
  ExpectLibrary([&] { Win32KernelAPI::select(0, fds, fds, fds, nullptr); }, "ws2_32.dll");
  ExpectLibrary([&] { Win32KernelAPI::select(0, fds, fds, fds, tv); }, "ws2_32.dll");
  ExpectLibrary([&] { Win32KernelAPI::WSASendTo(1, wb, 1, sent, SocketFlags::None, Array<uint8_t>(16), 16, ov, 0); },
                "ws2_32.dll");
  ExpectLibrary([&] { Win32KernelAPI::SetSystemTime(st); }, "Kernel32.dll");
  ExpectLibrary([] { Win32KernelAPI::Beep(440, 10); }, "Kernel32.dll");
  ExpectLibrary([] { Win32KernelAPI::SetSysTime(DateTime(2020, 1, 2)); }, "Kernel32.dll");
  // The overlapped handle is checked first.
  EXPECT_THROW(Win32KernelAPI::WSASendTo(1, wb, 1, sent, SocketFlags::None, Array<uint8_t>(16), 16, nullptr, 0),
               ArgumentNullError);
  EXPECT_THROW(Win32KernelAPI::WSASendTo(1, wb, 1, sent, SocketFlags::None, Array<uint8_t>(16), 16,
                                         std::make_shared<SafeNativeOverlapped>(), 0),
               ArgumentNullError);
}
#endif

TEST(Win32KernelAPITest, SetSysTimeUsesTheOffsetAtThatLocalTime) {
  // +05:30: a whole-hour rule would be off by the half hour.
  ManualWallClock india(kUnixEpochTicks, 330 * 60 * kTicksPerSecond);
  const SystemTime st = Win32KernelAPI::ToSystemTime(DateTime(2024, 7, 1, 0, 15, 30, 250), india);
  EXPECT_EQ(st.year, 2024);
  EXPECT_EQ(st.month, 6);
  EXPECT_EQ(st.day, 30);
  EXPECT_EQ(st.hour, 18);
  EXPECT_EQ(st.minute, 45);
  EXPECT_EQ(st.second, 30);
  EXPECT_EQ(st.milliseconds, 250);
  EXPECT_EQ(st.dayofweek, 0);  // 2024-06-30 is a Sunday
}

TEST(SafeNativeOverlappedTest, RacingReleasesFreeOnce) {
  // ASan reports a double free; TSan a race on the handle.
  for (int round = 0; round < 200; ++round) {
    SafeNativeOverlapped h(new NativeOverlapped());
    EXPECT_FALSE(h.IsInvalid());
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
      threads.emplace_back([&] {
        while (!go.load()) std::this_thread::yield();
        EXPECT_TRUE(h.ReleaseHandle());
      });
    go.store(true);
    for (auto& th : threads) th.join();
    EXPECT_TRUE(h.IsInvalid());
  }
  SafeNativeOverlapped none;
  EXPECT_TRUE(none.IsInvalid());
  EXPECT_TRUE(none.ReleaseHandle());
}

}  // namespace
}  // namespace Net
