/*
 * Encodes an operation record sparsely, writing a field only when it differs from its empty state,
 * and wraps arrays of such records in a frame. Vector and quaternion fields are handed to the math
 * binds, which put a bitmap of their own inside the record's body. The list bind in turn hands its
 * array to the array bind built on the record bind. Each Read must consume fields in exactly the
 * order its Write appends them, because the bitmaps say which fields are there but not where.
 */
#pragma once
// The binds of the operation records, in the generated shape.
//
// Operation (NetShareOperationBind): two bitmap bytes, 16 fields in
// declaration order. Byte 0: cmd 01, cmd1 02, cmd2 04 (raw bytes, present
// when not 0), name 08 (string, neither null nor empty), position 10,
// rotation 20, direction 40 (NetVector3Bind / NetQuaternionBind bodies,
// present when any component is not 0, compared exactly: -0.0 is 0, NaN is
// present), identity 80. Byte 1: uid 01, index 02, index1 04, index2 08,
// index3 10 (compact 32-bit, present when not 0), buffer 20 (present when
// not null: compact length, then the raw bytes), name1 40, name2 80.
//
// OperationList (NetShareOperationListBind): one bitmap byte; frame 01
// (compact 32-bit, present when not 0), operations 02 (present when not
// null: NetShareOperationArrayBind body).

#include <cstdint>

#include "serialize/binds/iserialize.h"
#include "serialize/binds/math_binds.h"
#include "serialize/binds/struct_binds.h"
#include "serialize/operation.h"

namespace Binding {

namespace detail {

// Applies the same test against 0 as PutComponent, so a field that passes here has at least one
// bit set in its nested bitmap.
template <typename V>
inline bool AnyComponent(const V& v) noexcept {
  // Chosen at compile time by whether V has a member w, so one function covers quaternions and
  // three-component vectors without naming w on the latter.
  if constexpr (requires { v.w; })
    return v.x != 0 || v.y != 0 || v.z != 0 || v.w != 0;
  else
    return v.x != 0 || v.y != 0 || v.z != 0;
}

}  // namespace detail

// A record with every field in its empty state takes just the two bitmap bytes. With cmd 5 and
// cmd2 7 as the only fields set, the body is 05 00 05 07: b0 is 0x01 | 0x04, b1 is 0, then the two
// raw bytes.
class NetShareOperationBind final : public Net::Serialize::Bind<NetShareOperationBind, Net::Share::Operation> {
 public:
  void Write(const Net::Share::Operation& value, Net::System::Segment& stream) const override {
    using Net::Serialize::HasText;
    // Both bytes are reserved in one step and must precede every field write.
    const int32_t at = Net::Serialize::ReserveBitmap(stream, 2);
    uint8_t b0 = 0;
    uint8_t b1 = 0;
    if (value.cmd != 0) {
      b0 |= 0x01;
      stream.WriteByte(value.cmd);
    }
    if (value.cmd1 != 0) {
      b0 |= 0x02;
      stream.WriteByte(value.cmd1);
    }
    if (value.cmd2 != 0) {
      b0 |= 0x04;
      stream.WriteByte(value.cmd2);
    }
    // An empty name is dropped just like a null one, so the two cannot be told apart after a round
    // trip. The dereference below relies on this test having found a value.
    if (HasText(value.name)) {
      b0 |= 0x08;
      stream.Write(std::string_view(*value.name));
    }
    if (detail::AnyComponent(value.position)) {
      b0 |= 0x10;
      // For (0, 2, 0) this appends the nested bitmap 0x02 and then y. A zero vector is skipped
      // whole, without even a nested byte.
      NetVector3Bind().Write(value.position, stream);
    }
    if (detail::AnyComponent(value.rotation)) {
      b0 |= 0x20;
      NetQuaternionBind().Write(value.rotation, stream);
    }
    if (detail::AnyComponent(value.direction)) {
      b0 |= 0x40;
      NetVector3Bind().Write(value.direction, stream);
    }
    if (value.identity != 0) {
      b0 |= 0x80;
      stream.Write(value.identity);
    }
    if (value.uid != 0) {
      b1 |= 0x01;
      stream.Write(value.uid);
    }
    if (value.index != 0) {
      b1 |= 0x02;
      stream.Write(value.index);
    }
    if (value.index1 != 0) {
      b1 |= 0x04;
      stream.Write(value.index1);
    }
    if (value.index2 != 0) {
      b1 |= 0x08;
      stream.Write(value.index2);
    }
    if (value.index3 != 0) {
      b1 |= 0x10;
      stream.Write(value.index3);
    }
    // Unlike the strings, only null is left out: an empty buffer sets 0x20 and writes a length of
    // 0.
    if (!value.buffer.IsNull()) {
      b1 |= 0x20;
      stream.Write(value.buffer, true);
    }
    if (HasText(value.name1)) {
      b1 |= 0x40;
      stream.Write(std::string_view(*value.name1));
    }
    if (HasText(value.name2)) {
      b1 |= 0x80;
      stream.Write(std::string_view(*value.name2));
    }
    // Filled in by index once all fields are down, b0 first, the order in which Read takes them.
    // Position stays behind the last field.
    Net::Serialize::StoreBitmap(stream, at, b0);
    Net::Serialize::StoreBitmap(stream, at + 1, b1);
  }

