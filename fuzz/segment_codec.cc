// The inline reader and writer of Segment and Segment2 against the virtual
// operations over the same bytes. The first byte picks the kind, the second
// the number of operations; the next bytes pick them, the rest is the data
// (read as received bytes, and taken as the values written). Every value,
// error, Position, record state and written byte must agree.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "runtime/buffers/segment.h"
#include "runtime/buffers/segment2.h"
#include "runtime/buffers/segment_codec.h"

namespace {

using Net::System::Segment;
using Net::System::Segment2;

void Check(bool ok) {
  if (!ok) std::abort();
}

// One read; the result as text, or the error's text.
template <typename R>
std::string ReadOne(R& r, uint8_t op) {
  try {
    switch (op % 12) {
      case 0:
        return std::to_string(r.ReadByte());
      case 1:
        return std::to_string(r.ReadBoolean());
      case 2:
        return std::to_string(r.ReadUInt16());
      case 3:
        return std::to_string(r.ReadInt32());
      case 4:
        return std::to_string(r.ReadUInt64());
      case 5:
        return std::to_string(r.ReadFloat());
      case 6:
        return std::to_string(r.ReadDouble());
      case 7:
        return std::to_string(r.ReadDateTime().Ticks());
      case 8:
        return std::to_string(r.ReadTimeSpan().Ticks());
      case 9:
        return std::to_string(r.ReadDecimal().Low());
      case 10:
        return std::to_string(r.ReadChar());
      default:
        return r.ReadString();
    }
  } catch (const Net::GeneralError& e) {
    return std::string("error ") + e.what();
  }
}

// One write of a value taken from `v`.
template <typename W>
std::string WriteOne(W& w, uint8_t op, uint64_t v, std::string_view text) {
  try {
    switch (op % 8) {
      case 0:
        w.Write(static_cast<uint8_t>(v));
        break;
      case 1:
        w.Write(static_cast<uint16_t>(v >> (v & 15)));
        break;
      case 2:
        w.Write(static_cast<uint32_t>(v >> (v & 31)));
        break;
      case 3:
        w.Write(v >> (v & 63));
        break;
      case 4:
        w.Write(text);
        break;
      case 5:
        w.Write(Net::Decimal::FromWords(static_cast<uint32_t>(v), 1, 2, 3));
        break;
      case 6:
        w.Write(static_cast<const void*>(text.data()), static_cast<int32_t>(text.size()));
        break;
      default:
        w.Write(static_cast<int32_t>(v));
        break;
    }
    return "ok";
  } catch (const Net::GeneralError& e) {
    return std::string("error ") + e.what();
  }
}

template <typename S>
void Compare(const uint8_t* ops, size_t nops, const uint8_t* data, size_t size) {
  auto make = [&] {
    Net::Array<uint8_t> a(static_cast<int64_t>(size));
    if (size > 0) std::memcpy(a.data(), data, size);
    return S::Create(a, false);
  };
  // Reads.
  {
    auto slow = make(), fast = make();
    for (size_t i = 0; i < nops; ++i) {
      std::string a = ReadOne(static_cast<Segment&>(*slow), ops[i]);
      std::string b;
      {
        Net::System::SegmentReader<S> r(*fast);
        b = ReadOne(r, ops[i]);
      }
      Check(a == b);
      Check(slow->Position() == fast->Position());
    }
  }
  // Writes into a buffer of the data's size, values from the data.
  {
    auto slow = make(), fast = make();
    Net::System::SegmentWriter<S> w(*fast);
    for (size_t i = 0; i < nops; ++i) {
      uint64_t v = 0;
      const size_t at = size == 0 ? 0 : (i * 7) % size;
      std::memcpy(&v, data + at, std::min<size_t>(8, size - at));
      std::string_view text(reinterpret_cast<const char*>(data + at), std::min<size_t>(size - at, ops[i] % 40));
      std::string a = WriteOne(static_cast<Segment&>(*slow), ops[i], v, text);
      std::string b = WriteOne(w, ops[i], v, text);
      Check(a == b);
    }
    w.Commit();
    Check(slow->Position() == fast->Position());
    Check(std::memcmp(slow->Buffer().data(), fast->Buffer().data(), size) == 0);
    if constexpr (std::is_same_v<S, Segment2>) {
      Check(slow->RecordIndex() == fast->RecordIndex());
      Check(slow->RecordBitIndex() == fast->RecordBitIndex());
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const bool packed = data[0] & 1;
  const size_t nops = std::min<size_t>(data[1], size - 2);
  const uint8_t* ops = data + 2;
  const uint8_t* rest = ops + nops;
  const size_t restSize = size - 2 - nops;
  if (packed)
    Compare<Segment2>(ops, nops, rest, restSize);
  else
    Compare<Segment>(ops, nops, rest, restSize);
  return 0;
}
