#pragma once
// StringHelper: a pool of string builders and number-to-text operations that
// write digits through one shared fast builder. Process-wide state without
// locks: main thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "launcher/ring_pool.h"
#include "launcher/string_fast_builder.h"
#include "platform/text/string_builder.h"

class StringHelper {
 public:
  static constexpr int32_t kMaxPooled = 100;
  static constexpr int32_t kNewCapacity = 256;
  static constexpr int32_t kParamSlots = 20;

  // The oldest idle builder, emptied, or a new one with capacity 256.
  static std::unique_ptr<Net::StringBuilder> PoolNew();
  static std::unique_ptr<Net::StringBuilder> PoolNew(std::u16string_view InitString);
  // Returns the builder to the pool (dropped when 100 are idle) and clears
  // the caller's pointer; nothing for a null one.
  static void PoolDel(std::unique_ptr<Net::StringBuilder>& sb);
  // The builder's text, then PoolDel. A null builder is a caller error.
  static std::u16string PoolRet(std::unique_ptr<Net::StringBuilder>& sb);

  static std::u16string IntToStr(int32_t i);
  static std::u16string UlongToStr(uint64_t i);
  static std::u16string FloatToStr(float i);

  // Builders handed out and not yet returned; informational.
  static int32_t& sbnum();
  static std::array<std::u16string, kParamSlots>& s_StringParamBuffer();
  using BuilderPool = RingPool<Net::StringBuilder, kMaxPooled>;
  static BuilderPool& s_StringBuilderPool();
  static StringFastBuilder& sfb();
};
