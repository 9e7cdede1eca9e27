/*
 * Packs data as zlib and gzip and unpacks it again, then feeds the unpacking calls streams that
 * are cut, altered, joined or too large for their cap. The inputs are fixed bytes or seeded random
 * bytes, so a failure repeats on the next run. Bad stream data is expected to raise FormatError,
 * and a level or setting out of range ArgumentOutOfRangeError. One case calls zlib directly to
 * build a stream with a preset dictionary.
 */
#include "platform/compress/compress.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

#include "platform/core/errors.h"
#include "platform/settings/compress_settings.h"

namespace Net {
namespace {

using Bytes = std::vector<uint8_t>;
constexpr CompressFormat kFormats[] = {CompressFormat::Zlib, CompressFormat::Gzip};

// The low 8 bits of each draw give bytes that deflate can hardly shrink, so packed streams stay
// long enough to cut in the middle.
Bytes Random(size_t n, uint32_t seed) {
  std::mt19937 gen(seed);
  Bytes b(n);
  for (auto& x : b) x = static_cast<uint8_t>(gen());
  return b;
}

Bytes Join(const Bytes& a, const Bytes& b) {
  Bytes r = a;
  r.insert(r.end(), b.begin(), b.end());
  return r;
}

const char* Name(CompressFormat f) { return f == CompressFormat::Zlib ? "zlib" : "gzip"; }

TEST(CompressTest, RoundTrips) {
  const Bytes inputs[] = {{}, {'x'}, Random(1 << 20, 1), Bytes(1 << 20, 0), Bytes(100000, 'a')};
  for (auto f : kFormats) {
    // In zlib, -1 picks the default level, 0 stores without compressing, 1 is the fastest and 9
    // packs tightest.
    for (int level : {-1, 0, 1, 9}) {
      for (const auto& in : inputs) {
        const Bytes packed = Deflate(in, f, level);
        EXPECT_EQ(Inflate(packed, f), in) << Name(f) << " level " << level << " size " << in.size();
        EXPECT_EQ(InflateExact(packed, f, in.size()), in);
      }
    }
  }
  // Formats: zeros shrink; the zlib header and the gzip magic and method.
  EXPECT_LT(ZlibCompress(Bytes(1 << 20, 0)).size(), 2000u);
  const Bytes hello = {'h', 'e', 'l', 'l', 'o'};
  // The low four bits of 0x78 are method 8, deflate; the high four are 7, a window of 2^(7+8) =
  // 32768 bytes.
  EXPECT_EQ(ZlibCompress(hello)[0], 0x78);
  const Bytes gz = GzipCompress(hello);
  EXPECT_EQ(gz[0], 0x1f);
  EXPECT_EQ(gz[1], 0x8b);
  EXPECT_EQ(gz[2], 8);
  EXPECT_EQ(GzipDecompress(gz), hello);
}

TEST(CompressTest, LevelOutsideZlibRangeIsRefused) {
  // -2 and 10 lie just outside zlib's range of -1 to 9, so both edges are covered.
  for (int level : {-2, 10, 100}) {
    EXPECT_THROW(ZlibCompress(Bytes{1}, level), ArgumentOutOfRangeError) << level;
  }
}

TEST(CompressTest, BombStopsAtTheCap) {
  const size_t size = 4 << 20;
  for (auto f : kFormats) {
    const Bytes bomb = Deflate(Bytes(size, 0), f, 9);
    // Deflate reaches roughly 1000 to 1 on zeros, so 4194304 bytes pack into a little over 4000.
    ASSERT_LT(bomb.size(), 8000u);
    // The caller's cap: exactly the size passes, one byte less fails.
    EXPECT_EQ(Inflate(bomb, f, size).size(), size);
    EXPECT_THROW(Inflate(bomb, f, size - 1), FormatError) << Name(f);
    {
      // The setting caps everything; a caller cannot raise it.
      ScopedSetting cap(CompressSettings::InflateOutputCap, uint64_t{size - 1});
      // With no cap argument the setting alone applies. A request for 2^40 bytes is still held to
      // it, and an exact size one byte above it fails as well.
      EXPECT_THROW(Inflate(bomb, f), FormatError);
      EXPECT_THROW(Inflate(bomb, f, uint64_t{1} << 40), FormatError);
      EXPECT_THROW(InflateExact(bomb, f, uint64_t{size}), FormatError);
    }
    // The scoped setting ended with the block, so the same stream unpacks in full again.
    EXPECT_EQ(Inflate(bomb, f).size(), size);
  }
  EXPECT_EQ(CompressSettings::InflateOutputCap.Default(), uint64_t{256} << 20);
  EXPECT_THROW(CompressSettings::InflateOutputCap.Set(0), ArgumentOutOfRangeError);
}

TEST(CompressTest, TruncatedInputFailsWithoutPartialResult) {
  const Bytes in = Random(300000, 2);
  for (auto f : kFormats) {
    const Bytes packed = Deflate(in, f);
    // The small cuts fall in or at the end of the header, 2 bytes for zlib and 10 for plain gzip.
    // Those counted from the end test the trailer: dropping 4 bytes removes zlib's whole checksum,
    // but only the length field of gzip.
    for (size_t cut : {size_t{0}, size_t{1}, size_t{2}, size_t{9}, size_t{10}, packed.size() / 2, packed.size() - 5,
                       packed.size() - 4, packed.size() - 1}) {
      const std::span<const uint8_t> part(packed.data(), cut);
      EXPECT_THROW(Inflate(part, f), FormatError) << Name(f) << " cut at " << cut;
      // The buffer has the full size, so the error comes from the cut and not from a size
      // mismatch.
      Bytes out(in.size());
      EXPECT_THROW(InflateExact(part, f, std::span<uint8_t>(out)), FormatError);
    }
    // A small stream cut at every point.
    const Bytes small = Deflate(Bytes{'a', 'b', 'c'}, f);
    for (size_t cut = 0; cut < small.size(); ++cut) {
      EXPECT_THROW(Inflate(std::span(small).first(cut), f), FormatError) << Name(f) << " cut at " << cut;
    }
  }
}

TEST(CompressTest, BadChecksumsAndDataAreFormatErrors) {
  const Bytes in = Random(5000, 3);
  for (auto f : kFormats) {
    const Bytes packed = Deflate(in, f);
    // zlib: the last 4 bytes are Adler-32; gzip: CRC-32 then the length.
    const size_t trailer = f == CompressFormat::Zlib ? 4 : 8;
    // Flipping one bit in each trailer byte in turn shows that all of them are compared, gzip's
    // length field included.
    for (size_t back = 1; back <= trailer; ++back) {
      Bytes bad = packed;
      bad[bad.size() - back] ^= 0x01;
      EXPECT_THROW(Inflate(bad, f), FormatError) << Name(f) << " trailer byte " << back;
    }
    Bytes header = packed;
    // For zlib this turns 0x78 into 0x38, and the two header bytes are no longer a multiple of 31;
    // for gzip, 0x1f becomes 0x5f and the magic is broken.
    header[0] ^= 0x40;
    EXPECT_THROW(Inflate(header, f), FormatError) << Name(f);
  }
  // Each format refuses the other.
  const Bytes abc = {'a', 'b', 'c'};
  EXPECT_THROW(GzipDecompress(ZlibCompress(abc)), FormatError);
  EXPECT_THROW(ZlibDecompress(GzipCompress(abc)), FormatError);
  const Bytes garbage = Random(64, 4);
  EXPECT_THROW(ZlibDecompress(garbage), FormatError);
  EXPECT_THROW(GzipDecompress(garbage), FormatError);
}

TEST(CompressTest, PresetDictionaryIsRefused) {
  z_stream z{};
  ASSERT_EQ(deflateInit(&z, 6), Z_OK);
  const Bytef dict[] = "dictionary";
  // The dictionary must be set after deflateInit and before the first deflate call. zlib then
  // marks the header, and inflate stops to ask for the dictionary instead of producing output.
  ASSERT_EQ(deflateSetDictionary(&z, dict, sizeof dict), Z_OK);
  Bytef in[] = "dictionary words";
  Bytes out(256);
  z.next_in = in;
  z.avail_in = sizeof in;
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  // total_out is the number of bytes written; without the trim, the unused rest of the 256 bytes
  // would follow the stream.
  out.resize(z.total_out);
  deflateEnd(&z);
  EXPECT_THROW(ZlibDecompress(out), FormatError);
}

TEST(CompressTest, GzipMembersAreReadInTurnAndTrailingBytesIgnored) {
  const Bytes a = {'f', 'i', 'r', 's', 't'};
  const Bytes b = Random(70000, 5);
  // Level 0 stores the second member uncompressed. Its 70000 bytes exceed the 65535 that one
  // stored block can hold, so it spans several blocks.
  const Bytes two = Join(GzipCompress(a), GzipCompress(b, 0));
  EXPECT_EQ(GzipDecompress(two), Join(a, b));
  // An empty member between two others adds nothing.
  EXPECT_EQ(GzipDecompress(Join(Join(GzipCompress(a), GzipCompress({})), GzipCompress(a))), Join(a, a));
  // Bytes that do not start a member are ignored, after either format.
  const Bytes tail = {0, 0, 0x1f, 0x8b, 0xff};
  // The tail does contain the gzip magic, but after two zero bytes, so no member starts where the
  // last one ended.
  EXPECT_EQ(GzipDecompress(Join(two, tail)), Join(a, b));
  // A lone 0x1f is half the magic and counts as trailing data, not as a member cut short.
  EXPECT_EQ(GzipDecompress(Join(two, Bytes{0x1f})), Join(a, b));
  EXPECT_EQ(ZlibDecompress(Join(ZlibCompress(a), ZlibCompress(a))), a);
  // A second member that is cut short fails the whole call.
  const Bytes second = GzipCompress(b);
  // Losing three bytes damages only the length field, after all of the member's data has been
  // read.
  EXPECT_THROW(GzipDecompress(Join(GzipCompress(a), Bytes(second.begin(), second.end() - 3))), FormatError);
  // The cap counts all members together.
  EXPECT_THROW(GzipDecompress(two, a.size() + b.size() - 1), FormatError);
  // The members unpack to 5 + 70000 = 70005 bytes. The cap of 70004 above fails although either
  // member alone would fit.
  EXPECT_EQ(GzipDecompress(two, a.size() + b.size()).size(), a.size() + b.size());
}

TEST(CompressTest, InflateExactNeedsTheExactSize) {
  const Bytes in = Random(100000, 6);
  for (auto f : kFormats) {
    const Bytes packed = Deflate(in, f);
    Bytes out(in.size());
    InflateExact(packed, f, std::span<uint8_t>(out));
    EXPECT_EQ(out, in);
    Bytes shorter(in.size() - 1), longer(in.size() + 1);
    EXPECT_THROW(InflateExact(packed, f, std::span<uint8_t>(shorter)), FormatError) << Name(f);
    EXPECT_THROW(InflateExact(packed, f, std::span<uint8_t>(longer)), FormatError) << Name(f);
    // 2^40 bytes is far above the default cap of 256 MiB; the call must end in FormatError, not in
    // a failed allocation.
    EXPECT_THROW(InflateExact(packed, f, uint64_t{1} << 40), FormatError) << Name(f);
  }
}

}  // namespace
}  // namespace Net
