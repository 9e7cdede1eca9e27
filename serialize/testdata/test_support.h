/*
 * Converts bytes to hex text and back, and captures error log lines by binding a shared sink to
 * NDebug for the lifetime of an ErrorLog object.
 */
#pragma once
// Helpers of the serializers' tests: byte texts and a capture of the
// framework's error log.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/array.h"
#include "runtime/logging/n_debug.h"

namespace Net::Serialize::Testing {

// "01 02 AB".
inline std::string Hex(const uint8_t* p, size_t n) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    if (i > 0) out += ' ';
    out += digits[p[i] >> 4];
    out += digits[p[i] & 15];
  }
  return out;
}
// A null array gives "null" and an empty one gives "", so a test can tell them apart.
inline std::string Hex(const Net::Array<uint8_t>& a) {
  return a.IsNull() ? std::string("null") : Hex(a.data(), static_cast<size_t>(a.Length()));
}
// Characters that are not hex digits are skipped wherever they stand, so "01 aB", "01AB" and "0
// 1-AB" all give the bytes 01 AB. A digit left without a partner at the end adds no byte.
inline Net::Array<uint8_t> FromHex(std::string_view text) {
  std::vector<uint8_t> bytes;
  int nibble = -1;
  for (char ch : text) {
    int v = (ch >= '0' && ch <= '9')   ? ch - '0'
            : (ch >= 'A' && ch <= 'F') ? ch - 'A' + 10
            : (ch >= 'a' && ch <= 'f') ? ch - 'a' + 10
                                       : -1;
    if (v < 0) continue;
    if (nibble < 0) {
      nibble = v;
    } else {
      bytes.push_back(static_cast<uint8_t>(nibble * 16 + v));
      nibble = -1;
    }
  }
  return Net::Array<uint8_t>::FromSpan(bytes);
}

// Collects the error lines of the framework log while it lives.
class ErrorLog {
 public:
  ErrorLog() : sink_(std::make_shared<Sink>()) { NDebug::BindDebug(sink_); }
  ~ErrorLog() { NDebug::RemoveDebug(); }
  ErrorLog(const ErrorLog&) = delete;
  ErrorLog& operator=(const ErrorLog&) = delete;

  // Returns a copy taken under the lock, so the caller can go through it while other threads still
  // log.
  std::vector<std::string> Lines() const {
    std::lock_guard<std::mutex> g(sink_->mu);
    return sink_->lines;
  }
  void Clear() {
    std::lock_guard<std::mutex> g(sink_->mu);
    sink_->lines.clear();
  }

 private:
  struct Sink final : IDebug {
    void Output(DateTime, LogType log, std::string_view msg) override {
      if (log != LogType::Error) return;
      std::lock_guard<std::mutex> g(mu);
      lines.emplace_back(msg);
    }
    std::mutex mu;
    std::vector<std::string> lines;
  };
  // Shared with NDebug through BindDebug, so the sink is not tied to this object's ownership
  // alone.
  std::shared_ptr<Sink> sink_;
};

}  // namespace Net::Serialize::Testing
