/*
 * Lends out string builders from a pool and turns numbers into text through one shared
 * StringFastBuilder. PoolNew and PoolDel form a pair that also keeps the count in sbnum; PoolRet
 * combines reading the text with the return. The shared objects are created on first use and never
 * deleted, so they remain usable while other statics are destroyed at exit.
 */
#include "launcher/string_helper.h"

#include "platform/core/errors.h"

int32_t& StringHelper::sbnum() {
  static int32_t count = 0;
  return count;
}

std::array<std::u16string, StringHelper::kParamSlots>& StringHelper::s_StringParamBuffer() {
  static auto* slots = new std::array<std::u16string, kParamSlots>();
  return *slots;
}

StringHelper::BuilderPool& StringHelper::s_StringBuilderPool() {
  static auto* pool = new BuilderPool();
  return *pool;
}

StringFastBuilder& StringHelper::sfb() {
  static auto* builder = new StringFastBuilder(32);
  return *builder;
}

std::unique_ptr<Net::StringBuilder> StringHelper::PoolNew() {
  auto& pool = s_StringBuilderPool();
  std::unique_ptr<Net::StringBuilder> sb = pool.TakeOldest();
  if (sb) {
    // Old text is removed here and not in PoolDel, so an idle builder may still hold its last
    // content.
    sb->Clear();
  } else {
    sb = std::make_unique<Net::StringBuilder>(kNewCapacity);
  }
  ++sbnum();
  return sb;
}

std::unique_ptr<Net::StringBuilder> StringHelper::PoolNew(std::u16string_view InitString) {
  auto sb = PoolNew();
  sb->Append(InitString);
  return sb;
}

void StringHelper::PoolDel(std::unique_ptr<Net::StringBuilder>& sb) {
  if (!sb) return;
  auto& pool = s_StringBuilderPool();
  pool.Put(std::move(sb));  // dropped when the pool is full
  // The pointer ends up null whether or not the pool had room, and the count drops in both cases.
  sb.reset();
  --sbnum();
}

std::u16string StringHelper::PoolRet(std::unique_ptr<Net::StringBuilder>& sb) {
  if (!sb) throw Net::ArgumentNullError("sb");
  // The text has to be taken before PoolDel, which gives the builder away.
  std::u16string text = sb->ToString();
  PoolDel(sb);
  return text;
}

std::u16string StringHelper::IntToStr(int32_t i) {
  StringFastBuilder& b = sfb();
  b.Clear();
  b.Append(i);
  // Returns a copy of the cached text, so the next conversion, which overwrites the shared
  // builder, leaves earlier results alone.
  return b.ToString();
}

std::u16string StringHelper::UlongToStr(uint64_t i) {
  StringFastBuilder& b = sfb();
  b.Clear();
  b.Append(i);
  return b.ToString();
}

std::u16string StringHelper::FloatToStr(float i) {
  StringFastBuilder& b = sfb();
  b.Clear();
  b.Append(i);
  return b.ToString();
}
