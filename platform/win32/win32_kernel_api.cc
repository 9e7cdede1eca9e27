#include "platform/win32/win32_kernel_api.h"

#include "platform/core/errors.h"

#if defined(_WIN32)
#include <windows.h>

#include <mutex>
#endif

namespace Net {

namespace {

#if defined(_WIN32)
// Binds one entry point by name on first use, once.
template <typename Fn>
Fn Bind(const char* library, const char* entry) {
  HMODULE module = LoadLibraryA(library);
  if (module == nullptr) throw DllNotFoundError(std::string("Unable to load DLL '") + library + "'.");
  FARPROC p = GetProcAddress(module, entry);
  if (p == nullptr)
    throw DllNotFoundError(std::string("Unable to find an entry point named '") + entry + "' in DLL '" + library +
                           "'.");
  return reinterpret_cast<Fn>(p);
}
#define BRENNICK_WIN32_IMPORT(var, Fn, library, entry) static const Fn var = Bind<Fn>(library, entry)
#else
[[noreturn]] void NoLibrary(const char* library) {
  throw DllNotFoundError(std::string("Unable to load DLL '") + library + "': this host is not Windows.");
}
#endif

constexpr const char* kWinmm = "winmm.dll";
constexpr const char* kWs2 = "ws2_32.dll";
constexpr const char* kKernel32 = "Kernel32.dll";

}  // namespace

uint32_t Win32KernelAPI::timeBeginPeriod(uint32_t uMilliseconds) {
#if defined(_WIN32)
  using Fn = UINT(WINAPI*)(UINT);
  BRENNICK_WIN32_IMPORT(fn, Fn, kWinmm, "timeBeginPeriod");
  return fn(uMilliseconds);
#else
  (void)uMilliseconds;
  NoLibrary(kWinmm);
#endif
}

uint32_t Win32KernelAPI::timeEndPeriod(uint32_t uMilliseconds) {
#if defined(_WIN32)
  using Fn = UINT(WINAPI*)(UINT);
  BRENNICK_WIN32_IMPORT(fn, Fn, kWinmm, "timeEndPeriod");
  return fn(uMilliseconds);
#else
  (void)uMilliseconds;
  NoLibrary(kWinmm);
#endif
}

int32_t Win32KernelAPI::send(SocketHandle socketHandle, const uint8_t* pinnedBuffer, int32_t len,
                             SocketFlags socketFlags) {
#if defined(_WIN32)
  using Fn = int(WINAPI*)(intptr_t, const uint8_t*, int, int);
  BRENNICK_WIN32_IMPORT(fn, Fn, kWs2, "send");
  return fn(socketHandle, pinnedBuffer, len, static_cast<int>(socketFlags));
#else
  (void)socketHandle, (void)pinnedBuffer, (void)len, (void)socketFlags;
  NoLibrary(kWs2);
#endif
}

int32_t Win32KernelAPI::recv(SocketHandle socketHandle, uint8_t* pinnedBuffer, int32_t len, SocketFlags socketFlags) {
#if defined(_WIN32)
  using Fn = int(WINAPI*)(intptr_t, uint8_t*, int, int);
  BRENNICK_WIN32_IMPORT(fn, Fn, kWs2, "recv");
  return fn(socketHandle, pinnedBuffer, len, static_cast<int>(socketFlags));
#else
  (void)socketHandle, (void)pinnedBuffer, (void)len, (void)socketFlags;
  NoLibrary(kWs2);
#endif
}

int32_t Win32KernelAPI::sendto(SocketHandle socketHandle, const uint8_t* pinnedBuffer, int32_t len,
                               SocketFlags socketFlags, const Array<uint8_t>& socketAddress,
                               int32_t socketAddressSize) {
#if defined(_WIN32)
  using Fn = int(WINAPI*)(intptr_t, const uint8_t*, int, int, const uint8_t*, int);
  BRENNICK_WIN32_IMPORT(fn, Fn, kWs2, "sendto");
  return fn(socketHandle, pinnedBuffer, len, static_cast<int>(socketFlags), socketAddress.data(), socketAddressSize);
#else
  (void)socketHandle, (void)pinnedBuffer, (void)len, (void)socketFlags, (void)socketAddress, (void)socketAddressSize;
  NoLibrary(kWs2);
#endif
}

int32_t Win32KernelAPI::select(int32_t ignoredParameter, const Array<intptr_t>& readfds,
                               const Array<intptr_t>& writefds, const Array<intptr_t>& exceptfds, std::nullptr_t) {
#if defined(_WIN32)
  using Fn = int(WINAPI*)(int, intptr_t*, intptr_t*, intptr_t*, void*);
  BRENNICK_WIN32_IMPORT(fn, Fn, kWs2, "select");
  return fn(ignoredParameter, readfds.data(), writefds.data(), exceptfds.data(), nullptr);
#else
  (void)ignoredParameter, (void)readfds, (void)writefds, (void)exceptfds;
  NoLibrary(kWs2);
#endif
}

int32_t Win32KernelAPI::select(int32_t ignoredParameter, const Array<intptr_t>& readfds,
                               const Array<intptr_t>& writefds, const Array<intptr_t>& exceptfds, TimeValue& timeout) {
#if defined(_WIN32)
  using Fn = int(WINAPI*)(int, intptr_t*, intptr_t*, intptr_t*, TimeValue*);
  BRENNICK_WIN32_IMPORT(fn, Fn, kWs2, "select");
  return fn(ignoredParameter, readfds.data(), writefds.data(), exceptfds.data(), &timeout);
#else
  (void)ignoredParameter, (void)readfds, (void)writefds, (void)exceptfds, (void)timeout;
  NoLibrary(kWs2);
#endif
}

int32_t Win32KernelAPI::WSASendTo(SocketHandle socketHandle, WSABuffer& buffer, int32_t bufferCount,
                                  int32_t& bytesTransferred, SocketFlags socketFlags,
                                  const Array<uint8_t>& socketAddress, int32_t socketAddressSize,
                                  const std::shared_ptr<SafeNativeOverlapped>& overlapped, intptr_t completionRoutine) {
  if (!overlapped || overlapped->IsInvalid()) throw ArgumentNullError("overlapped");
  // A reference of our own keeps the handle alive for the whole call.
  const std::shared_ptr<SafeNativeOverlapped> hold = overlapped;
#if defined(_WIN32)
  using Fn = int(WINAPI*)(intptr_t, WSABuffer*, int, int32_t*, int, const uint8_t*, int, intptr_t, intptr_t);
  BRENNICK_WIN32_IMPORT(fn, Fn, kWs2, "WSASendTo");
  return fn(socketHandle, &buffer, bufferCount, &bytesTransferred, static_cast<int>(socketFlags), socketAddress.data(),
            socketAddressSize, hold->DangerousGetHandle(), completionRoutine);
#else
  (void)socketHandle, (void)buffer, (void)bufferCount, (void)bytesTransferred, (void)socketFlags, (void)socketAddress,
      (void)socketAddressSize, (void)completionRoutine;
  NoLibrary(kWs2);
#endif
}

bool Win32KernelAPI::SetSystemTime(SystemTime& st) {
#if defined(_WIN32)
  using Fn = BOOL(WINAPI*)(SystemTime*);
  BRENNICK_WIN32_IMPORT(fn, Fn, kKernel32, "SetSystemTime");
  return fn(&st) != 0;
#else
  (void)st;
  NoLibrary(kKernel32);
#endif
}

bool Win32KernelAPI::Beep(int32_t frequency, int32_t duration) {
#if defined(_WIN32)
  using Fn = BOOL(WINAPI*)(DWORD, DWORD);
  BRENNICK_WIN32_IMPORT(fn, Fn, kKernel32, "Beep");
  return fn(static_cast<DWORD>(frequency), static_cast<DWORD>(duration)) != 0;
#else
  (void)frequency, (void)duration;
  NoLibrary(kKernel32);
#endif
}

SystemTime Win32KernelAPI::ToSystemTime(DateTime newdatetime, const WallClock& clock) {
  const DateTime utc = DateTime(newdatetime.Ticks(), DateTimeKind::Local).ToUniversalTime(clock);
  SystemTime st;
  st.year = static_cast<uint16_t>(utc.Year());
  st.month = static_cast<uint16_t>(utc.Month());
  st.dayofweek = static_cast<uint16_t>(utc.DayOfWeek());
  st.day = static_cast<uint16_t>(utc.Day());
  st.hour = static_cast<uint16_t>(utc.Hour());
  st.minute = static_cast<uint16_t>(utc.Minute());
  st.second = static_cast<uint16_t>(utc.Second());
  st.milliseconds = static_cast<uint16_t>(utc.Millisecond());
  return st;
}

bool Win32KernelAPI::SetSysTime(DateTime newdatetime) {
  SystemTime st = ToSystemTime(newdatetime);
  return SetSystemTime(st);
}

}  // namespace Net
