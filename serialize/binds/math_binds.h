/*
 * Turns small fixed-size values into a presence byte followed by the components whose bits are
 * set, and back. In Write the byte is reserved first, PutComponent tests and appends one component
 * at a time while collecting bits, and StoreBitmap fills the byte in at the end. Read takes the
 * byte first and hands it to GetComponent in the same order. The class templates differ in the
 * member names they reach, and the aliases further down tie them to concrete types. The binds
 * share no state; what links the steps is the segment's Position.
 */
#pragma once
// The structured binds of the framework's and the engine's math types, each
// with its array and list bind. One bitmap byte; each component is a field,
// present when not 0 by exact comparison (-0.0 counts as 0 and arrives as
// +0.0; NaN is present and keeps its bit pattern). Components in bit order
// (masks 01, 02, 04, 08):
//   Vector2 x y; Vector3 x y z; Vector4 and Quaternion x y z w (float);
//   Net.Rect m_XMin m_YMin m_Width m_Height; Engine.Rect x y width height;
//   Color r g b a (float); Color32 r g b a (byte); Engine.Vector2Int,
//   Vector3Int, RectInt as their vectors and rectangles (int);
//   Engine.RectOffset left right top bottom (int), a class: it reads into a
//   new instance, and a null instance is a failure.
// The colours' `hex` is neither written nor read: it arrives empty.

#include <cstdint>
#include <memory>

#include "platform/engine/value_types.h"
#include "runtime/math/color.h"
#include "runtime/math/color32.h"
#include "runtime/math/quaternion.h"
#include "runtime/math/rect.h"
#include "runtime/math/vector2.h"
#include "runtime/math/vector3.h"
#include "runtime/math/vector4.h"
#include "serialize/binds/iserialize.h"
#include "serialize/binds/struct_binds.h"

