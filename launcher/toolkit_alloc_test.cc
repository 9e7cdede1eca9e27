// ctest-labels: no-sanitizer
// Counts heap allocations inside measured calls: once warm, the toolkit's
// hot paths allocate nothing, and the number texts allocate at most the
// returned text.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "launcher/string_builder_extension.h"
#include "launcher/string_helper.h"
#include "launcher/string_slice.h"

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocs{0};
}  // namespace

void* operator new(size_t n) {
  if (g_counting.load(std::memory_order_relaxed)) g_allocs.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

template <typename F>
long CountAllocs(F&& f) {
  f();  // warm up
  g_allocs = 0;
  g_counting = true;
  f();
  g_counting = false;
  return g_allocs.load();
}

using SBE = StringBuilderExtension;

TEST(ToolkitAllocTest, WarmPathsAllocateNothing) {
  EXPECT_EQ(CountAllocs([] {
              auto sb = StringHelper::PoolNew();
              StringHelper::PoolDel(sb);
            }),
            0);
  StringFastBuilder fb(256);
  EXPECT_EQ(CountAllocs([&] { fb.Clear().Append(-123456).Append(uint64_t{987654321}).Append(3.25f); }), 0);
  EXPECT_EQ(CountAllocs([&] { fb.Clear().Append(u"a-b-c-d").Replace(u"-", u"+"); }), 0);

  auto pooled = StringHelper::PoolNew();
  std::u16string dir = u"writable/folder", file = u"game/download/hotfix.respack";
  EXPECT_EQ(CountAllocs([&] { SBE::AppendFormatNoGC(*pooled, u"{0}/{1}", dir, file); }), 0);
  EXPECT_EQ(CountAllocs([&] {
              pooled->Clear().Append(u"x.y.z");
              SBE::ReplaceNoGC(*pooled, u".", u"::");
            }),
            0);
  EXPECT_EQ(CountAllocs([&] {
              pooled->Clear().Append(u"abcdef");
              SBE::InsertNoGC(*pooled, u"123", 2);
            }),
            0);
  EXPECT_EQ(CountAllocs([&] { (void)SBE::IndexOf(*pooled, u"CD", 0, true); }), 0);
  StringHelper::PoolDel(pooled);

  std::u16string csv = u"a,bb,ccc,12.5,-7";
  StringSlice slice(csv);
  EXPECT_EQ(CountAllocs([&] {
              auto list = slice.SplitPoolList(u',');
              (void)(*list)[3].ToDouble();
              (void)(*list)[4].ToInt32();
              (void)(*list)[1].GetHashCode();
              (void)slice.IndexOf(u"ccc");
              StringSlice::DelSliceList(list);
            }),
            0);
}

TEST(ToolkitAllocTest, NumberTextsAllocateOnlyTheirResult) {
  EXPECT_LE(CountAllocs([] { (void)StringHelper::IntToStr(-2147483647); }), 1);
  EXPECT_LE(CountAllocs([] { (void)StringHelper::UlongToStr(18446744073709551615u); }), 1);
  EXPECT_LE(CountAllocs([] { (void)StringHelper::FloatToStr(-0.0000123f); }), 1);
  StringFastBuilder fb(64);
  EXPECT_LE(CountAllocs([&] {
              fb.Clear().Append(u"some longer content that does not fit small strings");
              (void)fb.ToString();
            }),
            1);
  EXPECT_EQ(CountAllocs([&] { (void)fb.ToString(); }), 0);
}

}  // namespace