  Net::Share::Operation Read(Net::System::Segment& stream) const override {
    const uint8_t b0 = stream.ReadByte();
    const uint8_t b1 = stream.ReadByte();
    // Fields whose bits are clear keep the defaults of Operation.
    Net::Share::Operation value;
    if (b0 & 0x01) value.cmd = stream.ReadByte();
    if (b0 & 0x02) value.cmd1 = stream.ReadByte();
    if (b0 & 0x04) value.cmd2 = stream.ReadByte();
    if (b0 & 0x08) value.name = stream.ReadString();
    if (b0 & 0x10) value.position = NetVector3Bind().Read(stream);
    if (b0 & 0x20) value.rotation = NetQuaternionBind().Read(stream);
    if (b0 & 0x40) value.direction = NetVector3Bind().Read(stream);
    if (b0 & 0x80) value.identity = stream.ReadInt32();
    if (b1 & 0x01) value.uid = stream.ReadInt32();
    if (b1 & 0x02) value.index = stream.ReadInt32();
    if (b1 & 0x04) value.index1 = stream.ReadInt32();
    if (b1 & 0x08) value.index2 = stream.ReadInt32();
    if (b1 & 0x10) value.index3 = stream.ReadInt32();
    // The length is read and checked before the bytes are asked for: a length of 10 with 4 bytes
    // left in the window raises in ReadCount.
    if (b1 & 0x20) value.buffer = stream.Read(Net::Serialize::ReadCount(stream));
    if (b1 & 0x40) value.name1 = stream.ReadString();
    if (b1 & 0x80) value.name2 = stream.ReadString();
    return value;
  }
};

using NetShareOperationArrayBind = StructArrayBind<NetShareOperationBind>;
using NetShareOperationGenericBind = StructListBind<NetShareOperationBind>;

// Nests three levels of body: the list's bitmap, the array's body, and the bitmaps of each record.
class NetShareOperationListBind final
    : public Net::Serialize::Bind<NetShareOperationListBind, Net::Share::OperationList> {
 public:
  void Write(const Net::Share::OperationList& value, Net::System::Segment& stream) const override {
    const int32_t at = Net::Serialize::ReserveBitmap(stream, 1);
    uint8_t bits = 0;
    if (value.frame != 0) {
      bits |= 0x01;
      stream.Write(value.frame);
    }
    // Null and empty stay distinct on the wire: an empty array still sets 0x02 and has its body
    // written.
    if (!value.operations.IsNull()) {
      bits |= 0x02;
      NetShareOperationArrayBind().Write(value.operations, stream);
    }
    Net::Serialize::StoreBitmap(stream, at, bits);
  }
  Net::Share::OperationList Read(Net::System::Segment& stream) const override {
    const uint8_t bits = stream.ReadByte();
    Net::Share::OperationList value;
    if (bits & 0x01) value.frame = stream.ReadUInt32();
    // Without the bit nothing is read and operations stays as OperationList's default left it.
    if (bits & 0x02) value.operations = NetShareOperationArrayBind().Read(stream);
    return value;
  }
};

using NetShareOperationListArrayBind = StructArrayBind<NetShareOperationListBind>;
using NetShareOperationListGenericBind = StructListBind<NetShareOperationListBind>;

}  // namespace Binding
