#pragma once
// Test helpers of the bind-table serializer: hex texts of bytes, segments
// over hex, bodies written and read by one bind, and a capture of the error
// log lines.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/array.h"
#include "platform/core/errors.h"
#include "runtime/buffers/segment.h"
#include "runtime/buffers/segment_guard.h"
#include "runtime/logging/n_debug.h"

namespace Fast2Test {

// "B1 00 6D": upper-case hex, one space between bytes.
inline std::string Hex(const uint8_t* p, size_t n) {
  std::string out;
  char b[4];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(b, sizeof b, i == 0 ? "%02X" : " %02X", p[i]);
    out += b;
  }
  return out;
}
inline std::string Hex(const Net::Array<uint8_t>& a) { return a.IsNull() ? "null" : Hex(a.data(), a.size()); }
// The bytes from Offset to Position.
inline std::string Written(const Net::System::Segment& s) {
  return Hex(s.Buffer().data() + s.Offset(), static_cast<size_t>(s.Position() - s.Offset()));
}
inline Net::Array<uint8_t> Bytes(std::string_view hex) {
  std::vector<uint8_t> v;
  for (size_t i = 0; i < hex.size();) {
    if (hex[i] == ' ') {
      ++i;
      continue;
    }
    v.push_back(static_cast<uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    i += 2;
  }
  return Net::Array<uint8_t>::FromVector(std::move(v));
}
// A window over the bytes of `hex`, with `before` bytes ahead of it and the
// bytes of `after` behind it in the same array (outside the window).
inline std::shared_ptr<Net::System::Segment> Window(std::string_view hex, int32_t before = 0,
                                                    std::string_view after = {}) {
  Net::Array<uint8_t> body = Bytes(hex), tail = Bytes(after);
  Net::Array<uint8_t> all(static_cast<int64_t>(before + body.size() + tail.size()));
  for (size_t i = 0; i < body.size(); ++i) all[before + static_cast<int64_t>(i)] = body[static_cast<int64_t>(i)];
  for (size_t i = 0; i < tail.size(); ++i)
    all[before + static_cast<int64_t>(body.size() + i)] = tail[static_cast<int64_t>(i)];
  return Net::System::UnpooledSegment(all, before, static_cast<int32_t>(body.size()));
}

// A scratch segment of 4096 bytes.
inline std::shared_ptr<Net::System::Segment> Scratch(int32_t size = 4096) {
  return Net::System::Segment::Create(Net::Array<uint8_t>(size), 0, size, false);
}

template <typename B, typename T>
std::string Encode(const T& value) {
  auto s = Scratch();
  B().Write(value, *s);
  return Written(*s);
}

// Reads one body with B; the whole window must be used.
template <typename B>
auto Decode(std::string_view hex) {
  auto s = Window(hex, 3, "FF FF FF");
  auto v = B().Read(*s);
  if (s->Position() != s->Offset() + s->Count()) throw std::runtime_error("body length differs: " + std::string(hex));
  return v;
}

// The message of the GeneralError that f raises; "(no error)" when none.
inline std::string MessageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Net::GeneralError& e) {
    return e.Message();
  }
  return "(no error)";
}

// Collects the error log lines (without their time prefix) while alive.
class ErrorLog {
 public:
  ErrorLog() {
    Net::NDebug::LogErrorHandle().Add([this](std::string_view line) {
      const size_t at = line.find("][Error] ");
      lines.emplace_back(at == std::string_view::npos ? line : line.substr(at + 9));
    });
  }
  ~ErrorLog() { Net::NDebug::LogErrorHandle().Clear(); }
  ErrorLog(const ErrorLog&) = delete;
  ErrorLog& operator=(const ErrorLog&) = delete;
  std::vector<std::string> lines;
};

}  // namespace Fast2Test
