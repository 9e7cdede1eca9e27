// NetConvertFast::Deserialize over a table with registered sample types
// (Game.Item, Game.Node, which nests itself, and Game.Hero). The first input
// byte chooses where the payload (the rest) sits in a larger array, followed
// by the input again; both decodes must agree with the decode of the payload
// in an array of its own. A pooled segment dropped without Push aborts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/engine/console.h"
#include "runtime/buffers/buffer_pool.h"
#include "serialize/net_convert_fast.h"
#include "serialize/testdata/clone_types.h"

namespace {

void Abort(std::string_view) { std::abort(); }

bool Setup() {
  Net::System::BufferPool::Log(true);
  Net::System::BufferPool::SetErrorLog(&Abort);
  Engine::ProcessConsole().EchoToStderr(false);
  Net::Serialize::CloneTest::CloneTestTypesModule();
  using Net::Serialize::NetConvertFast;
  NetConvertFast::Init();
  NetConvertFast::AddSerializeType<std::shared_ptr<Net::Serialize::CloneTest::Item>>();
  NetConvertFast::AddSerializeType<std::shared_ptr<Net::Serialize::CloneTest::Node>>();
  NetConvertFast::AddSerializeType<std::shared_ptr<Net::Serialize::CloneTest::Hero>>();
  return true;
}

bool Same(const Net::Share::FuncData& a, const Net::Share::FuncData& b) {
  return a.error == b.error && a.name == b.name && a.hash == b.hash && a.pars.IsNull() == b.pars.IsNull() &&
         (a.pars.IsNull() || a.pars.Length() == b.pars.Length());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = Setup();
  (void)ready;
  if (size == 0) return 0;
  using Net::Serialize::NetConvertFast;
  const int32_t count = static_cast<int32_t>(size - 1);
  const auto own = Net::Array<uint8_t>::FromVector(std::vector<uint8_t>(data + 1, data + size));
  const Net::Share::FuncData alone = NetConvertFast::Deserialize(own, 0, count);

  const int32_t at = data[0] % 32;
  std::vector<uint8_t> big(static_cast<size_t>(at), 0x02);
  big.insert(big.end(), data + 1, data + size);
  big.insert(big.end(), data, data + size);
  const auto window = Net::Array<uint8_t>::FromVector(std::move(big));
  const Net::Share::FuncData inside = NetConvertFast::Deserialize(window, at, count);
  if (!Same(alone, inside)) std::abort();
  Engine::ProcessConsole().Clear();
  return 0;
}
