#include "serialize/net_convert_fast.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/text/to_text.h"
#include "runtime/buffers/segment_guard.h"
#include "runtime/logging/n_debug.h"
#include "serialize/net_convert_binary.h"
#include "serialize/payload_head.h"
#include "serialize/serialize_types.h"

namespace Net::Serialize {

namespace {

using System::Segment;
using System::SegmentGuard;

constexpr uint16_t kBuiltInCount = 79;

struct Tables {
  std::unordered_map<uint16_t, const Type*> types;
  std::unordered_map<const Type*, uint16_t> types1;
  // The same entries again, by index for the decoder and by the dense
  // type id (index + 1; 0 for none) for the encoder.
  std::array<const Type*, 256> byIndex{};
  std::vector<uint16_t> byTypeId;
};

// Snapshots are published whole and never freed, so a reader needs no lock.
struct State {
  std::mutex writer;
  std::atomic<const Tables*> current{nullptr};
  std::vector<std::unique_ptr<Tables>> retired;

  // Under `writer`.
  void Publish(std::unique_ptr<Tables> next) {
    current.store(next.get(), std::memory_order_release);
    retired.push_back(std::move(next));
  }
  Tables Copy() const {
    const Tables* t = current.load(std::memory_order_relaxed);
    return t != nullptr ? *t : Tables();
  }
};

State& S() {
  static State* s = new State();
  return *s;
}

// Under `writer`: `into` plus one type, or a raise that changes nothing.
void Insert(Tables& into, const Type* type) {
  if (into.types1.contains(type)) throw GeneralError("已经添加" + type->FullName() + "键，不需要添加了!");
  const auto index = static_cast<uint16_t>(into.types1.size() % 256);
  if (into.types.contains(index))
    throw ArgumentError("An item with the same key has already been added. Key: " + ToText(index));
  into.types.emplace(index, type);
  into.types1.emplace(type, index);
  into.byIndex[index] = type;
  const auto id = static_cast<size_t>(type->Id());
  if (into.byTypeId.size() <= id) into.byTypeId.resize(id + 1, 0);
  into.byTypeId[id] = static_cast<uint16_t>(index + 1);
}

// NetConvertBinary's built-in entries, in their order.
void AddBuiltIns(Tables& into) {
  for (uint16_t i = 0; i < kBuiltInCount; ++i) {
    const Type* t = NetConvertBinary::IndexToType(i);
    if (t == nullptr) throw InvalidOperationError("NetConvertBinary has no built-in type " + ToText(i));
    Insert(into, t);
  }
}

// Under `writer`: a fresh table of the built-in types.
void InitLocked() {
  auto next = std::make_unique<Tables>();
  AddBuiltIns(*next);
  S().Publish(std::move(next));
}

const Tables& Current() {
  State& s = S();
  if (const Tables* t = s.current.load(std::memory_order_acquire)) return *t;
  // The built-in types come from the serialize module; never load it under
  // our lock, which a module build could otherwise wait on.
  SerializeTypesModule();
  NetConvertBinary::Current();
  std::lock_guard<std::mutex> lock(s.writer);
  if (s.current.load(std::memory_order_relaxed) == nullptr) InitLocked();
  return *s.current.load(std::memory_order_relaxed);
}

// Registers each type in order; a raise keeps those before it.
template <typename Pick>
void AddTypes(const Module* assembly, Pick pick) {
  if (assembly == nullptr) throw ArgumentNullError("assembly");
  for (const Type* t : assembly->Types())
    if (!t->IsAbstract() && pick(t)) NetConvertFast::AddSerializeType(t);
}

const Type* DBNullType() {
  static const Type* const t = Registry::DBNullType();
  return t;
}

uint16_t IndexOf(const Tables& t, const Type* type) {
  if (type != nullptr) {
    const auto id = static_cast<size_t>(type->Id());
    if (id < t.byTypeId.size() && t.byTypeId[id] != 0) return static_cast<uint16_t>(t.byTypeId[id] - 1);
  }
  const std::string name = type != nullptr ? type->FullName() : std::string();
  throw IOError("参数类型:[" + name + "]没有被注册! 请使用NetConvertFast.AddSerializeType<" + name +
                ">()添加序列化类型! 双端都要添加");
}

}  // namespace

const std::unordered_map<uint16_t, const Type*>& NetConvertFast::Types() { return Current().types; }
const std::unordered_map<const Type*, uint16_t>& NetConvertFast::Types1() { return Current().types1; }

void NetConvertFast::Init() {
  Current();
  std::lock_guard<std::mutex> lock(S().writer);
  InitLocked();
}

void NetConvertFast::AddNetworkBaseType() {
  Current();
  State& s = S();
  std::lock_guard<std::mutex> lock(s.writer);
  auto next = std::make_unique<Tables>(s.Copy());
  AddBuiltIns(*next);
  s.Publish(std::move(next));
}

void NetConvertFast::AddSerializeType(const Type* type) {
  if (type == nullptr) throw ArgumentNullError("type");
  Current();
  State& s = S();
  std::lock_guard<std::mutex> lock(s.writer);
  auto next = std::make_unique<Tables>(s.Copy());
  Insert(*next, type);
  s.Publish(std::move(next));
}

void NetConvertFast::AddAssembly(const Module* assembly) {
  AddTypes(assembly, [](const Type*) { return true; });
}

void NetConvertFast::AddNameSpaceTypes(const Module* assembly, std::string_view nameSpace) {
  AddTypes(assembly, [nameSpace](const Type* t) { return t->Namespace() == nameSpace; });
}

uint16_t NetConvertFast::GetTypeHash(const Type* type) { return IndexOf(Current(), type); }

const Type* NetConvertFast::GetTypeHash(uint16_t hashCode) {
  const Tables& t = Current();
  if (auto it = t.types.find(hashCode); it != t.types.end()) return it->second;
  NDebug::LogError("找不到哈希代码类型:" + ToText(hashCode) +
                   ", 类型太复杂时需要使用 NetConvertOld.AddSerializeType(type) 添加类型后再进行系列化!");
  return nullptr;
}

Net::Array<uint8_t> NetConvertFast::Serialize(const Share::RPCModel& model, bool recordType) {
  const Tables& tables = Current();
  if (model.pars.IsNull()) Net::detail::ThrowNullReference();
  const Type* const dbNullType = DBNullType();
  const uint16_t dbNull = tables.types1.at(dbNullType);
  SegmentGuard segment = SegmentGuard::Take();
  Segment& s = *segment;
  detail::WriteHead(s, model.func, model.methodHash);
  for (const Object& par : model.pars) {
    // A null, or the null marker itself, is the marker's index alone.
    if (par.IsNull() || par.GetType() == dbNullType) {
      s.Write(dbNull);
      continue;
    }
    const Type* type = par.GetType();
    s.Write(IndexOf(tables, type));
    NetConvertBinary::WriteObject(s, type, par, recordType, true);
  }
  return s.ToArray(false, false);
}

Share::FuncData NetConvertFast::Deserialize(const Net::Array<uint8_t>& buffer, int32_t index, int32_t count,
                                            bool recordType) {
  Share::FuncData fdata;
  try {
    const Tables& tables = Current();
    const std::shared_ptr<Segment> segment = System::UnpooledSegment(buffer, index, count);
    Segment& s = *segment;
    const int64_t end = static_cast<int64_t>(s.Offset()) + s.Count();
    detail::ReadHead(s, end, fdata);
    std::vector<Object> pars;
    pars.reserve(8);
    while (s.Position() < end) {
      const uint16_t typeIndex = s.ReadUInt16();
      detail::CheckEnd(s, end);
      const Type* type = typeIndex < tables.byIndex.size() ? tables.byIndex[typeIndex] : nullptr;
      if (type == nullptr) type = GetTypeHash(typeIndex);
      if (type == nullptr) {
        fdata.error = true;
        break;
      }
      if (type == DBNullType()) {
        pars.emplace_back();
        continue;
      }
      Object value = NetConvertBinary::ReadObject(s, type, recordType, true);
      detail::CheckEnd(s, end);
      pars.push_back(std::move(value));
    }
    Net::Array<Object> out(static_cast<int32_t>(pars.size()));
    std::move(pars.begin(), pars.end(), out.begin());
    fdata.pars = std::move(out);
  } catch (const std::exception& e) {
    NDebug::LogError("反序列化:" + ExceptionText(e));
    fdata.pars = nullptr;
    fdata.error = true;
  }
  return fdata;
}

}  // namespace Net::Serialize
