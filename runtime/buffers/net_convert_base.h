#pragma once
// NetConvertBase: the stateless base of the serializers. Bit access to a
// byte, bits numbered from 1 (bit k has the value 2^(k-1)); an index outside
// 1 to 8 names no bit. Text to a value of a named primitive or engine value
// type (invariant culture).

#include <cstdint>
#include <string_view>

#include "platform/reflection/type.h"

namespace Net::Serialize {

class NetConvertBase {
 public:
  NetConvertBase() = default;

  // Sets bit `index` when `flag`, clears it otherwise; an index outside 1 to
  // 8 changes nothing.
  static void SetBit(uint8_t& data, int32_t index, bool flag) noexcept {
    if (index < 1 || index > 8) return;
    auto mask = static_cast<uint8_t>(1u << (index - 1));
    data = flag ? static_cast<uint8_t>(data | mask) : static_cast<uint8_t>(data & ~mask);
  }
  // Whether bit `index` is set; index 0 gives true, an index above 8 false.
  static bool GetBit(uint8_t data, uint8_t index) noexcept {
    if (index == 0) return true;
    if (index > 8) return false;
    return (data & (1u << (index - 1))) != 0;
  }
  // Bits startBit to endBit - 1 of `data` take bits 1, 2, ... of `value`.
  static void SetByteBits(uint8_t& data, uint8_t startBit, uint8_t endBit, uint8_t value) noexcept {
    const int lo = startBit < 1 ? 1 : startBit;
    const int hi = endBit > 9 ? 9 : endBit;
    if (lo >= hi) return;
    const unsigned mask = ((1u << (hi - lo)) - 1u) << (lo - 1);
    const unsigned bits = (static_cast<unsigned>(value) >> (lo - startBit)) << (lo - 1);
    data = static_cast<uint8_t>((data & ~mask) | (bits & mask));
  }
  // A byte whose bits 1, 2, ... are bits startBit to endBit - 1 of `data`.
  static uint8_t GetByteBits(uint8_t data, uint8_t startBit, uint8_t endBit) noexcept {
    const int lo = startBit < 1 ? 1 : startBit;
    int hi = endBit > 9 ? 9 : endBit;
    if (hi > startBit + 8) hi = startBit + 8;
    if (lo >= hi) return 0;
    const unsigned field = (static_cast<unsigned>(data) >> (lo - 1)) & ((1u << (hi - lo)) - 1u);
    return static_cast<uint8_t>(field << (lo - startBit));
  }

  // StringToValue of the type's full name.
  static Net::Object StringToValue(const Net::Type* type, std::string_view value);
  // The value of the named type ("System.Int32", "System.String", ...,
  // "Engine.Vector3", ...) read from the text, or null for another name.
  // FormatError or OverflowError when the text does not read.
  static Net::Object StringToValue(std::string_view type = "System.Int32", std::string_view value = "0");
  // The engine value named by `type` read from a text like "( 0.1 , 0.5 , 1 )";
  // null for another name or another number of parts. The engine types must
  // be registered.
  static Net::Object To_Vector234_Rect_Quaternion_Color(std::string_view type = "Engine.Vector3",
                                                        std::string_view value = "( 0.1 , 0.5 , 1 )");
  static Net::Object ToVector2_3_4(std::string_view type = "Engine.Vector3",
                                   std::string_view value = "( 0.1 , 0.5 , 1 )") {
    return To_Vector234_Rect_Quaternion_Color(type, value);
  }
  static Net::Object ToQuaternion(std::string_view type = "Engine.Quaternion",
                                  std::string_view value = "( 0.1 , 0.5 , 1 , 1 )") {
    return To_Vector234_Rect_Quaternion_Color(type, value);
  }
  static Net::Object ToRect(std::string_view type = "Engine.Rect", std::string_view value = "( 0.1 , 0.5 , 1 , 1 )") {
    return To_Vector234_Rect_Quaternion_Color(type, value);
  }
  static Net::Object ToColor(std::string_view type = "Engine.Color", std::string_view value = "( 0.1 , 0.5 , 1 , 1 )") {
    return To_Vector234_Rect_Quaternion_Color(type, value);
  }
};

}  // namespace Net::Serialize
