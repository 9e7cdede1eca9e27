#pragma once
// NetConvertFast: the RPC codec with a registered-type table of its own (at
// most 256 types) and the reflected bodies of NetConvertBinary. Its payload
// is the model payload of NetConvertBinary: a head byte (1: name follows,
// 2: hash follows), the name, the compact hash, then per parameter the
// compact index of its run-time type in this table and its body, written
// with `ignore` true (nested objects need no registration); a null
// parameter is the index of System.DBNull (15) alone. The 79 built-in
// entries are NetConvertBinary's, so for parameters of built-in types both
// codecs write the same bytes.
//
// Registration gives a type the number of types registered before it,
// modulo 256: both ends must register the same types in the same order.
// AddAssembly and AddNameSpaceTypes follow the module's registration order
// (Module::Types()).
//
// Failures: encoding raises to the caller and produces nothing (an
// unregistered parameter type is an IOError); decoding never raises: an
// unknown index ends the parameters with `error` true (one log line), any
// other fault logs "反序列化:" and gives `pars` null and `error` true, with
// the name and hash read before it. A decode ends at index + count.
//
// Threads: the tables are process-wide immutable snapshots; registration
// (and Init) publishes a new one under a lock, so lookups on any thread
// never race with it. The first use runs Init once.

#include <cstdint>
#include <string_view>
#include <unordered_map>

#include "platform/core/array.h"
#include "platform/reflection/registry.h"
#include "serialize/rpc_model.h"

namespace Net::Serialize {

class NetConvertFast {
 public:
  NetConvertFast() = delete;

  // The index-to-type and type-to-index tables as they stand (a snapshot
  // that stays valid).
  static const std::unordered_map<uint16_t, const Type*>& Types();
  static const std::unordered_map<const Type*, uint16_t>& Types1();

  // Clears both tables and registers the built-in table.
  static void Init();
  // Registers NetConvertBinary's 79 built-in types in their order.
  static void AddNetworkBaseType();

  template <typename T>
  static void AddSerializeType() {
    const Type* t = TypeOf<T>();
    if (t == nullptr) Net::detail::ThrowNotRegistered(typeid(T).name());
    AddSerializeType(t);
  }
  // GeneralError "已经添加{0}键，不需要添加了!" for a registered type; an
  // ArgumentError when its index (the count modulo 256) is taken. Either
  // leaves both tables as they were.
  static void AddSerializeType(const Type* type);
  // Every type of the module that is not abstract, in the module's order;
  // stops at the first type already registered (raising), keeping the ones
  // before it. A null module is an ArgumentError.
  static void AddAssembly(const Module* assembly);
  // The same for the types whose namespace is `nameSpace`.
  static void AddNameSpaceTypes(const Module* assembly, std::string_view nameSpace);

  // IOError "参数类型:[{0}]没有被注册! ..." for an unregistered type.
  static uint16_t GetTypeHash(const Type* type);
  // Null, after an error log line, for an unknown index.
  static const Type* GetTypeHash(uint16_t hashCode);

  static Net::Array<uint8_t> Serialize(const Share::RPCModel& model, bool recordType = false);
  static Share::FuncData Deserialize(const Net::Array<uint8_t>& buffer, int32_t index, int32_t count,
                                     bool recordType = false);
};

}  // namespace Net::Serialize