namespace Binding {

namespace detail {

// One component: its bit and its value when not 0.
template <typename C>
inline void PutComponent(Net::System::Segment& stream, uint8_t& bits, uint8_t mask, C value) {
  // The bit is set and the value appended together, so bitmap and body stay in step. With bits at
  // 0x01 and mask 0x04, a value of 2 gives 0x05; a value of 0 leaves both bits and Position
  // untouched.
  if (value != 0) {
    bits |= mask;
    // C is deduced from the member passed in, so the wire form follows the member's declared type.
    // Changing that type changes the format.
    stream.WriteValue<C>(value);
  }
}
template <typename C>
inline void GetComponent(Net::System::Segment& stream, uint8_t bits, uint8_t mask, C& out) {
  // With the bit clear nothing is consumed and `out` keeps what the caller put there. C is deduced
  // here too, so the member must have the type it was written with.
  if ((bits & mask) != 0) out = stream.ReadValue<C>();
}

}  // namespace detail

// Types with the components x, y.
template <typename V>
class XYBind final : public Net::Serialize::Bind<XYBind<V>, V> {
 public:
  void Write(const V& value, Net::System::Segment& stream) const override {
    // Moves Position past the bitmap byte so that the components land behind it. `at` keeps the
    // place, since the bits are known only after every component has been tested. A closed or full
    // segment raises here, before any component is written.
    const int32_t at = Net::Serialize::ReserveBitmap(stream, 1);
    uint8_t bits = 0;
    detail::PutComponent(stream, bits, 0x01, value.x);
    detail::PutComponent(stream, bits, 0x02, value.y);
    // Stores by index and does not move Position, which stays behind the last component for
    // whatever is written next. If a component write raises, this line is not reached and the
    // reserved byte keeps its former content.
    Net::Serialize::StoreBitmap(stream, at, bits);
  }
  V Read(Net::System::Segment& stream) const override {
    const uint8_t bits = stream.ReadByte();
    // A component whose bit is clear keeps the value it gets here, so a dropped 0 comes back as 0
    // only if V{} is zero in its components.
    V value{};
    // The body carries no offsets, so the calls must follow the order of Write. Bits above 0x02
    // are not tested: a byte of 0xFE reads y alone.
    detail::GetComponent(stream, bits, 0x01, value.x);
    detail::GetComponent(stream, bits, 0x02, value.y);
    return value;
  }
};

// Types with the components x, y, z.
template <typename V>
class XYZBind final : public Net::Serialize::Bind<XYZBind<V>, V> {
 public:
  // For (1, 0, 2), x sets 0x01, y is skipped and z sets 0x04, so the body is the byte 0x05
  // followed by x and z.
  void Write(const V& value, Net::System::Segment& stream) const override {
    const int32_t at = Net::Serialize::ReserveBitmap(stream, 1);
    uint8_t bits = 0;
    detail::PutComponent(stream, bits, 0x01, value.x);
    detail::PutComponent(stream, bits, 0x02, value.y);
    detail::PutComponent(stream, bits, 0x04, value.z);
    Net::Serialize::StoreBitmap(stream, at, bits);
  }
  // A byte of 0x06 skips x and reads y, then z; the next value in the stream begins right after z.
  V Read(Net::System::Segment& stream) const override {
    const uint8_t bits = stream.ReadByte();
    V value{};
    detail::GetComponent(stream, bits, 0x01, value.x);
    detail::GetComponent(stream, bits, 0x02, value.y);
    detail::GetComponent(stream, bits, 0x04, value.z);
    return value;
  }
};

// Types with the components x, y, z, w.
template <typename V>
class XYZWBind final : public Net::Serialize::Bind<XYZWBind<V>, V> {
 public:
  // The quaternion (0, 0, 0, 1) becomes 0x08 and w alone, and a value with four zeros is the
  // single byte 0x00.
  void Write(const V& value, Net::System::Segment& stream) const override {
    const int32_t at = Net::Serialize::ReserveBitmap(stream, 1);
    uint8_t bits = 0;
    detail::PutComponent(stream, bits, 0x01, value.x);
    detail::PutComponent(stream, bits, 0x02, value.y);
    detail::PutComponent(stream, bits, 0x04, value.z);
    detail::PutComponent(stream, bits, 0x08, value.w);
    Net::Serialize::StoreBitmap(stream, at, bits);
  }
  // One template serves vectors and quaternions alike: nothing is normalized, and the components
  // come back as they were sent.
  V Read(Net::System::Segment& stream) const override {
    const uint8_t bits = stream.ReadByte();
    V value{};
    detail::GetComponent(stream, bits, 0x01, value.x);
    detail::GetComponent(stream, bits, 0x02, value.y);
    detail::GetComponent(stream, bits, 0x04, value.z);
    detail::GetComponent(stream, bits, 0x08, value.w);
    return value;
  }
};

// The engine's rectangles: x, y, width, height.
template <typename V>
class XYWHBind final : public Net::Serialize::Bind<XYWHBind<V>, V> {
 public:
  // A rectangle at the origin with width 10 and height 20 gives 0x04 | 0x08 = 0x0C, followed by
  // the two sizes. Sizes are not checked, so a negative one is written like any other value.
  void Write(const V& value, Net::System::Segment& stream) const override {
    const int32_t at = Net::Serialize::ReserveBitmap(stream, 1);
    uint8_t bits = 0;
    detail::PutComponent(stream, bits, 0x01, value.x);
    detail::PutComponent(stream, bits, 0x02, value.y);
    detail::PutComponent(stream, bits, 0x04, value.width);
    detail::PutComponent(stream, bits, 0x08, value.height);
    Net::Serialize::StoreBitmap(stream, at, bits);
  }
  // The masks 0x04 and 0x08 stand for the sizes here, so a body is only meaningful to a reader
  // that knows its type; nothing in it tells a rectangle from a four-component vector.
  V Read(Net::System::Segment& stream) const override {
    const uint8_t bits = stream.ReadByte();
    V value{};
    detail::GetComponent(stream, bits, 0x01, value.x);
    detail::GetComponent(stream, bits, 0x02, value.y);
    detail::GetComponent(stream, bits, 0x04, value.width);
    detail::GetComponent(stream, bits, 0x08, value.height);
    return value;
  }
};

// Colours: r, g, b, a.
template <typename V>
class RGBABind final : public Net::Serialize::Bind<RGBABind<V>, V> {
 public:
  // Serves both the float and the byte colours, as PutComponent picks the wire form from the
  // channel's type. Opaque black has only its alpha written, under 0x08.
  void Write(const V& value, Net::System::Segment& stream) const override {
    const int32_t at = Net::Serialize::ReserveBitmap(stream, 1);
    uint8_t bits = 0;
    detail::PutComponent(stream, bits, 0x01, value.r);
    detail::PutComponent(stream, bits, 0x02, value.g);
    detail::PutComponent(stream, bits, 0x04, value.b);
    detail::PutComponent(stream, bits, 0x08, value.a);
    Net::Serialize::StoreBitmap(stream, at, bits);
  }
  // A channel left out of the bitmap is 0 and not full, so a colour without bit 0x08 comes back
  // with the alpha of V{}.
  V Read(Net::System::Segment& stream) const override {
    const uint8_t bits = stream.ReadByte();
    V value{};
    detail::GetComponent(stream, bits, 0x01, value.r);
    detail::GetComponent(stream, bits, 0x02, value.g);
    detail::GetComponent(stream, bits, 0x04, value.b);
    detail::GetComponent(stream, bits, 0x08, value.a);
    return value;
  }
};

// Uses the same masks and field order as XYWHBind, but reaches the members under their own names,
// which that template cannot do.
class NetRectBind final : public Net::Serialize::Bind<NetRectBind, Net::Rect> {
 public:
  void Write(const Net::Rect& value, Net::System::Segment& stream) const override {
    const int32_t at = Net::Serialize::ReserveBitmap(stream, 1);
    uint8_t bits = 0;
    detail::PutComponent(stream, bits, 0x01, value.m_XMin);
    detail::PutComponent(stream, bits, 0x02, value.m_YMin);
    detail::PutComponent(stream, bits, 0x04, value.m_Width);
    detail::PutComponent(stream, bits, 0x08, value.m_Height);
    Net::Serialize::StoreBitmap(stream, at, bits);
  }
  Net::Rect Read(Net::System::Segment& stream) const override {
    const uint8_t bits = stream.ReadByte();
    Net::Rect value;
    detail::GetComponent(stream, bits, 0x01, value.m_XMin);
    detail::GetComponent(stream, bits, 0x02, value.m_YMin);
    detail::GetComponent(stream, bits, 0x04, value.m_Width);
    detail::GetComponent(stream, bits, 0x08, value.m_Height);
    return value;
  }
};

// The value type is the shared_ptr itself, so the untyped calls unbox and box a pointer, not the
// object's fields.
class EngineRectOffsetBind final
    : public Net::Serialize::Bind<EngineRectOffsetBind, std::shared_ptr<Engine::RectOffset>> {
 public:
  void Write(const std::shared_ptr<Engine::RectOffset>& value, Net::System::Segment& stream) const override {
    // Tested before the bitmap is reserved, so a null raises with Position unmoved.
    if (value == nullptr) Net::Serialize::detail::ThrowNullInstance();
    const int32_t at = Net::Serialize::ReserveBitmap(stream, 1);
    uint8_t bits = 0;
    detail::PutComponent(stream, bits, 0x01, value->left);
    detail::PutComponent(stream, bits, 0x02, value->right);
    detail::PutComponent(stream, bits, 0x04, value->top);
    detail::PutComponent(stream, bits, 0x08, value->bottom);
    Net::Serialize::StoreBitmap(stream, at, bits);
  }
  std::shared_ptr<Engine::RectOffset> Read(Net::System::Segment& stream) const override {
    const uint8_t bits = stream.ReadByte();
    // Created even when the bitmap is 0, so a finished Read never returns null. Identity is not
    // kept: one instance written twice is read back as two separate objects.
    auto value = std::make_shared<Engine::RectOffset>();
    detail::GetComponent(stream, bits, 0x01, value->left);
    detail::GetComponent(stream, bits, 0x02, value->right);
    detail::GetComponent(stream, bits, 0x04, value->top);
    detail::GetComponent(stream, bits, 0x08, value->bottom);
    return value;
  }
};

using NetVector2Bind = XYBind<Net::Vector2>;
using NetVector3Bind = XYZBind<Net::Vector3>;
using NetVector4Bind = XYZWBind<Net::Vector4>;
using NetQuaternionBind = XYZWBind<Net::Quaternion>;
using NetColorBind = RGBABind<Net::Color>;
using NetColor32Bind = RGBABind<Net::Color32>;
using EngineVector2Bind = XYBind<Engine::Vector2>;
using EngineVector3Bind = XYZBind<Engine::Vector3>;
using EngineVector4Bind = XYZWBind<Engine::Vector4>;
using EngineQuaternionBind = XYZWBind<Engine::Quaternion>;
using EngineRectBind = XYWHBind<Engine::Rect>;
using EngineColorBind = RGBABind<Engine::Color>;
using EngineColor32Bind = RGBABind<Engine::Color32>;
using EngineVector2IntBind = XYBind<Engine::Vector2Int>;
using EngineVector3IntBind = XYZBind<Engine::Vector3Int>;
using EngineRectIntBind = XYWHBind<Engine::RectInt>;

// Token pasting makes two aliases from each name: NetVector2 yields NetVector2ArrayBind and
// NetVector2GenericBind, both over NetVector2Bind. The Name##Bind type must already be declared,
// whether as an alias or a class. The macro ends in its own semicolon, so the uses carry none.
#define BRENNICK_STRUCT_COLLECTION_BINDS(Name)         \
  using Name##ArrayBind = StructArrayBind<Name##Bind>; \
  using Name##GenericBind = StructListBind<Name##Bind>;
BRENNICK_STRUCT_COLLECTION_BINDS(NetVector2)
BRENNICK_STRUCT_COLLECTION_BINDS(NetVector3)
BRENNICK_STRUCT_COLLECTION_BINDS(NetVector4)
BRENNICK_STRUCT_COLLECTION_BINDS(NetQuaternion)
BRENNICK_STRUCT_COLLECTION_BINDS(NetRect)
BRENNICK_STRUCT_COLLECTION_BINDS(NetColor)
BRENNICK_STRUCT_COLLECTION_BINDS(NetColor32)
BRENNICK_STRUCT_COLLECTION_BINDS(EngineVector2)
BRENNICK_STRUCT_COLLECTION_BINDS(EngineVector3)
BRENNICK_STRUCT_COLLECTION_BINDS(EngineVector4)
BRENNICK_STRUCT_COLLECTION_BINDS(EngineQuaternion)
BRENNICK_STRUCT_COLLECTION_BINDS(EngineRect)
BRENNICK_STRUCT_COLLECTION_BINDS(EngineColor)
BRENNICK_STRUCT_COLLECTION_BINDS(EngineColor32)
BRENNICK_STRUCT_COLLECTION_BINDS(EngineVector2Int)
BRENNICK_STRUCT_COLLECTION_BINDS(EngineVector3Int)
BRENNICK_STRUCT_COLLECTION_BINDS(EngineRectInt)
BRENNICK_STRUCT_COLLECTION_BINDS(EngineRectOffset)
#undef BRENNICK_STRUCT_COLLECTION_BINDS

}  // namespace Binding
