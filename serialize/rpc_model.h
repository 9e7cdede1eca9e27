#pragma once
// RPCModel: one message entry, a command number and either a raw payload
// (buffer, index, count) or an RPC (func or methodHash, pars), with the
// flags that tell the send path how to write it. FuncData: a decoded RPC
// payload, what the model decoders return.
//
// Values: a copy copies every field and shares the arrays (buffer, pars)
// with its source; moves are noexcept. No locks.
//
// A received model points into the receive buffer (the received-entry
// constructor) and copies nothing until Buffer() or Flush(); after Flush,
// Buffer() is the held array itself.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/array.h"
#include "platform/reflection/type.h"
#include "serialize/param_readers.h"

namespace Net::Share {

// A 16-bit method hash given as an argument (0: none); keeps the name and
// hash overloads apart.
struct RpcHash {
  constexpr explicit RpcHash(uint16_t v) noexcept : value(v) {}
  uint16_t value;
};

struct RPCModel : ParamReaders<RPCModel> {
  bool kernel = false;
  uint8_t cmd = 0;
  Net::Array<uint8_t> buffer;
  int32_t index = 0;
  int32_t count = 0;
  std::optional<std::string> func;
  uint16_t methodHash = 0;
  Net::Array<Net::Object> pars;
  bool serialize = false;
  bool bigData = false;
  int32_t parsIndex = 0;
  bool isFill = false;

  RPCModel() noexcept = default;
  // The forms that take a buffer read its length: NullReferenceError for null.
  RPCModel(uint8_t cmd, Net::Array<uint8_t> buffer);
  RPCModel(uint8_t cmd, std::optional<std::string> func, Net::Array<Net::Object> pars);
  RPCModel(uint8_t cmd, RpcHash methodHash, Net::Array<Net::Object> pars);
  RPCModel(uint8_t cmd, Net::Array<uint8_t> buffer, bool kernel);
  // The received-entry form: count = size; nothing is copied.
  RPCModel(uint8_t cmd, bool kernel, Net::Array<uint8_t> buffer, int32_t index, int32_t size);
  RPCModel(uint8_t cmd, Net::Array<uint8_t> buffer, bool kernel, bool serialize);
  RPCModel(uint8_t cmd, Net::Array<uint8_t> buffer, bool kernel, bool serialize, RpcHash methodHash);
  RPCModel(uint8_t cmd, std::optional<std::string> func, Net::Array<Net::Object> pars, bool kernel, bool serialize);
  RPCModel(uint8_t cmd, std::optional<std::string> func, Net::Array<Net::Object> pars, bool kernel, bool serialize,
           RpcHash methodHash);

  RPCModel(const RPCModel&) = default;
  RPCModel& operator=(const RPCModel&) = default;
  RPCModel(RPCModel&&) noexcept = default;
  RPCModel& operator=(RPCModel&&) noexcept = default;

  // With isFill, `buffer` itself; otherwise a new array of the `count`
  // bytes from `index` (empty for count 0). ArgumentError for a window
  // outside `buffer`, ArgumentNullError for a null buffer with count > 0.
  Net::Array<uint8_t> Buffer() const;
  // buffer = value, count = its length; index and isFill stay.
  // NullReferenceError for null.
  void Buffer(Net::Array<uint8_t> value);
  // buffer = Buffer(), index 0, count its length, isFill true.
  void Flush();
  // "指令:{0} 内核:{1} 方法:{2} 哈希方法:{3} 数据:{4}": the NetCmd name of cmd
  // ("" when none), kernel, func, methodHash, the length of buffer (0 for null).
  std::string ToString() const;
};

struct FuncData : ParamReaders<FuncData> {
  std::optional<std::string> name;
  uint16_t hash = 0;
  Net::Array<Net::Object> pars;
  bool error = false;
  int32_t parsIndex = 0;

  FuncData() noexcept = default;
  FuncData(std::optional<std::string> func, Net::Array<Net::Object> pars) noexcept;

  FuncData(const FuncData&) = default;
  FuncData& operator=(const FuncData&) = default;
  FuncData(FuncData&&) noexcept = default;
  FuncData& operator=(FuncData&&) noexcept = default;

  // The parameter at `index`; the cursor stays. NullReferenceError on a null
  // pars, IndexOutOfRangeError outside it.
  Net::Object operator[](int32_t index) const;
  // "{0}:{1}": name and the registered type text of pars ("" for null).
  std::string ToString() const;
};

}  // namespace Net::Share
