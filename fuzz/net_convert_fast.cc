// NetConvertFast.Deserialize over received payloads, with and without
// recordType, over a table with registered sample types (Game.Item,
// Game.Node, which nests itself, Game.Hero, then the serializers' test
// types); alone and as a window of a larger array.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "serialize/net_convert_fast.h"
#include "serialize/testdata/clone_types.h"
#include "serialize/testdata/fuzz_support.h"

namespace {

void SetUp() {
  using namespace Net::Serialize;
  static const bool once = [] {
    Testing::FuzzSetUp();
    CloneTest::CloneTestTypesModule();
    NetConvertFast::Init();
    NetConvertFast::AddSerializeType<std::shared_ptr<CloneTest::Item>>();
    NetConvertFast::AddSerializeType<std::shared_ptr<CloneTest::Node>>();
    NetConvertFast::AddSerializeType<std::shared_ptr<CloneTest::Hero>>();
    NetConvertFast::AddSerializeType<Testing::Inner>();
    NetConvertFast::AddSerializeType<Testing::Point>();
    NetConvertFast::AddSerializeType<Testing::Animal>();
    NetConvertFast::AddSerializeType<Testing::Dog>();
    NetConvertFast::AddSerializeType<Testing::AllKinds>();
    NetConvertFast::AddSerializeType<Testing::Node>();
    return true;
  }();
  (void)once;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace Net::Serialize;
  SetUp();
  if (size == 0) return 0;
  const bool recordType = (data[0] & 0x40) != 0;
  Testing::CheckWindowAgrees(data, size, [&](const Net::Array<uint8_t>& b, int32_t i, int32_t n) {
    return NetConvertFast::Deserialize(b, i, n, recordType);
  });
  return 0;
}
