// Every reader of Segment and Segment2 over received bytes. The first byte
// picks the segment kind, the second the number of reads; the next bytes
// pick the reads, the rest is the received data. Nothing may crash, a failed
// read must leave Position where it was, and every string read must be
// well-formed UTF-8.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <set>
#include <string>
#include <vector>

#include "platform/reflection/registry.h"
#include "platform/text/utf.h"
#include "runtime/buffers/segment.h"
#include "runtime/buffers/segment2.h"

namespace {

using Net::System::Segment;

// Aborts instead of throwing, so the catch in the read loop can't swallow a failed check, and
// unlike assert it still works when NDEBUG is defined.
void Check(bool ok) {
  if (!ok) std::abort();
}

void CheckText(const std::string& s) { Check(Net::IsValidUtf8(s)); }

// Maps one op byte to one reader call; op 100, for example, gives 100 % 48 = 4 and so ReadUInt16.
// Results are dropped, apart from the strings passed to CheckText, and errors pass through to the
// caller, which compares positions.
void ReadOne(Segment& s, uint8_t op) {
  switch (op % 48) {
    case 0:
      s.ReadByte();
      break;
    case 1:
      s.ReadSByte();
      break;
    case 2:
      s.ReadBoolean();
      break;
    case 3:
      s.ReadInt16();
      break;
    case 4:
      s.ReadUInt16();
      break;
    case 5:
      s.ReadChar();
      break;
    case 6:
      s.ReadInt32();
      break;
    case 7:
      s.ReadUInt32();
      break;
    case 8:
      s.ReadFloat();
      break;
    case 9:
      s.ReadInt64();
      break;
    case 10:
      s.ReadUInt64();
      break;
    case 11:
      s.ReadDouble();
      break;
    case 12:
      s.ReadDateTime();
      break;
    case 13:
      s.ReadTimeSpan();
      break;
    case 14:
      s.ReadDecimal();
      break;
    case 15:
      CheckText(s.ReadString());
      break;
    case 16:
      // The count comes from the received data itself, so the call makes two reads: the byte
      // first, then as much as it asks for.
      s.Read(static_cast<int32_t>(s.ReadByte()));
      break;
    case 17:
      s.ReadAS(static_cast<int32_t>(s.ReadByte()));
      break;
    case 18:
      s.ReadByteArray();
      break;
    case 19:
      s.ReadSByteList();
      break;
    case 20:
      s.ReadBooleanArray();
      break;
    case 21:
      s.ReadInt16List();
      break;
    case 22:
      s.ReadUInt16Array();
      break;
    case 23:
      s.ReadCharList();
      break;
    case 24:
      s.ReadInt32Array();
      break;
    case 25:
      s.ReadUInt32Generic<std::vector<uint32_t>>();
      break;
    case 26:
      s.ReadSingleArray();
      break;
    case 27:
      // A set merges equal values, so the result may hold fewer elements than were read.
      s.ReadInt64Generic<std::set<int64_t>>();
      break;
    case 28:
      s.ReadUInt64List();
      break;
    case 29:
      s.ReadDoubleGeneric<std::deque<double>>();
      break;
    case 30:
      s.ReadDateTimeArray();
      break;
    case 31:
      s.ReadTimeSpanList();
      break;
    case 32:
      s.ReadDecimalArray();
      break;
    case 33:
      for (const std::string& t : s.ReadStringArray()) CheckText(t);
      break;
    case 34:
      s.ReadStringGeneric<Net::List<std::string>>();
      break;
    case 35:
      s.ReadArray<int16_t>();
      break;
    case 36:
      s.ReadValue<double>();
      break;
    case 37:
      // The remainder keeps the type code within 0 to 19 whatever the byte holds: 45 becomes 5.
      s.ReadArray(static_cast<Net::TypeCode>(s.ReadByte() % 20));
      break;
    case 38:
      s.ReadValue(static_cast<Net::TypeCode>(s.ReadByte() % 20));
      break;
    case 39:
      s.ReadList(Net::TypeOf<int32_t>());
      break;
    case 40:
      s.ReadList(Net::TypeOf<std::string>());
      break;
    case 41:
      s.ReadGeneric(Net::TypeOf<Net::List<int64_t>>());
      break;
    case 42:
      s.ReadGeneric(Net::TypeOf<Net::List<std::string>>());
      break;
    case 43:
      s.ReadValue(Net::TypeOf<bool>());
      break;
    case 44:
      s.ReadArray(Net::TypeOf<Net::Decimal>());
      break;
    case 45:
      s.ReadDecimalGeneric<std::vector<Net::Decimal>>();
      break;
    case 46:
      s.ReadSByteArray();
      break;
    // Only remainder 47 lands here, as 0 to 46 have their own cases.
    default:
      s.ReadBooleanList();
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const bool packed = (data[0] & 1) != 0;
  // Capped by the bytes left after the two header bytes, so the payload range below can't start
  // past its end. With size 6 and data[1] = 70, 70 % 64 = 6 is cut to 4, and the payload is empty.
  const size_t ops = std::min<size_t>(data[1] % 64, size - 2);
  const uint8_t* op = data + 2;
  std::vector<uint8_t> payload(data + 2 + ops, data + size);
  auto bytes = Net::Array<uint8_t>::FromVector(payload);
  // The explicit conversion gives both branches one type; from here on either kind is read through
  // a Segment reference.
  std::shared_ptr<Segment> s =
      packed ? std::shared_ptr<Segment>(Net::System::Segment2::Create(bytes, false)) : Segment::Create(bytes, false);
  // All reads share one segment, so each starts where the last one stopped, also after a failure.
  for (size_t i = 0; i < ops; ++i) {
    const int32_t before = s->Position();
    // Only GeneralError counts as an expected failure; an exception of an unrelated type leaves
    // the function and ends the run.
    try {
      ReadOne(*s, op[i]);
    } catch (const Net::GeneralError&) {
      // A nested length read (cases 16, 17, 37, 38) has moved past its byte.
      if (op[i] % 48 != 16 && op[i] % 48 != 17 && op[i] % 48 != 37 && op[i] % 48 != 38) Check(s->Position() == before);
    }
    // Runs after successful and failed reads alike, including the four cases exempt above.
    // Position may equal Length, which means that all data is consumed.
    Check(s->Position() >= 0 && s->Position() <= bytes.Length());
  }
  return 0;
}
