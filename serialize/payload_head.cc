/*
 * Writes and reads the payload head in one fixed order: flag byte, name, hash.
 */
#include "serialize/payload_head.h"

#include <utility>

#include "platform/core/errors.h"

namespace Net::Serialize::detail {

void WriteHead(System::Segment& s, const std::optional<std::string>& func, uint16_t hash) {
  // An empty name counts as no name, just as hash 0 counts as no hash, so the decoder cannot tell
  // them from missing ones.
  const bool hasName = func.has_value() && !func->empty();
  s.Write(static_cast<uint8_t>((hasName ? 1 : 0) | (hash != 0 ? 2 : 0)));
  if (hasName) s.Write(std::string_view(*func));
  if (hash != 0) s.Write(hash);
}

void ReadHead(System::Segment& s, int64_t end, Share::FuncData& fd) {
  const uint8_t head = s.ReadByte();
  CheckEnd(s, end);
  if ((head & 1) != 0) {
    // Held in a local until the check passes, so a cut name never reaches fd.
    std::string name = s.ReadString();
    CheckEnd(s, end);
    fd.name = std::move(name);
  }
  if ((head & 2) != 0) {
    const uint16_t hash = s.ReadUInt16();
    CheckEnd(s, end);
    fd.hash = hash;
  }
}

void CheckEnd(const System::Segment& s, int64_t end) {
  if (s.Position() > end) throw IndexOutOfRangeError("The payload ends inside a value.");
}

}  // namespace Net::Serialize::detail
