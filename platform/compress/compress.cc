/*
 * Compresses and decompresses whole buffers by feeding zlib piece by piece. Deflate grows one
 * output array until the stream is finished. The inflating functions share RunInflate, which walks
 * the stream and hands each produced chunk to a callback; the callback enforces the size limit by
 * throwing, so an oversized stream stops early. Small wrapper classes own the zlib state and
 * release it on every way out, exceptions included.
 */
#include "platform/compress/compress.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <string>

#include "platform/core/errors.h"
#include "platform/settings/compress_settings.h"

namespace Net {

namespace {

// Both the size of the inflate buffer, which lives on the stack, and the step by which the deflate
// output grows.
constexpr size_t kChunk = 64 * 1024;
constexpr size_t kMaxFeed = UINT_MAX;  // z_stream counts in uInt

// 15 selects zlib's largest window, 32 KiB; adding 16 asks for the gzip wrapper in place of the
// zlib one.
int WindowBits(CompressFormat format) { return format == CompressFormat::Gzip ? 15 + 16 : 15; }

[[noreturn]] void Bad(const std::string& why) { throw FormatError(why); }

// A caller can lower the setting but not raise it: with a setting of 100, a cap of 10 gives 10 and
// a cap of 500 gives 100.
uint64_t EffectiveCap(std::optional<uint64_t> cap) {
  uint64_t setting = CompressSettings::InflateOutputCap.Get();
  return cap && *cap < setting ? *cap : setting;
}

// Not copyable, because zlib's internal state points back to its z_stream and two owners would
// both end it.
class ZInflate {
 public:
  explicit ZInflate(CompressFormat format) {
    int r = inflateInit2(&z_, WindowBits(format));
    if (r == Z_MEM_ERROR) throw std::bad_alloc();
    if (r != Z_OK) throw InvalidOperationError("The inflater could not be set up.");
  }
  ~ZInflate() { inflateEnd(&z_); }
  ZInflate(const ZInflate&) = delete;
  ZInflate& operator=(const ZInflate&) = delete;
  z_stream* operator->() { return &z_; }
  z_stream* get() { return &z_; }

 private:
  // Zeroed because zlib reads the allocator fields during set-up, where null selects its own
  // allocator.
  z_stream z_{};
};

class ZDeflate {
 public:
  ZDeflate(CompressFormat format, int level) {
    int r = deflateInit2(&z_, level, Z_DEFLATED, WindowBits(format), 8, Z_DEFAULT_STRATEGY);
    if (r == Z_MEM_ERROR) throw std::bad_alloc();
    if (r != Z_OK) throw InvalidOperationError("The deflater could not be set up.");
  }
  ~ZDeflate() { deflateEnd(&z_); }
  ZDeflate(const ZDeflate&) = delete;
  ZDeflate& operator=(const ZDeflate&) = delete;
  z_stream* get() { return &z_; }

