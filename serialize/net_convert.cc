#include "serialize/net_convert.h"

#include <string>
#include <utility>
#include <vector>

#include "platform/core/errors.h"
#include "platform/reflection/registry.h"
#include "runtime/buffers/segment_guard.h"
#include "runtime/logging/n_debug.h"
#include "runtime/util/assembly_helper.h"
#include "serialize/net_convert_binary.h"
#include "serialize/payload_head.h"

namespace Net::Serialize {

namespace {

constexpr std::string_view kDBNullName = "System.DBNull";

// Whether a decoder may build a value of a type the peer named: values
// without the object type code (numbers, text, dates, enumerations, the
// null tag) and collections of such types pass; a class or struct must be
// registered wire-constructible with a parameterless constructor.
bool WireAllowed(const Net::Type* t) {
  if (t == nullptr) return false;
  if (t->Code() != TypeCode::Object) return true;
  if (t->IsArray()) return WireAllowed(t->ElementType());
  if (t->Collection() == CollectionKind::List || t->Collection() == CollectionKind::Dictionary) {
    for (const Net::Type* a : t->GenericArguments())
      if (!WireAllowed(a)) return false;
    return true;
  }
  if (!t->IsWireConstructible() || t->IsAbstract()) return false;
  return t->IsValueType() || t->DefaultConstructor() != nullptr;
}

}  // namespace

Net::Array<uint8_t> NetConvert::Serialize(const Share::RPCModel& model, const Net::Array<uint8_t>& flag,
                                          bool recordType) {
  if (model.pars.IsNull()) throw NullReferenceError("Object reference not set to an instance of an object.");
  System::SegmentGuard g = System::SegmentGuard::Take();
  System::Segment& s = *g;
  if (!flag.IsNull()) s.Write(flag, 0, flag.Length());
  detail::WriteHead(s, model.func, model.methodHash);
  for (const Net::Object& p : model.pars) {
    if (p.IsNull() || p.GetType() == Registry::DBNullType()) {
      s.Write(kDBNullName);
      continue;
    }
    s.Write(std::string_view(p.GetType()->FullName()));
    // A failed body is logged there; the whole payload is dropped, since
    // the receiver would misread every later parameter.
    if (!NetConvertBinary::SerializeObject(s, p, recordType, true)) return Net::Array<uint8_t>(0);
  }
  return s.ToArray(false, false);
}

Share::FuncData NetConvert::Deserialize(const Net::Array<uint8_t>& buffer, int32_t index, int32_t count,
                                        bool recordType) {
  Share::FuncData fd;
  try {
    std::shared_ptr<System::Segment> s = System::UnpooledSegment(buffer, index, count);
    const int64_t end = static_cast<int64_t>(index) + count;
    detail::ReadHead(*s, end, fd);
    std::vector<Net::Object> pars;
    while (s->Position() < end) {
      const std::string typeName = s->ReadString();
      detail::CheckEnd(*s, end);
      const Net::Type* t = Net::Helper::AssemblyHelper::GetType(typeName);
      if (t == nullptr || !WireAllowed(t)) {
        fd.error = true;
        break;
      }
      if (t == Registry::DBNullType()) {
        pars.emplace_back();
        continue;
      }
      if (recordType) {
        s->ReadUInt16();  // the sender's index; the name decides the type
        detail::CheckEnd(*s, end);
      }
      pars.push_back(NetConvertBinary::ReadObject(*s, t, recordType, true));
    }
    fd.pars = Net::Array<Net::Object>::FromSpan(pars);
  } catch (const std::exception& e) {
    NDebug::LogError(std::string("反序列化:") + e.what());
    fd.pars = nullptr;
    fd.error = true;
  }
  return fd;
}

Share::FuncData NetConvert::Deserialize(const Net::Array<uint8_t>& buffer, bool recordType) {
  return Deserialize(buffer, 0, buffer.IsNull() ? 0 : buffer.Length(), recordType);
}

}  // namespace Net::Serialize
