#pragma once
// NetConvert: the type-name RPC codec, the default codec of client and
// server. Each parameter carries the full name of its type, so both ends
// need the same type names but no shared registration; the values are
// NetConvertBinary bodies (docs/WIRE.md, "Type-name payload").
//
// Stateless; any thread. A decoder builds only what it may: a class or
// struct named by the peer must be registered wire-constructible.

#include <cstdint>

#include "platform/core/array.h"
#include "serialize/rpc_model.h"

namespace Net::Serialize {

class NetConvert {
 public:
  // The payload of `model`, after the raw bytes of `flag` (null: none). A
  // failure inside a parameter is logged and gives an empty array; a null
  // `pars` raises NullReferenceError.
  static Net::Array<uint8_t> Serialize(const Share::RPCModel& model, const Net::Array<uint8_t>& flag = nullptr,
                                       bool recordType = false);
  // The payload in buffer[index, index + count). Unknown names keep the
  // parameters before them and set `error`; any other failure is logged and
  // gives `pars` null and `error` true.
  static Share::FuncData Deserialize(const Net::Array<uint8_t>& buffer, int32_t index, int32_t count,
                                     bool recordType = false);
  static Share::FuncData Deserialize(const Net::Array<uint8_t>& buffer, bool recordType = false);
};

}  // namespace Net::Serialize
