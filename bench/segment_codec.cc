// The compact integer and string codec of Segment (and Segment2) against a
// plain memcpy of the fixed-width values, encode and decode, in one process.
// Each run also reports the bytes per value on the wire and the heap
// allocations per value. With protobuf present, "Codec/..." rows run
// encode+decode of the same values into the same buffer size through the
// inline writer and reader (SegmentWriter/SegmentReader), through the
// virtual operations, and through protobuf's coded streams (varints; the
// int32 form for negatives; length, bytes and its UTF-8 check for strings).

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "bench/ratio_reporter.h"
#include "runtime/buffers/segment.h"
#include "runtime/buffers/segment2.h"
#include "runtime/buffers/segment_codec.h"
#if BRENNICK_HAVE_PROTOBUF
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <google/protobuf/stubs/common.h>
#endif

namespace {

std::atomic<int64_t> g_allocations{0};

}  // namespace

void* operator new(size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

using Net::System::Segment;
using Net::System::Segment2;
using Net::System::SegmentReader;
using Net::System::SegmentWriter;

constexpr int kValues = 4096;

enum Kind { kSmall, k16Bit, k32Bit, k64Bit, kNegative, kShortString, kLongString, kKinds };
const char* const kKindNames[] = {"small", "16bit", "32bit", "64bit", "negative", "short_string", "long_string"};

std::vector<uint64_t> Values(Kind k) {
  std::vector<uint64_t> v(kValues);
  uint64_t x = 88172645463325252ull;
  for (auto& e : v) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    switch (k) {
      case kSmall:
        e = x % 128;
        break;
      case k16Bit:
        e = 256 + x % 65000;
        break;
      case k32Bit:
        e = 0x80000000u | (x & 0x7FFFFFFF);
        break;
      case k64Bit:
        e = x | (1ull << 63);
        break;
      default:
        e = static_cast<uint64_t>(-static_cast<int64_t>(1 + x % 1000));
        break;  // negative int32
    }
  }
  return v;
}

std::vector<std::string> Strings(Kind k) {
  std::vector<std::string> v;
  const size_t len = k == kShortString ? 8 : 1000;
  for (int i = 0; i < (k == kShortString ? kValues : 32); ++i) v.emplace_back(len, static_cast<char>('a' + i % 26));
  return v;
}

bool IsString(Kind k) { return k == kShortString || k == kLongString; }

std::shared_ptr<Segment> Buffer(bool packed) {
  auto a = Net::Array<uint8_t>(1 << 20);
  if (packed) return Segment2::Create(a, false);
  return Segment::Create(a, false);
}

void WriteAll(Segment& s, Kind k, const std::vector<uint64_t>& ints, const std::vector<std::string>& strs) {
  switch (k) {
    case k16Bit:
      for (uint64_t v : ints) s.Write(static_cast<uint16_t>(v));
      break;
    case k64Bit:
      for (uint64_t v : ints) s.Write(v);
      break;
    case kNegative:
      for (uint64_t v : ints) s.Write(static_cast<int32_t>(v));
      break;
    case kShortString:
    case kLongString:
      for (const std::string& t : strs) s.Write(t);
      break;
    default:
      for (uint64_t v : ints) s.Write(static_cast<uint32_t>(v));
      break;
  }
}

uint64_t ReadAll(Segment& s, Kind k, size_t n) {
  uint64_t sum = 0;
  for (size_t i = 0; i < n; ++i) {
    switch (k) {
      case k16Bit:
        sum += s.ReadUInt16();
        break;
      case k64Bit:
        sum += s.ReadUInt64();
        break;
      case kNegative:
        sum += static_cast<uint32_t>(s.ReadInt32());
        break;
      case kShortString:
      case kLongString:
        sum += s.ReadString().size();
        break;
      default:
        sum += s.ReadUInt32();
        break;
    }
  }
  return sum;
}

size_t FixedWidth(Kind k) {
  switch (k) {
    case k16Bit:
      return 2;
    case k64Bit:
      return 8;
    default:
      return 4;
  }
}

