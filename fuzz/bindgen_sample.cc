// DeserializeObject of the bind generator's sample types, through the
// generated binds (NetConvertFast2, the module's table) and through the
// binds built from the descriptions. The first byte picks the type, the
// second where the payload sits inside a larger array; the rest is the
// payload. Decoding the payload alone and as that window must agree, and
// the two kinds of bind must agree: both fail, or both succeed and write
// the same bytes again.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "runtime/buffers/buffer_pool.h"
#include "runtime/buffers/segment_guard.h"
#include "serialize/bindgen/dynamic_bind.h"
#include "serialize/bindgen/testdata/sample_binds.h"
#include "serialize/net_convert_fast2.h"

namespace {

using Net::Serialize::DynamicBinds;
using Net::Serialize::NetConvertFast2;
using Net::System::Segment;

void Check(bool ok) {
  if (!ok) std::abort();
}

constexpr const char* kTypes[] = {
    "Game.Player", "Game.Item", "Game.Stats", "Game.Grade",  "Game.Outer+Inner",
    "Game.Node",   "Game.Hero", "Game.Pack",  "Game.Item[]", "System.Collections.Generic.List`1[Game.Node]"};

const DynamicBinds& Dynamic() {
  static const DynamicBinds binds = [] {
    std::vector<const Net::Type*> types;
    for (int i = 0; i < 7; ++i) types.push_back(Net::Registry::FindType(kTypes[i]));
    return DynamicBinds::Make(types);
  }();
  return binds;
}

void Setup() {
  static const bool done = [] {
    Net::System::BufferPool::Log(true);
    Net::System::BufferPool::SetErrorLog([](std::string_view) { std::abort(); });
    Sample::SampleModuleWithBinds();
    NetConvertFast2::Init();
    Check(Dynamic().problems.empty());
    return true;
  }();
  (void)done;
}

struct Result {
  bool ok = false;
  std::vector<uint8_t> again;  // the value written again by the generated bind
};

std::vector<uint8_t> Again(const Net::Object& value) {
  auto s = NetConvertFast2::SerializeObject(value);
  std::vector<uint8_t> out(s->Buffer().data(), s->Buffer().data() + s->Count());
  Net::System::BufferPool::Push(s);
  return out;
}

Result Generated(const Net::Type* type, const std::shared_ptr<Segment>& s) {
  Result r;
  try {
    r.again = Again(NetConvertFast2::DeserializeObject(type, s, false));
    r.ok = true;
  } catch (const std::exception&) {
  }
  return r;
}

Result Described(const Net::Type* type, const std::shared_ptr<Segment>& s) {
  Result r;
  const auto bind = Dynamic().Find(type);
  if (bind == nullptr) return r;
  try {
    Net::Object v = bind->ReadValue(*s);
    Net::Serialize::CheckWindow(*s);
    r.again = Again(v);
    r.ok = true;
  } catch (const std::exception&) {
  }
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Setup();
  if (size < 2) return 0;
  const Net::Type* type = Net::Registry::FindType(kTypes[data[0] % std::size(kTypes)]);
  const size_t before = data[1] % 8;
  const auto n = static_cast<int32_t>(size - 2);
  Net::Array<uint8_t> alone(n);
  std::copy(data + 2, data + size, alone.data());
  Net::Array<uint8_t> inside(n + static_cast<int32_t>(before) + 8);
  std::fill(inside.begin(), inside.end(), uint8_t{0x01});
  std::copy(data + 2, data + size, inside.data() + before);

  const Result a = Generated(type, Net::System::UnpooledSegment(alone, 0, n));
  const Result b = Generated(type, Net::System::UnpooledSegment(inside, static_cast<int32_t>(before), n));
  Check(a.ok == b.ok && a.again == b.again);
  if (Dynamic().Find(type) != nullptr) {
    const Result c = Described(type, Net::System::UnpooledSegment(inside, static_cast<int32_t>(before), n));
    Check(a.ok == c.ok && a.again == c.again);
  }
  return 0;
}
