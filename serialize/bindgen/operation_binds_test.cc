// The generator's binds of Operation and OperationList (generated into
// Binding::OpTest, called directly, in no table) write the framework binds'
// bytes, including the vector rule: present when any component is not 0.

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <vector>

#include "NetShareOperationBind.h"
#include "NetShareOperationListBind.h"
#include "runtime/buffers/segment_guard.h"
#include "serialize/binds/operation_binds.h"

namespace {

using Net::Share::Operation;
using Net::Share::OperationList;
using Net::System::Segment;

// Both families of binds are encoded through this one function, so a difference in the bytes can
// come only from B.
template <typename B, typename V>
std::vector<uint8_t> Encode(const V& value) {
  auto s = Segment::Create(Net::Array<uint8_t>(1 << 16), 0, 1 << 16, false);
  B().Write(value, *s);
  return std::vector<uint8_t>(s->Buffer().data(), s->Buffer().data() + s->Position());
}

// Fields not picked keep their defaults, so the operations vary in which members are present as
// well as in their values.
Operation Random(std::mt19937& rng) {
  auto pick = [&](uint32_t n) { return rng() % n; };
  auto f = [&] {
    // -0.0 compares equal to 0 and NaN compares unequal to everything, so these two test the edges
    // of the vector rule. The pick below must match the table's length of 7.
    const float table[] = {0.0f, -0.0f, 0.1f, 0.18f, 1.0f, -3.5f, std::numeric_limits<float>::quiet_NaN()};
    return table[pick(7)];
  };
  Operation op;
  if (pick(2)) op.cmd = static_cast<uint8_t>(rng());
  if (pick(2)) op.cmd1 = static_cast<uint8_t>(rng());
  if (pick(3) == 0) op.name = pick(2) ? std::string() : std::string("op");
  if (pick(2)) op.position = Net::Vector3(f(), f(), f());
  if (pick(2)) op.rotation = Net::Quaternion(f(), f(), f(), f());
  if (pick(2)) op.direction = Net::Vector3(f(), 0, 0);
  if (pick(2)) op.identity = static_cast<int32_t>(rng());
  if (pick(2)) op.index3 = -1;
  // Lengths 0 to 2 include a buffer that is set but empty, next to those left unset.
  if (pick(3) == 0) op.buffer = Net::Array<uint8_t>(static_cast<int32_t>(pick(3)));
  if (pick(3) == 0) op.name2 = "n2";
  return op;
}

TEST(GeneratedOperationBinds, WriteTheFrameworkBytes) {
  std::mt19937 rng(7);
  // The fixed example: cmd 109, position (1, 0, 0), rotation (0, 0, 0, 1), identity 10001.
  Operation fixed;
  fixed.cmd = 109;
  fixed.position = Net::Vector3(1, 0, 0);
  fixed.rotation = Net::Quaternion(0, 0, 0, 1);
  fixed.identity = 10001;
  // The two classes share a name and differ only in namespace, so the qualification decides which
  // one is tested.
  EXPECT_EQ(Encode<Binding::OpTest::NetShareOperationBind>(fixed), Encode<Binding::NetShareOperationBind>(fixed));
  for (int i = 0; i < 500; ++i) {
    const Operation op = Random(rng);
    const auto framework = Encode<Binding::NetShareOperationBind>(op);
    ASSERT_EQ(Encode<Binding::OpTest::NetShareOperationBind>(op), framework) << i;
    Net::Array<uint8_t> bytes(static_cast<int32_t>(framework.size()));
    std::copy(framework.begin(), framework.end(), bytes.data());
    auto s = Net::System::UnpooledSegment(bytes, 0, bytes.Length());
    // The generated bind reads and the framework bind writes again, so a member lost in reading
    // shows up as different bytes. Comparing the operations themselves would fail on NaN, which is
    // not equal to itself.
    EXPECT_EQ(Encode<Binding::NetShareOperationBind>(Binding::OpTest::NetShareOperationBind().Read(*s)), framework);
  }
  OperationList list;
  list.frame = 7;
  list.operations = Net::Array<Operation>(50);
  for (auto& op : list.operations) op = Random(rng);
  EXPECT_EQ(Encode<Binding::OpTest::NetShareOperationListBind>(list), Encode<Binding::NetShareOperationListBind>(list));
  // A list with nothing assigned covers the case where frame and operations both have their
  // defaults.
  EXPECT_EQ(Encode<Binding::OpTest::NetShareOperationListBind>(OperationList()),
            Encode<Binding::NetShareOperationListBind>(OperationList()));
}

}  // namespace