void Report(benchmark::State& state, size_t values, int64_t bytes, int64_t allocs) {
  const double runs = static_cast<double>(state.iterations()) * static_cast<double>(values);
  state.counters["bytes/value"] = static_cast<double>(bytes) / static_cast<double>(values);
  state.counters["allocs/value"] = static_cast<double>(allocs) / runs;
  state.SetItemsProcessed(static_cast<int64_t>(runs));
}

void Encode(benchmark::State& state, Kind k, bool packed) {
  auto ints = Values(k);
  auto strs = Strings(k);
  auto s = Buffer(packed);
  const size_t n = IsString(k) ? strs.size() : ints.size();
  int64_t allocs = 0;
  for (auto _ : state) {
    s->Init();
    int64_t before = g_allocations.load(std::memory_order_relaxed);
    WriteAll(*s, k, ints, strs);
    allocs += g_allocations.load(std::memory_order_relaxed) - before;
    benchmark::DoNotOptimize(s->Buffer().data());
  }
  Report(state, n, s->Position(), allocs);
}

void Decode(benchmark::State& state, Kind k, bool packed) {
  auto ints = Values(k);
  auto strs = Strings(k);
  auto s = Buffer(packed);
  const size_t n = IsString(k) ? strs.size() : ints.size();
  WriteAll(*s, k, ints, strs);
  const int64_t bytes = s->Position();
  int64_t allocs = 0;
  for (auto _ : state) {
    s->Flush(true);
    int64_t before = g_allocations.load(std::memory_order_relaxed);
    benchmark::DoNotOptimize(ReadAll(*s, k, n));
    allocs += g_allocations.load(std::memory_order_relaxed) - before;
  }
  Report(state, n, bytes, allocs);
}

// The baseline: fixed-width values (a 2-byte length and the bytes for a
// string) copied with memcpy into the same kind of buffer.
void EncodeMemcpy(benchmark::State& state, Kind k) {
  auto ints = Values(k);
  auto strs = Strings(k);
  std::vector<uint8_t> out(1 << 20);
  const size_t w = FixedWidth(k);
  size_t pos = 0;
  for (auto _ : state) {
    pos = 0;
    if (IsString(k)) {
      for (const std::string& t : strs) {
        const auto len = static_cast<uint16_t>(t.size());
        std::memcpy(out.data() + pos, &len, 2);
        std::memcpy(out.data() + pos + 2, t.data(), t.size());
        pos += 2 + t.size();
      }
    } else {
      for (uint64_t v : ints) {
        std::memcpy(out.data() + pos, &v, w);
        pos += w;
      }
    }
    benchmark::DoNotOptimize(out.data());
  }
  Report(state, IsString(k) ? strs.size() : ints.size(), static_cast<int64_t>(pos), 0);
}

void DecodeMemcpy(benchmark::State& state, Kind k) {
  auto ints = Values(k);
  auto strs = Strings(k);
  std::vector<uint8_t> in(1 << 20);
  const size_t w = FixedWidth(k);
  size_t end = 0;
  if (IsString(k)) {
    for (const std::string& t : strs) {
      const auto len = static_cast<uint16_t>(t.size());
      std::memcpy(in.data() + end, &len, 2);
      std::memcpy(in.data() + end + 2, t.data(), t.size());
      end += 2 + t.size();
    }
  } else {
    for (uint64_t v : ints) {
      std::memcpy(in.data() + end, &v, w);
      end += w;
    }
  }
  int64_t allocs = 0;
  for (auto _ : state) {
    uint64_t sum = 0;
    size_t pos = 0;
    int64_t before = g_allocations.load(std::memory_order_relaxed);
    if (IsString(k)) {
      while (pos < end) {
        uint16_t len = 0;
        std::memcpy(&len, in.data() + pos, 2);
        std::string t(reinterpret_cast<const char*>(in.data() + pos + 2), len);
        sum += t.size();
        pos += 2 + len;
      }
    } else {
      while (pos < end) {
        uint64_t v = 0;
        std::memcpy(&v, in.data() + pos, w);
        sum += v;
        pos += w;
      }
    }
    allocs += g_allocations.load(std::memory_order_relaxed) - before;
    benchmark::DoNotOptimize(sum);
  }
  Report(state, IsString(k) ? strs.size() : ints.size(), static_cast<int64_t>(end), allocs);
}

