// The RPC model codecs against protobuf and msgpack-c on one record: an RPC
// named "Move" with an int, a float, a string, a Net.Vector3, a
// Net.Quaternion, a 64-byte array and one Operation. Each side encodes the
// same content in its fastest ordinary use (reused messages and buffers);
// before timing, each decodes its own encoding once and the result is
// checked against the input. Encode and decode are timed apart and
// together; "bytes" is the payload size. The ratios at the end are our
// time over each peer's (target for NetConvertBinary and NetConvertFast
// encode plus decode against msgpack-c: at most 1.0; NetConvert carries type
// names as text and has no target).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bench/fast2_rows.h"
#include "bench/ratio_reporter.h"
#include "runtime/math/quaternion.h"
#include "runtime/math/vector3.h"
#include "serialize/net_convert.h"
#include "serialize/net_convert_binary.h"
#include "serialize/net_convert_fast.h"
#include "serialize/net_convert_fast2.h"
#include "serialize/operation.h"
#include "serialize/rpc_model.h"
#include "serialize/serialize_types.h"
#if BRENNICK_HAVE_PROTOBUF
#include "proto/serializers.pb.h"
#endif
#if BRENNICK_HAVE_MSGPACK
#include <msgpack.hpp>
#endif

namespace {

using Net::Serialize::NetConvert;
using Net::Serialize::NetConvertBinary;
using Net::Serialize::NetConvertFast;
using Net::Share::FuncData;
using Net::Share::Operation;
using Net::Share::RPCModel;

// The record's content, shared by every side.
struct Content {
  std::string func = "Move";
  int32_t i = 123456;
  float f = 1.5f;
  std::string s = "hello, world";
  Net::Vector3 v{1.0f, 2.5f, -3.0f};
  Net::Quaternion q{0.0f, 0.7071068f, 0.0f, 0.7071068f};
  std::vector<uint8_t> data = [] {
    std::vector<uint8_t> d(64);
    for (size_t k = 0; k < d.size(); ++k) d[k] = static_cast<uint8_t>(k * 7 + 1);
    return d;
  }();
  Operation op = [] {
    Operation o(101, std::string("player"), Net::Vector3(10, 0, 5), Net::Quaternion(0, 0, 0, 1));
    o.identity = 42;
    o.uid = 10001;
    o.index = 3;
    return o;
  }();
};

const Content& C() {
  static const Content c;
  return c;
}

bool SameVector(const Net::Vector3& a, const Net::Vector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
bool SameQuat(const Net::Quaternion& a, const Net::Quaternion& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
bool SameOperation(const Operation& a, const Operation& b) {
  return a.cmd == b.cmd && a.name == b.name && SameVector(a.position, b.position) && SameQuat(a.rotation, b.rotation) &&
         SameVector(a.direction, b.direction) && a.identity == b.identity && a.uid == b.uid && a.index == b.index;
}

// ---- ours ----

void SetUpOurs() {
  static const bool once = [] {
    Net::Serialize::SerializeTypesModule();
    NetConvertBinary::Init();
    return true;
  }();
  (void)once;
}

RPCModel OurModel() {
  SetUpOurs();
  const Content& c = C();
  Net::Array<uint8_t> data = Net::Array<uint8_t>::FromSpan(c.data);
  return RPCModel(1, c.func,
                  Net::Array<Net::Object>{Net::Object::Box(c.i), Net::Object::Box(c.f), Net::Object::Box(c.s),
                                          Net::Object::Box(c.v), Net::Object::Box(c.q), Net::Object::Box(data),
                                          Net::Object::Box(c.op)});
}

bool OursEqual(const FuncData& fd) {
  const Content& c = C();
  if (fd.error || fd.name != c.func || fd.pars.IsNull() || fd.pars.Length() != 7) return false;
  Net::Array<uint8_t> data = fd.pars[5].To<Net::Array<uint8_t>>();
  return fd.pars[0].To<int32_t>() == c.i && fd.pars[1].To<float>() == c.f && fd.pars[2].To<std::string>() == c.s &&
         SameVector(fd.pars[3].To<Net::Vector3>(), c.v) && SameQuat(fd.pars[4].To<Net::Quaternion>(), c.q) &&
         data.Length() == 64 && std::memcmp(data.data(), c.data.data(), 64) == 0 &&
         SameOperation(fd.pars[6].To<Operation>(), c.op);
}

struct BinaryCodec {
  static Net::Array<uint8_t> Encode(const RPCModel& m) { return NetConvertBinary::SerializeModel(m); }
  static FuncData Decode(const Net::Array<uint8_t>& b) { return NetConvertBinary::DeserializeModel(b, 0, b.Length()); }
};
struct Fast2Codec {
  static Net::Array<uint8_t> Encode(const RPCModel& m) { return Net::Serialize::NetConvertFast2::SerializeModel(m); }
  static FuncData Decode(const Net::Array<uint8_t>& b) {
    return Net::Serialize::NetConvertFast2::DeserializeModel(Net::System::UnpooledSegment(b, 0, b.Length()));
  }
};
struct NameCodec {
  static Net::Array<uint8_t> Encode(const RPCModel& m) { return NetConvert::Serialize(m); }
  static FuncData Decode(const Net::Array<uint8_t>& b) { return NetConvert::Deserialize(b, 0, b.Length()); }
};

template <typename Codec>
bool CheckOurs(benchmark::State& state, const RPCModel& model, Net::Array<uint8_t>& bytes) {
  SetUpOurs();
  bytes = Codec::Encode(model);
  if (bytes.Length() == 0 || !OursEqual(Codec::Decode(bytes))) {
    state.SkipWithError("decoded record differs from the input");
    return false;
  }
  state.counters["bytes"] = bytes.Length();
  return true;
}

template <typename Codec>
void OursEncode(benchmark::State& state) {
  const RPCModel model = OurModel();
  Net::Array<uint8_t> bytes;
  if (!CheckOurs<Codec>(state, model, bytes)) return;
  for (auto _ : state) benchmark::DoNotOptimize(Codec::Encode(model));
}
template <typename Codec>
void OursDecode(benchmark::State& state) {
  const RPCModel model = OurModel();
  Net::Array<uint8_t> bytes;
  if (!CheckOurs<Codec>(state, model, bytes)) return;
  for (auto _ : state) benchmark::DoNotOptimize(Codec::Decode(bytes));
}
template <typename Codec>
void OursEncodeDecode(benchmark::State& state) {
  const RPCModel model = OurModel();
  Net::Array<uint8_t> bytes;
  if (!CheckOurs<Codec>(state, model, bytes)) return;
  for (auto _ : state) benchmark::DoNotOptimize(Codec::Decode(Codec::Encode(model)));
}

void BM_Binary_Encode(benchmark::State& s) { OursEncode<BinaryCodec>(s); }
void BM_Binary_Decode(benchmark::State& s) { OursDecode<BinaryCodec>(s); }
void BM_Binary_EncodeDecode(benchmark::State& s) { OursEncodeDecode<BinaryCodec>(s); }
void BM_Fast2_Encode(benchmark::State& s) { OursEncode<Fast2Codec>(s); }
void BM_Fast2_Decode(benchmark::State& s) { OursDecode<Fast2Codec>(s); }
void BM_Fast2_EncodeDecode(benchmark::State& s) { OursEncodeDecode<Fast2Codec>(s); }
void BM_NetConvert_Encode(benchmark::State& s) { OursEncode<NameCodec>(s); }
void BM_NetConvert_Decode(benchmark::State& s) { OursDecode<NameCodec>(s); }
void BM_NetConvert_EncodeDecode(benchmark::State& s) { OursEncodeDecode<NameCodec>(s); }
BENCHMARK(BM_Binary_Encode);
BENCHMARK(BM_Binary_Decode);
BENCHMARK(BM_Binary_EncodeDecode);
BENCHMARK(BM_Fast2_Encode);
BENCHMARK(BM_Fast2_Decode);
BENCHMARK(BM_Fast2_EncodeDecode);
BENCHMARK(BM_NetConvert_Encode);
BENCHMARK(BM_NetConvert_Decode);
BENCHMARK(BM_NetConvert_EncodeDecode);

// NetConvertFast: the record's types are all built-in, so no registration.
struct FastCodec {
  static Net::Array<uint8_t> Encode(const RPCModel& m) { return NetConvertFast::Serialize(m); }
  static FuncData Decode(const Net::Array<uint8_t>& b) { return NetConvertFast::Deserialize(b, 0, b.Length()); }
};
void BM_Fast_Encode(benchmark::State& s) { OursEncode<FastCodec>(s); }
void BM_Fast_Decode(benchmark::State& s) { OursDecode<FastCodec>(s); }
void BM_Fast_EncodeDecode(benchmark::State& s) { OursEncodeDecode<FastCodec>(s); }
BENCHMARK(BM_Fast_Encode);
BENCHMARK(BM_Fast_Decode);
BENCHMARK(BM_Fast_EncodeDecode);

// ---- protobuf ----
#if BRENNICK_HAVE_PROTOBUF
using brennick::bench::RpcCall;

void FillVec(brennick::bench::Vec3* p, const Net::Vector3& v) {
  p->set_x(v.x);
  p->set_y(v.y);
  p->set_z(v.z);
}
void FillQuat(brennick::bench::Quat* p, const Net::Quaternion& q) {
  p->set_x(q.x);
  p->set_y(q.y);
  p->set_z(q.z);
  p->set_w(q.w);
}
Net::Vector3 ToVec(const brennick::bench::Vec3& p) { return {p.x(), p.y(), p.z()}; }
Net::Quaternion ToQuat(const brennick::bench::Quat& p) { return {p.x(), p.y(), p.z(), p.w()}; }

// Fills the reused message from the content (what a sender does per call).
void FillProto(RpcCall& m) {
  const Content& c = C();
  m.set_func(c.func);
  m.set_i(c.i);
  m.set_f(c.f);
  m.set_s(c.s);
  FillVec(m.mutable_v(), c.v);
  FillQuat(m.mutable_q(), c.q);
  m.set_data(c.data.data(), c.data.size());
  auto* op = m.mutable_op();
  op->set_cmd(c.op.cmd);
  op->set_cmd1(c.op.cmd1);
  op->set_cmd2(c.op.cmd2);
  op->set_name(c.op.name.value_or(std::string()));
  FillVec(op->mutable_position(), c.op.position);
  FillQuat(op->mutable_rotation(), c.op.rotation);
  FillVec(op->mutable_direction(), c.op.direction);
  op->set_identity(c.op.identity);
  op->set_uid(c.op.uid);
  op->set_index(c.op.index);
}

bool ProtoEqual(const RpcCall& m) {
  const Content& c = C();
  Operation op;
  op.cmd = static_cast<uint8_t>(m.op().cmd());
  op.name = m.op().name();
  op.position = ToVec(m.op().position());
  op.rotation = ToQuat(m.op().rotation());
  op.direction = ToVec(m.op().direction());
  op.identity = m.op().identity();
  op.uid = m.op().uid();
  op.index = m.op().index();
  return m.func() == c.func && m.i() == c.i && m.f() == c.f && m.s() == c.s && SameVector(ToVec(m.v()), c.v) &&
         SameQuat(ToQuat(m.q()), c.q) && m.data().size() == 64 &&
         std::memcmp(m.data().data(), c.data.data(), 64) == 0 && SameOperation(op, c.op);
}

struct ProtoSide {
  RpcCall out, in;
  std::string buf;
  bool Check(benchmark::State& state) {
    FillProto(out);
    out.SerializeToString(&buf);
    if (!in.ParseFromString(buf) || !ProtoEqual(in)) {
      state.SkipWithError("decoded record differs from the input");
      return false;
    }
    state.counters["bytes"] = static_cast<double>(buf.size());
    return true;
  }
  void Encode() {
    FillProto(out);
    out.SerializeToString(&buf);
  }
  void Decode() { in.ParseFromString(buf); }
};

void BM_Protobuf_Encode(benchmark::State& state) {
  ProtoSide p;
  if (!p.Check(state)) return;
  for (auto _ : state) {
    p.Encode();
    benchmark::DoNotOptimize(p.buf.data());
  }
}
void BM_Protobuf_Decode(benchmark::State& state) {
  ProtoSide p;
  if (!p.Check(state)) return;
  for (auto _ : state) {
    p.Decode();
    benchmark::DoNotOptimize(&p.in);
  }
}
void BM_Protobuf_EncodeDecode(benchmark::State& state) {
  ProtoSide p;
  if (!p.Check(state)) return;
  for (auto _ : state) {
    p.Encode();
    p.Decode();
    benchmark::DoNotOptimize(&p.in);
  }
}
BENCHMARK(BM_Protobuf_Encode);
BENCHMARK(BM_Protobuf_Decode);
BENCHMARK(BM_Protobuf_EncodeDecode);
#endif

// ---- msgpack-c ----
#if BRENNICK_HAVE_MSGPACK
struct MpVec3 {
  float x = 0, y = 0, z = 0;
  MSGPACK_DEFINE(x, y, z);
};
struct MpQuat {
  float x = 0, y = 0, z = 0, w = 0;
  MSGPACK_DEFINE(x, y, z, w);
};
struct MpOperation {
  uint8_t cmd = 0, cmd1 = 0, cmd2 = 0;
  std::string name;
  MpVec3 position;
  MpQuat rotation;
  MpVec3 direction;
  int32_t identity = 0, uid = 0, index = 0, index1 = 0, index2 = 0, index3 = 0;
  std::vector<char> buffer;
  std::string name1, name2;
  MSGPACK_DEFINE(cmd, cmd1, cmd2, name, position, rotation, direction, identity, uid, index, index1, index2, index3,
                 buffer, name1, name2);
};
struct MpCall {
  std::string func;
  int32_t i = 0;
  float f = 0;
  std::string s;
  MpVec3 v;
  MpQuat q;
  std::vector<char> data;
  MpOperation op;
  MSGPACK_DEFINE(func, i, f, s, v, q, data, op);
};

MpVec3 ToMp(const Net::Vector3& v) { return {v.x, v.y, v.z}; }
MpQuat ToMp(const Net::Quaternion& q) { return {q.x, q.y, q.z, q.w}; }

// Fills the reused record from the content (what a sender does per call).
void FillMp(MpCall& m) {
  const Content& c = C();
  m.func = c.func;
  m.i = c.i;
  m.f = c.f;
  m.s = c.s;
  m.v = ToMp(c.v);
  m.q = ToMp(c.q);
  m.data.assign(c.data.begin(), c.data.end());
  m.op.cmd = c.op.cmd;
  m.op.name = c.op.name.value_or(std::string());
  m.op.position = ToMp(c.op.position);
  m.op.rotation = ToMp(c.op.rotation);
  m.op.direction = ToMp(c.op.direction);
  m.op.identity = c.op.identity;
  m.op.uid = c.op.uid;
  m.op.index = c.op.index;
}

bool MpEqual(const MpCall& m) {
  const Content& c = C();
  auto sameV = [](const MpVec3& a, const Net::Vector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
  auto sameQ = [](const MpQuat& a, const Net::Quaternion& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
  };
  return m.func == c.func && m.i == c.i && m.f == c.f && m.s == c.s && sameV(m.v, c.v) && sameQ(m.q, c.q) &&
         m.data.size() == 64 && std::memcmp(m.data.data(), c.data.data(), 64) == 0 && m.op.cmd == c.op.cmd &&
         m.op.name == c.op.name && sameV(m.op.position, c.op.position) && sameQ(m.op.rotation, c.op.rotation) &&
         m.op.identity == c.op.identity && m.op.uid == c.op.uid && m.op.index == c.op.index;
}

struct MpSide {
  MpCall out, in;
  msgpack::sbuffer buf;
  msgpack::object_handle oh;
  bool Check(benchmark::State& state) {
    Encode();
    Decode();
    if (!MpEqual(in)) {
      state.SkipWithError("decoded record differs from the input");
      return false;
    }
    state.counters["bytes"] = static_cast<double>(buf.size());
    return true;
  }
  void Encode() {
    FillMp(out);
    buf.clear();
    msgpack::pack(buf, out);
  }
  void Decode() {
    msgpack::unpack(oh, buf.data(), buf.size());
    oh.get().convert(in);
  }
};

void BM_Msgpack_Encode(benchmark::State& state) {
  MpSide p;
  if (!p.Check(state)) return;
  for (auto _ : state) {
    p.Encode();
    benchmark::DoNotOptimize(p.buf.data());
  }
}
void BM_Msgpack_Decode(benchmark::State& state) {
  MpSide p;
  if (!p.Check(state)) return;
  for (auto _ : state) {
    p.Decode();
    benchmark::DoNotOptimize(&p.in);
  }
}
void BM_Msgpack_EncodeDecode(benchmark::State& state) {
  MpSide p;
  if (!p.Check(state)) return;
  for (auto _ : state) {
    p.Encode();
    p.Decode();
    benchmark::DoNotOptimize(&p.in);
  }
}
BENCHMARK(BM_Msgpack_Encode);
BENCHMARK(BM_Msgpack_Decode);
BENCHMARK(BM_Msgpack_EncodeDecode);
#endif

}  // namespace

BRENNICK_BENCH_MAIN({{"BM_Binary_EncodeDecode", "BM_Msgpack_EncodeDecode"},
                     {"BM_Binary_Encode", "BM_Msgpack_Encode"},
                     {"BM_Binary_Decode", "BM_Msgpack_Decode"},
                     {"BM_Binary_EncodeDecode", "BM_Protobuf_EncodeDecode"},
                     {"BM_Binary_Encode", "BM_Protobuf_Encode"},
                     {"BM_Binary_Decode", "BM_Protobuf_Decode"},
                     {"BM_NetConvert_EncodeDecode", "BM_Msgpack_EncodeDecode"},
                     {"BM_NetConvert_EncodeDecode", "BM_Protobuf_EncodeDecode"},
                     {"BM_Fast_EncodeDecode", "BM_Msgpack_EncodeDecode"},
                     {"BM_Fast_Encode", "BM_Msgpack_Encode"},
                     {"BM_Fast_Decode", "BM_Msgpack_Decode"},
                     {"BM_Fast_EncodeDecode", "BM_Protobuf_EncodeDecode"},
                     {"BM_Fast_EncodeDecode", "BM_Binary_EncodeDecode"},
                     {"BM_Fast2_EncodeDecode", "BM_Protobuf_EncodeDecode"},
                     {"BM_Fast2_EncodeDecode", "BM_Msgpack_EncodeDecode"},
                     {"BM_Fast2_OperationList_Encode", "BM_Protobuf_OperationList_Encode"},
                     {"BM_Fast2_OperationList_Decode", "BM_Protobuf_OperationList_Decode"},
                     {"BM_Fast2_OperationList_RoundTrip", "BM_Protobuf_OperationList_RoundTrip"},
                     {"BM_Fast2_OperationList_Encode", "BM_Msgpack_OperationList_Encode"},
                     {"BM_Fast2_OperationList_Decode", "BM_Msgpack_OperationList_Decode"},
                     {"BM_Fast2_OperationList_RoundTrip", "BM_Msgpack_OperationList_RoundTrip"},
                     {"BM_Binary_OperationList_RoundTrip", "BM_Protobuf_OperationList_RoundTrip"},
                     {"BM_Binary_OperationList_RoundTrip", "BM_Msgpack_OperationList_RoundTrip"}})
