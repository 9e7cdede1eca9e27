#pragma once
// Shared set-up of the serializers' fuzz targets: the test types registered
// in the serializer's table, a buffer pool that aborts on a segment dropped
// without Push, the framework log quiet, and the window check that decodes
// the same payload alone and inside a larger array.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "runtime/buffers/buffer_pool.h"
#include "runtime/threading/thread_manager.h"
#include "serialize/net_convert_binary.h"
#include "serialize/rpc_model.h"
#include "serialize/testdata/test_types.h"

namespace Net::Serialize::Testing {

inline void FuzzAbort(std::string_view) { std::abort(); }

inline void FuzzSetUp() {
  static const bool once = [] {
    Net::ThreadManager::IsRuning(true);  // no log handlers: lines go nowhere
    System::BufferPool::Log(true);
    System::BufferPool::SetErrorLog(&FuzzAbort);
    RegisterSampleTypes();
    return true;
  }();
  (void)once;
}

// data[0] chooses where the payload data[1..] sits inside a larger array;
// both decodes must agree on error, name, hash and parameter count.
template <typename Decode>
void CheckWindowAgrees(const uint8_t* data, size_t size, Decode decode) {
  if (size < 1 || size > 1 << 16) return;
  const auto n = static_cast<int32_t>(size - 1);
  Net::Array<uint8_t> alone(n);
  std::copy(data + 1, data + size, alone.data());
  const int32_t before = data[0] % 17;
  Net::Array<uint8_t> framed(before + 2 * n + 3);
  std::fill(framed.begin(), framed.end(), static_cast<uint8_t>(data[0]));
  std::copy(data + 1, data + size, framed.data() + before);
  // What follows the window is the payload again: bytes that would
  // continue a cut value.
  std::copy(data + 1, data + size, framed.data() + before + n);
  const Share::FuncData a = decode(alone, 0, n);
  const Share::FuncData b = decode(framed, before, n);
  const int32_t ca = a.pars.IsNull() ? -1 : a.pars.Length();
  const int32_t cb = b.pars.IsNull() ? -1 : b.pars.Length();
  if (a.error != b.error || a.name != b.name || a.hash != b.hash || ca != cb) std::abort();
}

}  // namespace Net::Serialize::Testing