// ---- encode+decode, ours (inline and virtual) against protobuf ----

constexpr int kBufferBytes = 1 << 20;

template <typename W>
void WriteKind(W& w, Kind k, const std::vector<uint64_t>& ints, const std::vector<std::string>& strs) {
  switch (k) {
    case k16Bit:
      for (uint64_t v : ints) w.Write(static_cast<uint16_t>(v));
      break;
    case k64Bit:
      for (uint64_t v : ints) w.Write(v);
      break;
    case kNegative:
      for (uint64_t v : ints) w.Write(static_cast<int32_t>(v));
      break;
    case kShortString:
    case kLongString:
      for (const std::string& t : strs) w.Write(std::string_view(t));
      break;
    default:
      for (uint64_t v : ints) w.Write(static_cast<uint32_t>(v));
      break;
  }
}

template <typename R>
uint64_t ReadKind(R& r, Kind k, size_t n) {
  uint64_t sum = 0;
  for (size_t i = 0; i < n; ++i) {
    switch (k) {
      case k16Bit:
        sum += r.ReadUInt16();
        break;
      case k64Bit:
        sum += r.ReadUInt64();
        break;
      case kNegative:
        sum += static_cast<uint32_t>(r.ReadInt32());
        break;
      case kShortString:
      case kLongString:
        sum += r.ReadString().size();
        break;
      default:
        sum += r.ReadUInt32();
        break;
    }
  }
  return sum;
}

// fast: the inline writer and reader of kind S; otherwise the virtual operations.
template <typename S>
void CodecOurs(benchmark::State& state, Kind k, bool fast) {
  auto ints = Values(k);
  auto strs = Strings(k);
  auto seg = S::Create(Net::Array<uint8_t>(kBufferBytes), false);
  const size_t n = IsString(k) ? strs.size() : ints.size();
  int64_t bytes = 0;
  for (auto _ : state) {
    seg->Init();
    if (fast) {
      SegmentWriter<S> w(*seg);
      WriteKind(w, k, ints, strs);
    } else {
      WriteKind(static_cast<Segment&>(*seg), k, ints, strs);
    }
    bytes = seg->Position();
    seg->Flush(true);
    if (fast) {
      SegmentReader<S> r(*seg);
      benchmark::DoNotOptimize(ReadKind(r, k, n));
    } else {
      benchmark::DoNotOptimize(ReadKind(static_cast<Segment&>(*seg), k, n));
    }
  }
  Report(state, n, bytes, 0);
}

