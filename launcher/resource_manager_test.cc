#include "launcher/resource_manager.h"

#include <gtest/gtest.h>

#include "launcher/launcher_settings.h"
#include "launcher/mmo_memory_stream.h"
#include "launcher/version_list_writer.h"
#include "launcher/zlib_helper.h"
#include "platform/core/errors.h"

namespace {

using namespace Main;

ResPackInfoEntity Entry(std::string name, std::string md5, uint64_t size, bool first = false, bool enc = false) {
  return ResPackInfoEntity{std::move(name), std::move(md5), size, first, enc};
}

std::vector<uint8_t> Pack(const std::vector<uint8_t>& plain) { return ZlibHelper::CompressBytes(plain, 6); }

TEST(VersionList, RoundTripKeepsOrderAndFields) {
  ResPackMap map;
  map.Set("game/download/hotfix.respack", Entry("game/download/hotfix.respack", "abc", 1ull << 40, true, false));
  map.Set("a.respack", Entry("a.respack", " md5 ", 0, false, true));
  map.Set("中文/包.respack", Entry("中文/包.respack", "", 7, true, true));
  std::string version = "old";
  auto got = ResourceManager::GetResPackVersionList(VersionListWriter::Write("  1.2.3 \t", map), version);
  EXPECT_EQ(version, "1.2.3");
  EXPECT_EQ(got, map);  // names and MD5 texts keep their spaces
}

TEST(VersionList, CountsFlagsAndDuplicates) {
  std::string version = "kept";
  // Count 0 and below: empty, version unchanged.
  for (int32_t count : {0, -5}) {
    MMO_MemoryStream ms;
    ms.WriteInt(count);
    EXPECT_TRUE(ResourceManager::GetResPackVersionList(Pack(ms.ToArray()), version).Empty());
    EXPECT_EQ(version, "kept");
  }
  // Count 1: a version and no entries.
  {
    MMO_MemoryStream ms;
    ms.WriteInt(1);
    ms.WriteUTF8String("v1");
    EXPECT_TRUE(ResourceManager::GetResPackVersionList(Pack(ms.ToArray()), version).Empty());
    EXPECT_EQ(version, "v1");
  }
  // A flag byte of 2 is false; a name given twice keeps its first place and
  // its later record.
  MMO_MemoryStream ms;
  ms.WriteInt(4);
  ms.WriteUTF8String("v2");
  for (auto [name, size, flag] : {std::tuple{"x", 1, 2}, std::tuple{"y", 2, 1}, std::tuple{"x", 3, 1}}) {
    ms.WriteUTF8String(name);
    ms.WriteUTF8String("m");
    ms.WriteULong(static_cast<uint64_t>(size));
    ms.WriteByte(static_cast<uint8_t>(flag));
    ms.WriteByte(2);
  }
  auto map = ResourceManager::GetResPackVersionList(Pack(ms.ToArray()), version);
  ASSERT_EQ(map.Count(), 2u);
  EXPECT_EQ(map.begin()->first, "x");
  EXPECT_EQ(map.Find("x")->Size, 3u);
  EXPECT_TRUE(map.Find("x")->IsFirstData);
  EXPECT_FALSE(map.Find("x")->IsEncrypt);
  EXPECT_EQ(map.Find("y")->Size, 2u);
}

TEST(VersionList, MalformedListsAreErrorsWithNothingKept) {
  ResPackMap map;
  map.Set("a.respack", Entry("a.respack", "0123", 5, true));
  map.Set("b.respack", Entry("b.respack", "4567", 6));
  const std::vector<uint8_t> plain = VersionListWriter::WritePlain("1.0", map);
  // Offsets: count 0-3, version 4-8, "a.respack" 9-19, md5 20-25, size 26-33,
  // flags 34-35, then the second record.
  std::vector<std::pair<std::string, std::vector<uint8_t>>> cases;
  for (size_t cut : {2u, 5u, 7u, 10u, 15u, 21u, 30u, 34u, 35u, static_cast<unsigned>(plain.size() - 1)})
    cases.emplace_back("cut at " + std::to_string(cut), Pack(std::vector<uint8_t>(plain.begin(), plain.begin() + cut)));
  {
    auto big = plain;
    big[0] = 0xFF;
    big[1] = 0xFF;
    big[2] = 0xFF;
    big[3] = 0x7F;  // a count far beyond the data
    cases.emplace_back("count beyond data", Pack(big));
    auto more = plain;
    more[0] = 4;  // one record more than there is
    cases.emplace_back("count one too many", Pack(more));
    auto longName = plain;
    longName[9] = 0xFF;  // a name length past the end
    cases.emplace_back("string past end", Pack(longName));
  }
  auto packed = Pack(plain);
  auto badZlib = packed;
  badZlib[packed.size() / 2] ^= 0x55;
  cases.emplace_back("bad zlib", badZlib);
  cases.emplace_back("cut zlib", std::vector<uint8_t>(packed.begin(), packed.end() - 3));
  cases.emplace_back("not zlib", std::vector<uint8_t>{1, 2, 3, 4, 5});
  cases.emplace_back("empty", std::vector<uint8_t>{});

  for (const auto& [what, bytes] : cases) {
    std::string version = "kept";
    EXPECT_THROW(ResourceManager::GetResPackVersionList(bytes, version), Net::FormatError) << what;
    EXPECT_EQ(version, "kept") << what;
  }

  // Past the inflate cap.
  Net::ScopedSetting<uint64_t> cap(LauncherSettings::VersionListInflateCap, plain.size() - 1);
  std::string version = "kept";
  EXPECT_THROW(ResourceManager::GetResPackVersionList(packed, version), Net::FormatError);
  EXPECT_EQ(version, "kept");
}

TEST(ResPackMap, RemoveKeepsOrderAndIndex) {
  ResPackMap m;
  for (const char* n : {"a", "b", "c", "d"}) m.Set(n, Entry(n, "", 0));
  EXPECT_TRUE(m.Remove("b"));
  EXPECT_FALSE(m.Remove("b"));
  m.Set("c", Entry("c", "new", 1));
  std::vector<std::string> names;
  for (const auto& [n, e] : m) names.push_back(n);
  EXPECT_EQ(names, (std::vector<std::string>{"a", "c", "d"}));
  EXPECT_EQ(m.Find("c")->MD5, "new");
  EXPECT_EQ(m.Find("d")->ResPackName, "d");
}

}  // namespace
