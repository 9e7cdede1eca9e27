#pragma once
// Win32KernelAPI: a few Windows system functions (timer resolution, raw
// socket calls, the system clock, a beep) with the records they exchange.
// Nothing in the framework calls them. On Windows each function is bound by
// name from its library on its first call, once. On every other host each
// call fails with DllNotFoundError naming its library ("winmm.dll",
// "ws2_32.dll" or "Kernel32.dll"); there is no emulation.

#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/core/array.h"
#include "platform/time/clock.h"
#include "platform/time/date_time.h"

namespace Net {

// The Windows SYSTEMTIME layout; dayofweek 0 is Sunday.
struct SystemTime {
  uint16_t year = 0;
  uint16_t month = 0;
  uint16_t dayofweek = 0;
  uint16_t day = 0;
  uint16_t hour = 0;
  uint16_t minute = 0;
  uint16_t second = 0;
  uint16_t milliseconds = 0;
};

// The socket time-out record.
struct TimeValue {
  int32_t Seconds = 0;
  int32_t Microseconds = 0;
};

// One scatter/gather buffer of the socket layer.
struct WSABuffer {
  int32_t Length = 0;
  void* Pointer = nullptr;
};

// The native overlapped-I/O record.
struct NativeOverlapped {
  intptr_t InternalLow = 0;
  intptr_t InternalHigh = 0;
  int32_t OffsetLow = 0;
  int32_t OffsetHigh = 0;
  intptr_t EventHandle = 0;
};

// Owns one heap NativeOverlapped (made with new); handle zero means none.
// The record is freed once, by whichever release takes it first.
class SafeNativeOverlapped {
 public:
  SafeNativeOverlapped() noexcept = default;
  // Takes ownership of a record made with `new NativeOverlapped`.
  explicit SafeNativeOverlapped(intptr_t handle) noexcept : handle_(reinterpret_cast<NativeOverlapped*>(handle)) {}
  explicit SafeNativeOverlapped(NativeOverlapped* handle) noexcept : handle_(handle) {}
  ~SafeNativeOverlapped() { ReleaseHandle(); }
  SafeNativeOverlapped(const SafeNativeOverlapped&) = delete;
  SafeNativeOverlapped& operator=(const SafeNativeOverlapped&) = delete;

  bool IsInvalid() const noexcept { return handle_.load(std::memory_order_acquire) == nullptr; }
  intptr_t DangerousGetHandle() const noexcept {
    return reinterpret_cast<intptr_t>(handle_.load(std::memory_order_acquire));
  }
  // Swaps the handle with zero; frees the record when there was one. True.
  bool ReleaseHandle() noexcept {
    delete handle_.exchange(nullptr, std::memory_order_acq_rel);
    return true;
  }

 private:
  std::atomic<NativeOverlapped*> handle_{nullptr};
};

enum class SocketFlags : int32_t { None = 0, OutOfBand = 1, Peek = 2, DontRoute = 4 };
using SocketHandle = intptr_t;

class Win32KernelAPI {
 public:
  static uint32_t timeBeginPeriod(uint32_t uMilliseconds);
  static uint32_t timeEndPeriod(uint32_t uMilliseconds);
  static int32_t send(SocketHandle socketHandle, const uint8_t* pinnedBuffer, int32_t len, SocketFlags socketFlags);
  static int32_t recv(SocketHandle socketHandle, uint8_t* pinnedBuffer, int32_t len, SocketFlags socketFlags);
  static int32_t sendto(SocketHandle socketHandle, const uint8_t* pinnedBuffer, int32_t len, SocketFlags socketFlags,
                        const Array<uint8_t>& socketAddress, int32_t socketAddressSize);
  // Each set is the Windows fd_set form: a count followed by the handles.
  static int32_t select(int32_t ignoredParameter, const Array<intptr_t>& readfds, const Array<intptr_t>& writefds,
                        const Array<intptr_t>& exceptfds, std::nullptr_t nullTimeout);
  static int32_t select(int32_t ignoredParameter, const Array<intptr_t>& readfds, const Array<intptr_t>& writefds,
                        const Array<intptr_t>& exceptfds, TimeValue& timeout);
  // An empty overlapped handle is an ArgumentNullError naming "overlapped";
  // the handle is kept alive while the call runs. Returns the socket error code.
  static int32_t WSASendTo(SocketHandle socketHandle, WSABuffer& buffer, int32_t bufferCount, int32_t& bytesTransferred,
                           SocketFlags socketFlags, const Array<uint8_t>& socketAddress, int32_t socketAddressSize,
                           const std::shared_ptr<SafeNativeOverlapped>& overlapped, intptr_t completionRoutine);
  static bool SetSystemTime(SystemTime& st);
  static bool Beep(int32_t frequency, int32_t duration);

  // Sets the system clock to a local date and time: converted to UTC with
  // the offset in effect at that local time, then SetSystemTime.
  static bool SetSysTime(DateTime newdatetime);
  // The record SetSysTime passes (exposed for tests).
  static SystemTime ToSystemTime(DateTime newdatetime, const WallClock& clock = RealWallClock());
};

}  // namespace Net