#if BRENNICK_HAVE_PROTOBUF
void CodecProtobuf(benchmark::State& state, Kind k) {
  namespace io = google::protobuf::io;
  auto ints = Values(k);
  auto strs = Strings(k);
  std::vector<uint8_t> buf(kBufferBytes);
  const size_t n = IsString(k) ? strs.size() : ints.size();
  int64_t bytes = 0;
  for (auto _ : state) {
    {
      io::ArrayOutputStream out(buf.data(), kBufferBytes);
      io::CodedOutputStream w(&out);
      switch (k) {
        case k16Bit:
        case kSmall:
        case k32Bit:
          for (uint64_t v : ints) w.WriteVarint32(static_cast<uint32_t>(v));
          break;
        case k64Bit:
          for (uint64_t v : ints) w.WriteVarint64(v);
          break;
        case kNegative:
          for (uint64_t v : ints) w.WriteVarint32SignExtended(static_cast<int32_t>(v));
          break;
        default:
          for (const std::string& t : strs) {
            if (!google::protobuf::internal::IsStructurallyValidUTF8(t.data(), static_cast<int>(t.size())))
              state.SkipWithError("utf8");
            w.WriteVarint32(static_cast<uint32_t>(t.size()));
            w.WriteRaw(t.data(), static_cast<int>(t.size()));
          }
          break;
      }
      bytes = w.ByteCount();
    }
    io::CodedInputStream r(buf.data(), static_cast<int>(bytes));
    uint64_t sum = 0;
    for (size_t i = 0; i < n; ++i) {
      if (k == k64Bit) {
        uint64_t v = 0;
        r.ReadVarint64(&v);
        sum += v;
      } else if (k == kNegative) {
        uint64_t v = 0;  // the int32 form is 10 bytes, read as 64 bits
        r.ReadVarint64(&v);
        sum += static_cast<uint32_t>(v);
      } else if (IsString(k)) {
        uint32_t len = 0;
        std::string t;
        r.ReadVarint32(&len);
        r.ReadString(&t, static_cast<int>(len));
        if (!google::protobuf::internal::IsStructurallyValidUTF8(t.data(), static_cast<int>(t.size())))
          state.SkipWithError("utf8");
        sum += t.size();
      } else {
        uint32_t v = 0;
        r.ReadVarint32(&v);
        sum += v;
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  Report(state, n, bytes, 0);
}
#endif

std::vector<std::pair<std::string, std::string>> Register() {
  std::vector<std::pair<std::string, std::string>> pairs;
  for (int i = 0; i < kKinds; ++i) {
    const Kind k = static_cast<Kind>(i);
    const std::string n = kKindNames[i];
    benchmark::RegisterBenchmark(("Codec/segment_fast/" + n).c_str(),
                                 [k](benchmark::State& s) { CodecOurs<Segment>(s, k, true); });
    benchmark::RegisterBenchmark(("Codec/segment2_fast/" + n).c_str(),
                                 [k](benchmark::State& s) { CodecOurs<Segment2>(s, k, true); });
    benchmark::RegisterBenchmark(("Codec/segment_virtual/" + n).c_str(),
                                 [k](benchmark::State& s) { CodecOurs<Segment>(s, k, false); });
    benchmark::RegisterBenchmark(("Codec/segment2_virtual/" + n).c_str(),
                                 [k](benchmark::State& s) { CodecOurs<Segment2>(s, k, false); });
#if BRENNICK_HAVE_PROTOBUF
    benchmark::RegisterBenchmark(("Codec/protobuf/" + n).c_str(), [k](benchmark::State& s) { CodecProtobuf(s, k); });
    for (const char* ours : {"segment_fast", "segment2_fast", "segment_virtual", "segment2_virtual"})
      pairs.emplace_back("Codec/" + std::string(ours) + "/" + n, "Codec/protobuf/" + n);
#endif
  }
  for (int i = 0; i < kKinds; ++i) {
    const Kind k = static_cast<Kind>(i);
    const std::string n = kKindNames[i];
    benchmark::RegisterBenchmark(("Encode/segment/" + n).c_str(), [k](benchmark::State& s) { Encode(s, k, false); });
    benchmark::RegisterBenchmark(("Encode/segment2/" + n).c_str(), [k](benchmark::State& s) { Encode(s, k, true); });
    benchmark::RegisterBenchmark(("Encode/memcpy/" + n).c_str(), [k](benchmark::State& s) { EncodeMemcpy(s, k); });
    benchmark::RegisterBenchmark(("Decode/segment/" + n).c_str(), [k](benchmark::State& s) { Decode(s, k, false); });
    benchmark::RegisterBenchmark(("Decode/segment2/" + n).c_str(), [k](benchmark::State& s) { Decode(s, k, true); });
    benchmark::RegisterBenchmark(("Decode/memcpy/" + n).c_str(), [k](benchmark::State& s) { DecodeMemcpy(s, k); });
    for (const char* op : {"Encode", "Decode"}) {
      pairs.emplace_back(std::string(op) + "/segment/" + n, std::string(op) + "/memcpy/" + n);
      pairs.emplace_back(std::string(op) + "/segment2/" + n, std::string(op) + "/memcpy/" + n);
    }
  }
  return pairs;
}

}  // namespace

int main(int argc, char** argv) { return brennick_bench::RunWithRatios(argc, argv, Register()); }
