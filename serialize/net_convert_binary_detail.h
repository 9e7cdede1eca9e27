#pragma once
// Internals of NetConvertBinary: the kinds of field that the walker reads
// and writes in place.

#include <cstdint>

#include "platform/reflection/type.h"

namespace Net::Serialize::detail {

enum class Slot : uint8_t {
  None = 0,
  Bool,
  U8,
  I8,
  I16,
  U16,
  Char,
  I32,
  U32,
  F32,
  I64,
  U64,
  F64,
  String,
  OptString,
  Bytes,
  Struct,
};

// Bytes of an integer type code's value; 0 for other codes.
constexpr int32_t CodeSize(Net::TypeCode code) {
  switch (code) {
    case Net::TypeCode::Boolean:
    case Net::TypeCode::SByte:
    case Net::TypeCode::Byte:
      return 1;
    case Net::TypeCode::Char:
    case Net::TypeCode::Int16:
    case Net::TypeCode::UInt16:
      return 2;
    case Net::TypeCode::Int32:
    case Net::TypeCode::UInt32:
      return 4;
    case Net::TypeCode::Int64:
    case Net::TypeCode::UInt64:
      return 8;
    default:
      return 0;
  }
}

}  // namespace Net::Serialize::detail
