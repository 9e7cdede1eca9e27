#pragma once
// Shared set-up of the bind-table serializer's fuzz targets: the pool's leak
// log aborts, error log lines are dropped, and an input is decoded both in
// an array of its own and as a window at the start of a larger array whose
// further bytes are the rest of the input.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <type_traits>

#include "runtime/buffers/buffer_pool.h"
#include "runtime/buffers/segment_guard.h"
#include "runtime/logging/n_debug.h"
#include "serialize/net_convert_fast2.h"

namespace Fast2Fuzz {

inline void Check(bool ok) {
  if (!ok) std::abort();
}

inline void Setup() {
  static const bool once = [] {
    Net::System::BufferPool::Log(true);
    Net::System::BufferPool::SetErrorLog([](std::string_view) { std::abort(); });
    Net::NDebug::LogErrorMax(0);
    Net::Serialize::NetConvertFast2::Init();
    return true;
  }();
  (void)once;
}

// The first `count` bytes of `data`: alone, and inside all of `data` behind
// `before` bytes of 0xEE.
inline std::shared_ptr<Net::System::Segment> Alone(const uint8_t* data, size_t count) {
  Net::Array<uint8_t> a(static_cast<int64_t>(count));
  if (count > 0) std::memcpy(a.data(), data, count);
  return Net::System::UnpooledSegment(a, 0, static_cast<int32_t>(count));
}
inline std::shared_ptr<Net::System::Segment> Embedded(const uint8_t* data, size_t size, size_t count, int before) {
  Net::Array<uint8_t> a(static_cast<int64_t>(size) + before);
  std::memset(a.data(), 0xEE, static_cast<size_t>(before));
  if (size > 0) std::memcpy(a.data() + before, data, size);
  return Net::System::UnpooledSegment(a, before, static_cast<int32_t>(count));
}

// One value of T (or of `type`, for Net::Object), or false for a refused body.
template <typename T>
bool Decode(const std::shared_ptr<Net::System::Segment>& s, T& out, const Net::Type* type = nullptr) {
  try {
    if constexpr (std::is_same_v<T, Net::Object>)
      out = Net::Serialize::NetConvertFast2::DeserializeObject(type, s, true);
    else
      out = Net::Serialize::NetConvertFast2::DeserializeObject<T>(s, true);
    return true;
  } catch (const Net::GeneralError&) {
    return false;
  }
}

}  // namespace Fast2Fuzz
