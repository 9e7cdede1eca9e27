/*
 * Builds the payloads and frames a test exchanges with the client, reads back what the client
 * wrote, and drives the client by hand through connecting and receiving. Payload helpers make the
 * bytes of one entry, BuildFrame wraps entries into a sealed frame, and ReadFrame reverses that,
 * so both must be given the same package adapter. A client made through Create passes each frame
 * from its kernel to its current socket. Time and queued work move only when a test steps the
 * clock or the executor, and a link must exist before frames are fed.
 */
#include "net/testdata/test_client.h"

#include <cstring>

#include "net/protocol/frame_codec.h"
#include "net/protocol/package_adapters.h"
#include "platform/core/errors.h"
#include "platform/reflection/registry.h"
#include "runtime/buffers/segment.h"
#include "runtime/buffers/segment_guard.h"
#include "serialize/net_cmd.h"

namespace Net::Testing {

using Share::FrameCodec;
using System::Segment;
using System::SegmentGuard;

// ---------------------------------------------------------------- codec

std::vector<uint8_t> TestRpcCodec::Encode(const std::string& func, const Net::Array<Net::Object>& pars, uint16_t hash) {
  // The order and tags written here must match what Deserialize reads. A call "f" with hash 0 and
  // the int32 5 becomes the string, 0, the count 1, the tag 1 and the value 5.
  auto s = Segment::Create(Net::Array<uint8_t>(65536 + 1024), false);
  s->Count(0);
  s->Write(std::string_view(func));
  s->Write(hash);
  // A null array is written as a count of zero, so the reader cannot tell it from an empty one.
  const int32_t n = pars.IsNull() ? 0 : pars.Length();
  s->Write(static_cast<uint32_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    const Net::Object& p = pars[i];
    if (p.Is<std::string>()) {
      s->WriteByte(2);
      s->Write(std::string_view(p.To<std::string>()));
    } else if (p.Is<uint16_t>()) {
      s->WriteByte(3);
      s->Write(p.To<uint16_t>());
    } else {
      // Whatever is neither string nor uint16 is asked for as an int32, so a further parameter
      // type needs its own tag here and a case in Deserialize.
      s->WriteByte(1);
      s->Write(static_cast<uint32_t>(p.To<int32_t>()));
    }
  }
  const auto bytes = s->ToArray();
  return std::vector<uint8_t>(bytes.data(), bytes.data() + bytes.Length());
}

Net::Array<uint8_t> TestRpcCodec::Serialize(const Share::RPCModel& model) {
  // A model without a function name is encoded with an empty one.
  const auto bytes = Encode(model.func.value_or(""), model.pars, model.methodHash);
  return Net::Array<uint8_t>::FromSpan(std::span<const uint8_t>(bytes));
}

Share::FuncData TestRpcCodec::Deserialize(const Net::Array<uint8_t>& buffer, int32_t index, int32_t count) {
  Share::FuncData data;
  try {
    // The segment covers just the `count` bytes from `index`, so reading starts at the payload and
    // not at the start of the receive buffer.
    auto s = Segment::Create(
        Net::Array<uint8_t>::FromSpan(std::span<const uint8_t>(buffer.data() + index, static_cast<size_t>(count))),
        false);
    data.name = s->ReadString();
    data.hash = s->ReadUInt16();
    const uint32_t n = s->ReadUInt32();
    // Each parameter takes at least its tag byte, so a count above the payload size cannot be
    // true. Testing it first keeps a six-byte payload that claims a million parameters from
    // allocating an array of that size.
    if (n > static_cast<uint32_t>(count)) throw FormatError("too many parameters");
    data.pars = Net::Array<Net::Object>(static_cast<int32_t>(n));
    for (uint32_t i = 0; i < n; ++i) {
      switch (s->ReadByte()) {
        case 2:
          data.pars[static_cast<int32_t>(i)] = Net::Object::Box(s->ReadString());
          break;
        case 3:
          data.pars[static_cast<int32_t>(i)] = Net::Object::Box(s->ReadUInt16());
          break;
        case 1:
          data.pars[static_cast<int32_t>(i)] = Net::Object::Box(s->ReadInt32());
          break;
        default:
          throw FormatError("bad tag");
      }
    }
  } catch (...) {
    // A fault part way through drops the name, hash and parameters already read, so the caller
    // gets the error flag without half a call.
    data = Share::FuncData();
    data.error = true;
  }
  return data;
}

// ---------------------------------------------------------------- frames

Net::Array<uint8_t> BuildFrame(const std::vector<WireEntry>& entries, Adapter::IPackageAdapter* adapter) {
  Adapter::DataAdapter plain;
  Adapter::IPackageAdapter& a = adapter ? *adapter : plain;
  // An upper estimate of the frame: with a 4-byte head and one 10-byte payload it is 64 + 4 + 8 +
  // 10 = 86 bytes. A change to the entry header must still fit the 8 bytes allowed per entry.
  size_t size = 64 + static_cast<size_t>(a.HeadCount());
  for (const auto& e : entries) size += 8 + e.payload.size();
  auto segment = Segment::Create(Net::Array<uint8_t>(static_cast<int32_t>(size)), false);
  // The head size given here and the adapter that seals the frame must belong together, as Seal
  // works on the segment laid out by Begin.
  FrameCodec::Begin(*segment, a.HeadCount());
  for (const auto& e : entries) FrameCodec::WriteEntry(*segment, e.kernel, e.cmd, e.payload);
  return FrameCodec::Seal(*segment, a);
}

std::vector<WireEntry> ReadFrame(const Net::Array<uint8_t>& frame, Adapter::IPackageAdapter* adapter) {
  Adapter::DataAdapter plain;
  Adapter::IPackageAdapter& a = adapter ? *adapter : plain;
  std::vector<WireEntry> out;
  auto segment = System::UnpooledSegment(frame, 0, frame.Length());
  // The function decoder returns an empty result because the entries are wanted as raw payload
  // bytes, for 'D' entries too.
  const auto status = FrameCodec::ReadDatagram(
      *segment, a, Share::FramePeer{}, [](const Net::Array<uint8_t>&, int32_t, int32_t) { return Share::FuncData(); },
      [&](Share::RPCModel& m, Segment&) {
        WireEntry e;
        e.kernel = m.kernel;
        e.cmd = m.cmd;
        // The payload is copied out of the model's buffer, so the entries stay valid after the
        // frame is gone.
        e.payload.assign(m.buffer.data() + m.index, m.buffer.data() + m.index + m.count);
        out.push_back(std::move(e));
      });
  // Entries are collected while the frame is being read, so those gathered before a fault are
  // thrown away here.
  if (status != Share::FrameStatus::Complete) out.clear();
  return out;
}

// Counts lines, not matches: a line holding the text twice adds one, and an empty text matches
// every line.
int LinesContaining(const LogLines& logs, std::string_view text) {
  int n = 0;
  for (const auto& l : logs.Lines())
    if (l.find(text) != std::string::npos) ++n;
  return n;
}

std::vector<uint8_t> Compact(uint64_t value) {
  auto s = Segment::Create(Net::Array<uint8_t>(16), false);
  s->Count(0);
  s->Write(value);
  const auto bytes = s->ToArray();
  return std::vector<uint8_t>(bytes.data(), bytes.data() + bytes.Length());
}

// Makes the payload alone; it still has to go into an Identify entry. Without `withAdapter` the
// payload ends after the identity, and the adapter name and version arguments are ignored.
std::vector<uint8_t> IdentifyReply(int32_t uid, const std::string& identify, bool withAdapter,
                                   const std::string& adapterName, int32_t version) {
  auto s = Segment::Create(Net::Array<uint8_t>(1024), false);
  s->Count(0);
  s->Write(static_cast<uint32_t>(uid));
  s->Write(std::string_view(identify));
  if (withAdapter) {
    s->Write(std::string_view(adapterName));
    s->Write(static_cast<uint32_t>(version));
  }
  const auto bytes = s->ToArray();
  return std::vector<uint8_t>(bytes.data(), bytes.data() + bytes.Length());
}

// ---------------------------------------------------------------- client

namespace {
// The callback holds the client weakly because the client owns the kernel that stores the
// callback; a shared pointer would form a cycle and keep both alive. This is done after
// construction, since a weak pointer needs an existing shared owner.
void ForwardToSocket(const std::shared_ptr<TestClient>& client) {
  std::weak_ptr<TestClient> weak = client;
  client->Kernel()->OnSender([weak](Net::Array<uint8_t> frame) {
    auto self = weak.lock();
    if (!self) return;
    // The socket is looked up for each frame, so after a reconnect frames go to the new one.
    // Without a socket the frame is dropped.
    if (auto socket = self->Client())
      socket->Send(std::span<const uint8_t>(frame.data(), static_cast<size_t>(frame.Length())));
  });
}
}  // namespace

std::shared_ptr<TestClient> TestClient::Create(ManualTickClock& clock, ManualExecutor& executor, bool useStageThread) {
  auto client = std::make_shared<TestClient>(clock, executor, std::make_shared<FakeSocketFactory>(), useStageThread);
  ForwardToSocket(client);
  return client;
}

std::shared_ptr<TestClient> TestClient::Create(ManualTickClock& clock, ManualExecutor& executor,
                                               std::shared_ptr<SocketFactory> sockets) {
  // With no fake factory Link() returns null, so ConnectAndIdentify feeds no reply on such a
  // client; the real peer has to answer.
  auto client = std::make_shared<TestClient>(clock, executor, nullptr, false, std::move(sockets));
  ForwardToSocket(client);
  return client;
}

// `sockets` wins over `factory` when both are given. The base class is initialised before the
// members, so it takes its copy of `factory` before that pointer is moved into factory_.
TestClient::TestClient(ManualTickClock& clock, ManualExecutor& executor, std::shared_ptr<FakeSocketFactory> factory,
                       bool useStageThread, std::shared_ptr<SocketFactory> sockets)
    : ClientBase(useStageThread,
                 Client::ClientServices{&clock, &executor,
                                        sockets ? std::move(sockets) : std::shared_ptr<SocketFactory>(factory)}),
      clock_(clock),
      executor_(executor),
      factory_(std::move(factory)),
      kernel_(std::make_shared<FakeRlp>()) {
  IsMultiThread(false);
  // The client and Kernel() share this one fake, so a test can inspect or drive the kernel the
  // client uses.
  Rlp(kernel_);
  OnSerializeRPC(SerializeRpcHook(&TestRpcCodec::Serialize));
  OnDeserializeRPC(DeserializeRpcHook(&TestRpcCodec::Deserialize));
}

bool TestClient::ConnectAndIdentify(int32_t uid, const std::string& identify) {
  Net::Task<bool> task = Connect("127.0.0.1", 9543);
  // Connect can finish at once; its result is then returned without running any executor item.
  if (task.IsDone()) return task.Result();
  executor_.RunOne();  // connects the socket, sends the first request
  // Link() gives the newest link, so it is asked for after the step that connects the socket. The
  // reply is sealed with the client's own adapter so that the client can open it.
  if (auto link = Link())
    link->Feed(BuildFrame({{false, Share::NetCmd::Identify, IdentifyReply(uid, identify)}}, PackageAdapter().get()));
  clock_.Advance(1);
  executor_.RunOne();  // receives the reply and finishes the wait
  // A wait that is still open after these two steps counts as a failure, and its result is not
  // asked for.
  return task.IsDone() && task.Result();
}

// Needs a client over the fake factory that already has a link. The frame is fed before the tick
// so that the tick finds it waiting.
void TestClient::Receive(const std::vector<WireEntry>& entries) {
  Link()->Feed(BuildFrame(entries, PackageAdapter().get()));
  NetworkTick();
}

// One adapter, the client's present one, opens all the frames, and a frame that does not read
// whole adds nothing. Frames written before an adapter change should be taken before it.
std::vector<WireEntry> TestClient::WrittenEntries() {
  std::vector<WireEntry> out;
  auto adapter = PackageAdapter();
  for (const auto& frame : Link()->TakeWritten()) {
    auto entries = ReadFrame(frame, adapter.get());
    out.insert(out.end(), entries.begin(), entries.end());
  }
  return out;
}

void TestClient::CloseWait(int32_t ms) {
  // The test keeps the cast in range: -1 would otherwise move the clock by 4294967295.
  if (ms > 0) clock_.Advance(static_cast<uint32_t>(ms));
}

}  // namespace Net::Testing
