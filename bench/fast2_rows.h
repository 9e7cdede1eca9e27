/*
 * Times encoding, decoding and a full round trip of one shared operation list in several
 * serializers. List() builds the input once. Each serializer has an encode and a decode function,
 * or protobuf's message conversions, and Same() compares what comes back with the input before the
 * checked rows start their loops. Setup stays ahead of the timed loop, so a row measures the codec
 * and the objects it creates per iteration. The BENCHMARK lines define static objects, so a
 * translation unit registers these rows simply by including the header. The protobuf and msgpack
 * sections compile only when their macros are defined.
 */
#pragma once
// The bind-table serializer's rows of bench_serializers (included by
// bench/serializers.cc): a 500-operation OperationList of transform
// operations as the scene components send them (command 109, identity,
// index, position, rotation, local scale; values from a fixed seed), encoded
// and decoded by NetConvertFast2, by protobuf (bench/proto/
// operation_list.proto, prebuilt and reused messages, a reused buffer) and by
// msgpack-c (a reused buffer; the same content as positional arrays). Each
// codec's decoded list is checked equal to the input once before timing.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "runtime/buffers/segment_guard.h"
#include "serialize/net_convert_binary.h"
#include "serialize/net_convert_fast2.h"
#include "serialize/operation.h"

#ifdef BRENNICK_HAVE_PROTOBUF
#include "proto/operation_list.pb.h"
#endif
#ifdef BRENNICK_HAVE_MSGPACK
#include <msgpack.hpp>
#endif

