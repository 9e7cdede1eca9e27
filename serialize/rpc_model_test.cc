/*
 * Checks the message records from the caller's side: what the RPCModel constructors set, when
 * Buffer() copies and when it hands out the held array, the text forms, the cursor of the
 * parameter readers, and where the Operation constructors put their arguments. The fixture loads
 * the serialize module before a test body runs, because the text of a parameter array comes from
 * the type registry. The tests share no other state and can run in any order.
 */
#include "serialize/rpc_model.h"

#include <gtest/gtest.h>

#include "serialize/net_cmd.h"
#include "serialize/operation.h"
#include "serialize/serialize_types.h"

namespace Net::Share {
namespace {

class RecordsTest : public ::testing::Test {
 protected:
  // Runs before every test of the fixture; the module is built on the first call and later calls
  // return the same one, so repeating it is harmless.
  void SetUp() override { Net::Serialize::SerializeTypesModule(); }
};

TEST_F(RecordsTest, RpcModelConstructorsSetTheirFields) {
  Net::Array<uint8_t> buf{1, 2, 3, 4};
  Net::Array<Net::Object> pars{Net::Object::Box(int32_t{1})};
  struct Row {
    RPCModel m;
    bool kernel, serialize;
    int32_t index, count;
    std::optional<std::string> func;
    uint16_t hash;
    bool hasBuffer, hasPars;
  };
  // The short func and hash forms turn kernel and serialize on by themselves, while the plain
  // buffer form leaves both off. The forms given a whole buffer take count from its length, here
  // 4; the received-entry form keeps the index 1 and size 2 it was given.
  const Row rows[] = {
      {RPCModel(5, buf), false, false, 0, 4, std::nullopt, 0, true, false},
      {RPCModel(5, "F", pars), true, true, 0, 0, "F", 0, false, true},
      {RPCModel(5, RpcHash(9), pars), true, true, 0, 0, std::nullopt, 9, false, true},
      {RPCModel(5, buf, true), true, false, 0, 4, std::nullopt, 0, true, false},
      {RPCModel(5, true, buf, 1, 2), true, false, 1, 2, std::nullopt, 0, true, false},
      {RPCModel(5, buf, true, true), true, true, 0, 4, std::nullopt, 0, true, false},
      {RPCModel(5, buf, false, true, RpcHash(7)), false, true, 0, 4, std::nullopt, 7, true, false},
      {RPCModel(5, "G", pars, false, true), false, true, 0, 0, "G", 0, false, true},
      {RPCModel(5, "H", pars, true, false, RpcHash(3)), true, false, 0, 0, "H", 3, false, true},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(r.m.cmd, 5);
    EXPECT_EQ(r.m.kernel, r.kernel);
    EXPECT_EQ(r.m.serialize, r.serialize);
    EXPECT_EQ(r.m.index, r.index);
    EXPECT_EQ(r.m.count, r.count);
    EXPECT_EQ(r.m.func, r.func);
    EXPECT_EQ(r.m.methodHash, r.hash);
    EXPECT_EQ(r.m.buffer == buf, r.hasBuffer);
    EXPECT_EQ(r.m.pars == pars, r.hasPars);
    // No constructor takes these three, so they must still hold their defaults in every row.
    EXPECT_FALSE(r.m.bigData);
    EXPECT_FALSE(r.m.isFill);
    EXPECT_EQ(r.m.parsIndex, 0);
  }
  // A default-made Array is the null array, not an empty one: Array(0) has a length to read, this
  // one throws when the constructor asks for it.
  EXPECT_THROW(RPCModel(1, Net::Array<uint8_t>()), NullReferenceError);
  EXPECT_THROW(RPCModel(1, Net::Array<uint8_t>(), true, true), NullReferenceError);
}

TEST_F(RecordsTest, BufferCopiesOnceAndFlushKeepsTheCopy) {
  Net::Array<uint8_t> frame{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  // The bytes of frame equal their positions, so a[0] == 5 proves that the copy starts at index 5;
  // the window is the bytes 5, 6, 7.
  RPCModel m(1, false, frame, 5, 3);
  Net::Array<uint8_t> a = m.Buffer();
  EXPECT_EQ(a.Length(), 3);
  EXPECT_EQ(a[0], 5);
  EXPECT_FALSE(a == frame);
  m.Flush();
  EXPECT_TRUE(m.isFill);
  // The held array now starts with the window's first byte, so the old offset 5 must be gone: an
  // index of 5 would lie outside a 3-byte array.
  EXPECT_EQ(m.index, 0);
  EXPECT_EQ(m.count, 3);
  EXPECT_TRUE(m.Buffer() == m.Buffer()) << "after Flush the held array itself";
  EXPECT_TRUE(m.Buffer() == m.buffer);

  // An empty window flushes to an array of length 0, not to null, and still counts as filled.
  RPCModel zero(1, false, frame, 4, 0);
  zero.Flush();
  EXPECT_EQ(zero.buffer.Length(), 0);
  EXPECT_EQ(zero.count, 0);
  EXPECT_TRUE(zero.isFill);

  // The constructor accepts any window and the check comes in Buffer(): 8 + 3 = 11 runs past the
  // 10 bytes of frame, and -1 starts before it.
  RPCModel outside(1, false, frame, 8, 3);
  EXPECT_THROW(outside.Buffer(), ArgumentError);
  RPCModel negative(1, false, frame, -1, 2);
  EXPECT_THROW(negative.Buffer(), ArgumentError);

  // The setter keeps index and isFill.
  RPCModel w(1, false, frame, 2, 2);
  w.Buffer(Net::Array<uint8_t>{9, 9, 9});
  EXPECT_EQ(w.count, 3);
  EXPECT_EQ(w.index, 2);
  EXPECT_THROW(w.Buffer(Net::Array<uint8_t>()), NullReferenceError);

  // Copies share the arrays.
  RPCModel c = m;
  // m was flushed above, so this write lands in the flushed copy that m and c share, not in frame.
  c.buffer[0] = 42;
  EXPECT_EQ(m.buffer[0], 42);
  // A growing std::vector moves its elements only if the move cannot throw; otherwise it copies
  // copyable ones. A member with a throwing move would break this at compile time.
  static_assert(std::is_nothrow_move_constructible_v<RPCModel> && std::is_nothrow_move_constructible_v<FuncData> &&
                std::is_nothrow_move_constructible_v<Operation> && std::is_nothrow_move_constructible_v<OperationList>);
}

TEST_F(RecordsTest, Texts) {
  RPCModel m(NetCmd::CallRpc, "Move", Net::Array<Net::Object>(0));
  EXPECT_EQ(m.ToString(), "指令:CallRpc 内核:True 方法:Move 哈希方法:0 数据:0");
  // 16 has no command name and func is null, so both print as empty text while their labels stay.
  RPCModel raw(16, Net::Array<uint8_t>{1, 2}, false);
  EXPECT_EQ(raw.ToString(), "指令: 内核:False 方法: 哈希方法:0 数据:2");
  FuncData fd("f", Net::Array<Net::Object>(1));
  // The text names the array's type and says nothing of its length or elements.
  EXPECT_EQ(fd.ToString(), "f:System.Object[]");
  EXPECT_EQ(FuncData(std::nullopt, nullptr).ToString(), ":");
  Operation op(7, "n", Net::Vector3(1, 2, 3), Net::Quaternion(0, 0, 0, 1));
  EXPECT_EQ(op.ToString(), "7:n:" + Net::Vector3(1, 2, 3).ToString() + ":" + Net::Quaternion(0, 0, 0, 1).ToString() +
                               ":" + Net::Vector3().ToString());
  EXPECT_EQ(OperationList(Net::Array<Operation>(2)).ToString(), "frame:0 - opers:Net.Share.Operation[]");
  EXPECT_EQ(OperationList(3u).ToString(), "frame:3 - opers:");
}

// The cursor moves past a parameter before its type is checked, so a failed read still uses it up.
// Traced: the long fails and leaves 1, the int 6 leaves 2, the null fails and leaves 3, "s" leaves
// 4. At 4, the length of pars, the read throws and the cursor stays.
TEST_F(RecordsTest, SequentialReaders) {
  FuncData fd("f", Net::Array<Net::Object>{Net::Object::Box(int64_t{5}), Net::Object::Box(int32_t{6}), Net::Object(),
                                           Net::Object::Box(std::string("s"))});
  EXPECT_THROW(fd.AsInt(), InvalidCastError) << "a long is not an int";
  EXPECT_EQ(fd.parsIndex, 1) << "the cursor has advanced";
  EXPECT_EQ(fd.AsInt(), 6);
  EXPECT_THROW(fd.AsInt(), NullReferenceError) << "null for a value type";
  EXPECT_EQ(fd.parsIndex, 3);
  EXPECT_EQ(fd.AsString(), "s");
  EXPECT_THROW(fd.Obj(), IndexOutOfRangeError);
  EXPECT_EQ(fd.parsIndex, 4) << "the end leaves the cursor";
  // Access by index finds the long that AsInt() had skipped and leaves the cursor at the end.
  EXPECT_EQ(fd[0].To<int64_t>(), 5);
  EXPECT_EQ(fd.parsIndex, 4);

  RPCModel m(1, "f", Net::Array<Net::Object>{Net::Object(), Net::Object::Box(int32_t{1})});
  EXPECT_FALSE(m.AsString().has_value()) << "null passes for a reference type";
  // As<T> answers a wrong type with an empty optional, where AsInt() throws InvalidCastError.
  EXPECT_FALSE(m.As<std::string>().has_value()) << "an int is not a string";
  // With a null pars the read fails before the cursor moves, unlike a failed cast.
  RPCModel none(1, "f", Net::Array<Net::Object>());
  EXPECT_THROW(none.AsInt(), NullReferenceError);
  EXPECT_EQ(none.parsIndex, 0);
}

TEST_F(RecordsTest, OperationConstructors) {
  const Net::Vector3 d(1, 0, 0), p(0, 2, 0), s(3, 3, 3);
  const Net::Quaternion r(0, 0, 0, 1);
  Operation a(1, "n", d, p, r);
  EXPECT_EQ(a.name, "n");
  EXPECT_EQ(a.direction.x, 1.0f);
  EXPECT_EQ(a.position.y, 2.0f);
  EXPECT_EQ(a.rotation.w, 1.0f);
  // This form has no direction argument; its last vector s is stored in direction, hence z is 3
  // and not the 0 of d.
  Operation b(1, 9, p, r, s);
  EXPECT_EQ(b.identity, 9);
  EXPECT_EQ(b.direction.z, 3.0f) << "direction_is_localScale";
  // A trailing int goes to index when a name comes before it, but to identity in the two-argument
  // form further down.
  Operation c(1, "n", 4);
  EXPECT_EQ(c.index, 4);
  Operation e(1, "a", "b");
  EXPECT_EQ(e.name1, "b");
  Operation f(2, Net::Array<uint8_t>{1});
  EXPECT_EQ(f.buffer.Length(), 1);
  EXPECT_EQ(f.identity, 0);
  // A name that was not given is null, which differs from an empty string.
  EXPECT_FALSE(f.name.has_value());
  Operation g(3, 5);
  EXPECT_EQ(g.identity, 5);
  EXPECT_EQ(OperationList(Net::Array<Operation>(1)).frame, 0u);
  EXPECT_TRUE(OperationList(7u).operations.IsNull());
}

}  // namespace
}  // namespace Net::Share