 private:
  z_stream z_{};
};

// Runs the whole stream (every gzip member) and hands each produced chunk to
// `emit`, which may throw to stop.
template <typename Emit>
void RunInflate(std::span<const uint8_t> input, CompressFormat format, Emit&& emit) {
  ZInflate z(format);
  const uint8_t* const end = input.data() + input.size();
  uint8_t chunk[kChunk];
  z->next_in = const_cast<Bytef*>(input.data());
  z->avail_in = static_cast<uInt>(std::min(input.size(), kMaxFeed));
  for (;;) {
    // zlib moves next_in forward itself, so the rest of the input is counted from there. Input
    // above the uInt range is fed in several pieces.
    if (z->avail_in == 0) {
      size_t left = static_cast<size_t>(end - z->next_in);
      z->avail_in = static_cast<uInt>(std::min(left, kMaxFeed));
    }
    z->next_out = chunk;
    z->avail_out = static_cast<uInt>(kChunk);
    int r = inflate(z.get(), Z_NO_FLUSH);
    size_t produced = kChunk - z->avail_out;
    // Handed on before the status is examined, since the last bytes of a stream can arrive
    // together with Z_STREAM_END.
    if (produced != 0) emit(chunk, produced);
    switch (r) {
      case Z_OK:
        break;
      case Z_STREAM_END: {
        size_t left = static_cast<size_t>(end - z->next_in);
        // Both magic bytes must be present, so a single leftover byte counts as trailing data. The
        // reset keeps the input position, and the next member's output follows in the same
        // callback.
        if (format == CompressFormat::Gzip && left >= 2 && z->next_in[0] == 0x1f && z->next_in[1] == 0x8b) {
          if (inflateReset(z.get()) != Z_OK) throw InvalidOperationError("The inflater could not be reset.");
          z->avail_in = static_cast<uInt>(std::min(left, kMaxFeed));
          break;
        }
        return;  // bytes after the end are ignored
      }
      // Empty input arrives here on the first pass and is reported as a cut-off stream.
      case Z_BUF_ERROR:
        // No progress was possible: with room left for output, the input ran out.
        if (z->next_in == end) Bad("The compressed data ends inside the stream.");
        break;
      case Z_NEED_DICT:
        Bad("The compressed data needs a preset dictionary.");
      case Z_MEM_ERROR:
        throw std::bad_alloc();
      default:
        Bad(std::string("The compressed data is not valid: ") + (z->msg ? z->msg : "unknown fault") + ".");
    }
  }
}

[[noreturn]] void OverCap(uint64_t cap) {
  Bad("The decompressed data is larger than the limit of " + std::to_string(cap) + " bytes.");
}

}  // namespace

std::vector<uint8_t> Deflate(std::span<const uint8_t> input, CompressFormat format, int level) {
  if (level < -1 || level > 9) throw ArgumentOutOfRangeError("level", "Compression level must be -1 to 9.");
  ZDeflate d(format, level);
  z_stream* z = d.get();
  // deflateBound normally leaves room for the whole result. Where uLong has 32 bits a huge input
  // can make the estimate too small, and the loop then enlarges the array.
  std::vector<uint8_t> out(static_cast<size_t>(deflateBound(z, static_cast<uLong>(input.size()))));
  size_t written = 0;
  const uint8_t* next = input.data();
  const uint8_t* const end = next + input.size();
  for (;;) {
    if (z->avail_in == 0) {
      size_t left = static_cast<size_t>(end - next);
      z->next_in = const_cast<Bytef*>(next);
      z->avail_in = static_cast<uInt>(std::min(left, kMaxFeed));
      next += z->avail_in;
    }
    if (written == out.size()) out.resize(out.size() + kChunk);
    size_t room = std::min(out.size() - written, kMaxFeed);
    z->next_out = out.data() + written;
    z->avail_out = static_cast<uInt>(room);
    // `next` moves when input is handed over, not when it is consumed. Once it reaches the end
    // each call uses Z_FINISH, as zlib requires until the stream ends. Empty input finishes from
    // the first call and still yields a valid stream.
    int r = deflate(z, next == end ? Z_FINISH : Z_NO_FLUSH);
    written += room - z->avail_out;
    if (r == Z_STREAM_END) break;
    // Z_BUF_ERROR only means that no progress was possible; the next pass supplies more room.
    if (r != Z_OK && r != Z_BUF_ERROR) throw InvalidOperationError("The deflater failed.");
  }
  out.resize(written);
  return out;
}

std::vector<uint8_t> Inflate(std::span<const uint8_t> input, CompressFormat format, std::optional<uint64_t> cap) {
  const uint64_t limit = EffectiveCap(cap);
  std::vector<uint8_t> out;
  RunInflate(input, format, [&](const uint8_t* p, size_t n) {
    // The output never exceeds the limit, so the subtraction cannot wrap. With a limit of 100000,
    // a first chunk of 65536 leaves 34464, and a larger second chunk throws before it is stored.
    if (n > limit - out.size()) OverCap(limit);
    out.insert(out.end(), p, p + n);
  });
  return out;
}

void InflateExact(std::span<const uint8_t> input, CompressFormat format, std::span<uint8_t> out) {
  size_t filled = 0;
  RunInflate(input, format, [&](const uint8_t* p, size_t n) {
    // Tested before the copy, so nothing is written past the caller's buffer.
    if (n > out.size() - filled) Bad("The decompressed data is longer than expected.");
    std::memcpy(out.data() + filled, p, n);
    filled += n;
  });
  if (filled != out.size()) Bad("The decompressed data is shorter than expected.");
}

std::vector<uint8_t> InflateExact(std::span<const uint8_t> input, CompressFormat format, uint64_t expectedSize) {
  uint64_t limit = CompressSettings::InflateOutputCap.Get();
  // The span overload is bounded by its buffer alone and does not read the setting, so the setting
  // is applied here.
  if (expectedSize > limit) OverCap(limit);
  std::vector<uint8_t> out(static_cast<size_t>(expectedSize));
  InflateExact(input, format, std::span<uint8_t>(out));
  return out;
}

}  // namespace Net