namespace fast2_bench {

using Net::Serialize::NetConvertFast2;
using Net::Share::Operation;
using Net::Share::OperationList;

constexpr int kOperations = 500;

// The function-local static is built on the first call, and C++ guarantees that happens once even
// with several threads. Later calls return the same list, so the rows share identical input and
// must not modify it.
inline const OperationList& List() {
  static const OperationList list = [] {
    (void)NetConvertFast2::Types();  // the serializers' first use registers their types
    Net::Serialize::NetConvertBinary::Init();
    // mt19937 yields the same sequence everywhere, but the standard leaves the distributions'
    // algorithms to the library, so the float values can differ between standard libraries.
    std::mt19937 rng(20261229);
    std::uniform_real_distribution<float> pos(-500.0f, 500.0f), angle(0.0f, 360.0f), scale(0.5f, 2.0f);
    std::uniform_int_distribution<int32_t> id(10000, 60000), index(0, 200);
    Net::Array<Operation> ops(kOperations);
    for (int i = 0; i < kOperations; ++i) {
      const Net::Quaternion q(Net::Quaternion::Euler(angle(rng), angle(rng), angle(rng)));
      Operation op(109, id(rng), Net::Vector3(pos(rng), pos(rng), pos(rng)), q,
                   Net::Vector3(scale(rng), scale(rng), scale(rng)));
      // The constructor call above passes no index, so it is set separately. Same() compares this
      // field, which makes it part of what a codec has to carry.
      op.index = index(rng);
      ops[i] = op;
    }
    return OperationList(12345, ops);
  }();
  return list;
}

// Compares bits rather than values: 0.0f and -0.0f count as different although == calls them
// equal, and a NaN matches a NaN with the same bits. A codec therefore has to return the exact
// float, not a close one.
inline bool SameFloat(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
inline bool SameVector(const Net::Vector3& a, const Net::Vector3& b) {
  return SameFloat(a.x, b.x) && SameFloat(a.y, b.y) && SameFloat(a.z, b.z);
}
// Checks the frame and, per operation, cmd, identity, index, position, direction and rotation.
// Other members, such as uid or cmd1, are not compared, so if List() starts filling another one,
// add it here or its loss goes unnoticed.
inline bool Same(const OperationList& a, const OperationList& b) {
  // The length test has to come first, because the loop indexes both arrays with a's length.
  if (a.frame != b.frame || a.operations.Length() != b.operations.Length()) return false;
  for (int i = 0; i < a.operations.Length(); ++i) {
    const Operation &x = a.operations[i], &y = b.operations[i];
    if (x.cmd != y.cmd || x.identity != y.identity || x.index != y.index || !SameVector(x.position, y.position) ||
        !SameVector(x.direction, y.direction) || !SameFloat(x.rotation.x, y.rotation.x) ||
        !SameFloat(x.rotation.y, y.rotation.y) || !SameFloat(x.rotation.z, y.rotation.z) ||
        !SameFloat(x.rotation.w, y.rotation.w))
      return false;
  }
  return true;
}

// ---- NetConvertFast2: the operation-list path ----

inline Net::Array<uint8_t> Fast2Encode(const OperationList& list) {
  return NetConvertFast2::SerializeObject(list)->ToArray(true, false);
}
inline OperationList Fast2Decode(const Net::Array<uint8_t>& bytes) {
  return NetConvertFast2::DeserializeObject<OperationList>(Net::System::UnpooledSegment(bytes, 0, bytes.Length()),
                                                           true);
}

inline void BM_Fast2_OperationList_Encode(benchmark::State& state) {
  const OperationList& list = List();
  // A failed comparison reports an error for the row instead of a time. This call also runs the
  // codec once, so first-use work is done before the loop.
  if (!Same(Fast2Decode(Fast2Encode(list)), list)) return state.SkipWithError("decoded list differs");
  size_t bytes = 0;
  for (auto _ : state) {
    // The array is created and destroyed inside the iteration, so the time includes producing and
    // releasing the output.
    Net::Array<uint8_t> out = Fast2Encode(list);
    // The size is copied out because the array is gone once the iteration ends, while the counter
    // is set after the loop.
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
inline void BM_Fast2_OperationList_Decode(benchmark::State& state) {
  // Encoded once outside the loop, so only decoding is timed.
  const Net::Array<uint8_t> bytes = Fast2Encode(List());
  if (!Same(Fast2Decode(bytes), List())) return state.SkipWithError("decoded list differs");
  for (auto _ : state) {
    OperationList back = Fast2Decode(bytes);
    benchmark::DoNotOptimize(back.operations.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes.size());
}
inline void BM_Fast2_OperationList_RoundTrip(benchmark::State& state) {
  const OperationList& list = List();
  if (!Same(Fast2Decode(Fast2Encode(list)), list)) return state.SkipWithError("decoded list differs");
  for (auto _ : state) {
    // The encoded array is a temporary that lives until the end of this full expression, long
    // enough for the decoder to read it. The time covers both directions.
    OperationList back = Fast2Decode(Fast2Encode(list));
    benchmark::DoNotOptimize(back.operations.data());
  }
}
BENCHMARK(BM_Fast2_OperationList_Encode);
BENCHMARK(BM_Fast2_OperationList_Decode);
BENCHMARK(BM_Fast2_OperationList_RoundTrip);

// What one read of the registry costs: the snapshot load and one table
// lookup, as each encoded value and each decoded parameter pays it.
inline void BM_Fast2_RegistryRead(benchmark::State& state) {
  (void)NetConvertFast2::Types();  // the first use registers the serialize module
  // Looked up before the loop so that the timed statement contains only TypeToIndex.
  const Net::Type* type = Net::TypeOf<OperationList>();
  for (auto _ : state) benchmark::DoNotOptimize(NetConvertFast2::TypeToIndex(type));
}
// Runs with 1, 2, 4 and 8 threads, which shows whether concurrent readers of the registry slow
// each other down.
BENCHMARK(BM_Fast2_RegistryRead)->ThreadRange(1, 8);

// ---- NetConvertBinary on the same list ----

inline Net::Array<uint8_t> BinaryEncode(const OperationList& list) {
  // This serializer is handed a boxed object, so the cost of Box is part of the encode and
  // round-trip times here, unlike in the NetConvertFast2 rows.
  return Net::Serialize::NetConvertBinary::SerializeObject(Net::Object::Box(list))->ToArray(true, false);
}
inline OperationList BinaryDecode(const Net::Array<uint8_t>& bytes) {
  return Net::Serialize::NetConvertBinary::DeserializeObject<OperationList>(bytes, 0, bytes.Length());
}

inline void BM_Binary_OperationList_Encode(benchmark::State& state) {
  const OperationList& list = List();
  if (!Same(BinaryDecode(BinaryEncode(list)), list)) return state.SkipWithError("decoded list differs");
  size_t bytes = 0;
  for (auto _ : state) {
    Net::Array<uint8_t> out = BinaryEncode(list);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
// Follows the same scheme as the NetConvertFast2 decode row, so the two times and the two byte
// counters can be compared directly.
inline void BM_Binary_OperationList_Decode(benchmark::State& state) {
  const Net::Array<uint8_t> bytes = BinaryEncode(List());
  if (!Same(BinaryDecode(bytes), List())) return state.SkipWithError("decoded list differs");
  for (auto _ : state) {
    OperationList back = BinaryDecode(bytes);
    benchmark::DoNotOptimize(back.operations.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes.size());
}
inline void BM_Binary_OperationList_RoundTrip(benchmark::State& state) {
  const OperationList& list = List();
  if (!Same(BinaryDecode(BinaryEncode(list)), list)) return state.SkipWithError("decoded list differs");
  for (auto _ : state) {
    OperationList back = BinaryDecode(BinaryEncode(list));
    benchmark::DoNotOptimize(back.operations.data());
  }
}
BENCHMARK(BM_Binary_OperationList_Encode);
BENCHMARK(BM_Binary_OperationList_Decode);
BENCHMARK(BM_Binary_OperationList_RoundTrip);

// ---- protobuf ----
#ifdef BRENNICK_HAVE_PROTOBUF
namespace pb = brennick::bench::fast2;

// Clears the message first because the add_ calls append; without that, a reused message would
// keep its old operations. It copies just the fields that Same() compares.
inline void ToProto(const OperationList& list, pb::OperationList& out) {
  out.Clear();
  out.set_frame(list.frame);
  for (const Operation& op : list.operations) {
    pb::Operation* o = out.add_operations();
    o->set_cmd(op.cmd);
    o->set_identity(op.identity);
    o->set_index(op.index);
    // The vectors are repeated fields, so a component is known only by its position. FromProto
    // reads them back by index, and both sides must keep the order x, y, z and, for rotation, w
    // last.
    o->add_position(op.position.x), o->add_position(op.position.y), o->add_position(op.position.z);
    o->add_rotation(op.rotation.x), o->add_rotation(op.rotation.y), o->add_rotation(op.rotation.z);
    o->add_rotation(op.rotation.w);
    o->add_direction(op.direction.x), o->add_direction(op.direction.y), o->add_direction(op.direction.z);
  }
}
// Used for the check before timing and not in a loop, so the protobuf rows do not pay for
// rebuilding an OperationList.
inline OperationList FromProto(const pb::OperationList& in) {
  Net::Array<Operation> ops(in.operations_size());
  for (int i = 0; i < in.operations_size(); ++i) {
    const pb::Operation& o = in.operations(i);
    Operation& op = ops[i];
    // The value is narrowed to a byte; the command used here, 109, fits.
    op.cmd = static_cast<uint8_t>(o.cmd());
    op.identity = o.identity();
    op.index = o.index();
    // The component count is tested before indexing. With any other count the member keeps what
    // the new array element held.
    if (o.position_size() == 3) op.position = Net::Vector3(o.position(0), o.position(1), o.position(2));
    if (o.rotation_size() == 4)
      op.rotation = Net::Quaternion(o.rotation(0), o.rotation(1), o.rotation(2), o.rotation(3));
    if (o.direction_size() == 3) op.direction = Net::Vector3(o.direction(0), o.direction(1), o.direction(2));
  }
  return OperationList(in.frame(), ops);
}

inline void BM_Protobuf_OperationList_Encode(benchmark::State& state) {
  pb::OperationList msg;
  // The message is filled once before the loop, so the timed part is serialization alone, without
  // the copy from OperationList.
  ToProto(List(), msg);
  std::string buffer;
  msg.SerializeToString(&buffer);
  pb::OperationList back;
  if (!back.ParseFromString(buffer) || !Same(FromProto(back), List()))
    return state.SkipWithError("decoded list differs");
  for (auto _ : state) {
    // Clearing a std::string normally keeps its capacity, so the growth was paid by the untimed
    // call above.
    buffer.clear();
    msg.SerializeToString(&buffer);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.counters["bytes"] = static_cast<double>(buffer.size());
}
inline void BM_Protobuf_OperationList_Decode(benchmark::State& state) {
  pb::OperationList msg;
  ToProto(List(), msg);
  const std::string buffer = msg.SerializeAsString();
  pb::OperationList back;
  if (!back.ParseFromString(buffer) || !Same(FromProto(back), List()))
    return state.SkipWithError("decoded list differs");
  for (auto _ : state) {
    // ParseFromString clears the message before it reads, so operations do not pile up over the
    // iterations. The timed work ends at protobuf's own message, whereas the msgpack rows go on to
    // build an OperationList.
    back.ParseFromString(buffer);
    benchmark::DoNotOptimize(back.operations_size());
  }
  state.counters["bytes"] = static_cast<double>(buffer.size());
}
inline void BM_Protobuf_OperationList_RoundTrip(benchmark::State& state) {
  pb::OperationList msg, back;
  ToProto(List(), msg);
  std::string buffer;
  for (auto _ : state) {
    buffer.clear();
    msg.SerializeToString(&buffer);
    back.ParseFromString(buffer);
    benchmark::DoNotOptimize(back.operations_size());
  }
}
BENCHMARK(BM_Protobuf_OperationList_Encode);
BENCHMARK(BM_Protobuf_OperationList_Decode);
BENCHMARK(BM_Protobuf_OperationList_RoundTrip);
#endif

// ---- msgpack-c ----
#ifdef BRENNICK_HAVE_MSGPACK
inline void PackVector(msgpack::packer<msgpack::sbuffer>& p, const Net::Vector3& v) {
  // The header promises three elements, and exactly three must follow or the reader takes later
  // values for part of this array.
  p.pack_array(3);
  p.pack_float(v.x), p.pack_float(v.y), p.pack_float(v.z);
}
// [frame, [[cmd, cmd1, cmd2, name, position, rotation, direction, identity,
//   uid, index, index1, index2, index3, buffer, name1, name2], ...]]
inline void MsgpackEncode(const OperationList& list, msgpack::sbuffer& out) {
  // Resets the size but keeps the allocation, so repeated calls with the same buffer need not grow
  // it again.
  out.clear();
  msgpack::packer<msgpack::sbuffer> p(out);
  p.pack_array(2);
  p.pack_uint32(list.frame);
  p.pack_array(static_cast<uint32_t>(list.operations.size()));
  for (const Operation& op : list.operations) {
    // The count must equal the values packed below: 3 command bytes, 1 nil, 3 arrays, 6 integers
    // and 3 nils make 16. Adding a field means changing this number and the indexes in
    // MsgpackDecode.
    p.pack_array(16);
    p.pack_uint8(op.cmd), p.pack_uint8(op.cmd1), p.pack_uint8(op.cmd2);
    // Holds the name's place. The field's value is not sent, but the nil keeps the later positions
    // fixed.
    p.pack_nil();
    PackVector(p, op.position);
    p.pack_array(4);
    p.pack_float(op.rotation.x), p.pack_float(op.rotation.y), p.pack_float(op.rotation.z), p.pack_float(op.rotation.w);
    PackVector(p, op.direction);
    p.pack_int32(op.identity), p.pack_int32(op.uid), p.pack_int32(op.index), p.pack_int32(op.index1);
    p.pack_int32(op.index2), p.pack_int32(op.index3);
    p.pack_nil(), p.pack_nil(), p.pack_nil();
  }
}
// Expects an array of at least three numbers, as PackVector writes it.
inline Net::Vector3 UnpackVector(const msgpack::object& o) {
  const msgpack::object* a = o.via.array.ptr;
  return Net::Vector3(a[0].as<float>(), a[1].as<float>(), a[2].as<float>());
}
inline OperationList MsgpackDecode(const char* data, size_t size) {
  // The handle owns the memory behind the unpacked objects. root, ops, f and r all point into it,
  // so it has to outlive the loop and the return expression; the as<> calls copy the numbers out.
  msgpack::object_handle h = msgpack::unpack(data, size);
  const msgpack::object& root = h.get();
  const msgpack::object& ops = root.via.array.ptr[1];
  Net::Array<Operation> out(static_cast<int64_t>(ops.via.array.size));
  for (uint32_t i = 0; i < ops.via.array.size; ++i) {
    const msgpack::object* f = ops.via.array.ptr[i].via.array.ptr;
    Operation& op = out[i];
    op.cmd = f[0].as<uint8_t>(), op.cmd1 = f[1].as<uint8_t>(), op.cmd2 = f[2].as<uint8_t>();
    // Index 3 is skipped because it is the name's nil; likewise nothing reads 13 to 15.
    op.position = UnpackVector(f[4]);
    const msgpack::object* r = f[5].via.array.ptr;
    op.rotation = Net::Quaternion(r[0].as<float>(), r[1].as<float>(), r[2].as<float>(), r[3].as<float>());
    op.direction = UnpackVector(f[6]);
    op.identity = f[7].as<int32_t>(), op.uid = f[8].as<int32_t>(), op.index = f[9].as<int32_t>();
    op.index1 = f[10].as<int32_t>(), op.index2 = f[11].as<int32_t>(), op.index3 = f[12].as<int32_t>();
  }
  return OperationList(root.via.array.ptr[0].as<uint32_t>(), out);
}

inline void BM_Msgpack_OperationList_Encode(benchmark::State& state) {
  msgpack::sbuffer buffer;
  MsgpackEncode(List(), buffer);
  if (!Same(MsgpackDecode(buffer.data(), buffer.size()), List())) return state.SkipWithError("decoded list differs");
  for (auto _ : state) {
    // List() is already built by now, so calling it here costs little more than the check of its
    // static.
    MsgpackEncode(List(), buffer);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.counters["bytes"] = static_cast<double>(buffer.size());
}
inline void BM_Msgpack_OperationList_Decode(benchmark::State& state) {
  msgpack::sbuffer buffer;
  MsgpackEncode(List(), buffer);
  if (!Same(MsgpackDecode(buffer.data(), buffer.size()), List())) return state.SkipWithError("decoded list differs");
  for (auto _ : state) {
    OperationList back = MsgpackDecode(buffer.data(), buffer.size());
    benchmark::DoNotOptimize(back.operations.data());
  }
  state.counters["bytes"] = static_cast<double>(buffer.size());
}
inline void BM_Msgpack_OperationList_RoundTrip(benchmark::State& state) {
  msgpack::sbuffer buffer;
  // The buffer is shared by the iterations, but the unpacked objects and the decoded list are new
  // in each.
  for (auto _ : state) {
    MsgpackEncode(List(), buffer);
    OperationList back = MsgpackDecode(buffer.data(), buffer.size());
    benchmark::DoNotOptimize(back.operations.data());
  }
}
BENCHMARK(BM_Msgpack_OperationList_Encode);
BENCHMARK(BM_Msgpack_OperationList_Decode);
BENCHMARK(BM_Msgpack_OperationList_RoundTrip);
#endif

}  // namespace fast2_bench
