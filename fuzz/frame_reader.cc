// The frame readers over arbitrary bytes: the datagram reader and the TCP
// frame walk, once with each package adapter, with the default RPC decoder
// as the 'D' hook. The first byte picks the adapter, the rest is the frame.
//
// Checks: nothing crashes or throws; every dispatched entry lies inside the
// frame; the hook decodes each payload both in place (inside a larger array
// whose following bytes would be the next entry's) and from an exact-size
// copy, and aborts when the two outcomes differ, so a decoder that reads
// past its window shows. A pooled wrapper made over the received bytes
// would be adopted by the pool's leak check, which aborts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "net/net_types.h"
#include "net/protocol/frame_codec.h"
#include "net/protocol/package_adapters.h"
#include "platform/reflection/registry.h"
#include "runtime/buffers/buffer_pool.h"
#include "runtime/buffers/segment_guard.h"
#include "runtime/logging/n_debug.h"
#include "runtime/util/log_seam.h"
#include "serialize/testdata/test_types.h"

namespace {

using Net::Share::FrameCodec;
using Net::Share::FramePeer;
using Net::Share::FuncData;
using Net::Share::RPCModel;

void Check(bool ok) {
  if (!ok) std::abort();
}
void Quiet(std::string_view) {}
void Abort(std::string_view) { std::abort(); }

bool Setup() {
  Net::Util::SetErrorLog(&Quiet);
  Net::NDebug::LogMax(0);  // the readers' lines are not the point here
  Net::NDebug::LogWarningMax(0);
  Net::NDebug::LogErrorMax(0);
  Net::System::BufferPool::Log(true);
  Net::System::BufferPool::SetErrorLog(&Abort);
  Net::NetTypesModule();
  Net::Serialize::Testing::SerializeTestTypesModule();
  return true;
}

// The outcome of one decode, as text.
std::string Outcome(const FuncData& d) {
  std::string s = d.error ? "error" : "ok";
  s += "|" + d.name.value_or("<null>") + "|" + std::to_string(d.hash) + "|";
  if (d.pars.IsNull()) return s + "<null>";
  for (const Net::Object& o : d.pars) s += (o.IsNull() ? std::string("null") : o.GetType()->FullName()) + ";";
  return s;
}

FuncData Decode(const Net::Array<uint8_t>& buffer, int32_t index, int32_t count) {
  Check(index >= 0 && count >= 0 && int64_t{index} + count <= buffer.Length());
  FuncData inPlace = FrameCodec::DefaultDeserializeRpc(buffer, index, count);
  const Net::Array<uint8_t> exact =
      Net::Array<uint8_t>::FromSpan(std::span<const uint8_t>(buffer.data() + index, static_cast<size_t>(count)));
  const FuncData copy = FrameCodec::DefaultDeserializeRpc(exact, 0, count);
  Check(Outcome(inPlace) == Outcome(copy));
  return inPlace;
}

std::unique_ptr<Net::Adapter::IPackageAdapter> MakeAdapter(uint8_t pick) {
  switch (pick % 4) {
    case 1:
      return std::make_unique<Net::Adapter::MD5EncryptDataHeadAdapter>();
    case 2:
      return std::make_unique<Net::Adapter::MD5EncryptDataBodyAdapter>();
    case 3:
      return std::make_unique<Net::Adapter::EncryptDataBodyAdapter>();
    default:
      return std::make_unique<Net::Adapter::DataAdapter>();
  }
}

// The frame's bytes at offset 3 of an array with 16 more bytes after it
// ("D" entries' worth of filler), so reads past the end stay in the array.
Net::Array<uint8_t> Embedded(const uint8_t* data, size_t size) {
  Net::Array<uint8_t> a(static_cast<int64_t>(size) + 19);
  for (auto& b : a) b = 'D';
  std::copy(data, data + size, a.data() + 3);
  return a;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = Setup();
  (void)ready;
  if (size == 0 || size > (1u << 20)) return 0;
  const auto adapter = MakeAdapter(data[0]);
  const uint8_t* frame = data + 1;
  const size_t n = size - 1;
  const int32_t len = static_cast<int32_t>(n);

  auto dispatchWithin = [](int32_t begin, int32_t end) {
    return [begin, end](RPCModel& m, Net::System::Segment& s) {
      Check(m.index >= begin && m.count >= 0 && int64_t{m.index} + m.count <= end);
      Check(s.Position() == m.index);
      s.Position(s.Position() + 1);  // a callback that reads does not change the walk
    };
  };
  {
    Net::Array<uint8_t> a = Embedded(frame, n);
    auto seg = Net::System::UnpooledSegment(a, 3, len);
    FrameCodec::ReadDatagram(*seg, *adapter, FramePeer{1, {}}, &Decode, dispatchWithin(3, 3 + len));
  }
  {
    Net::Array<uint8_t> a = Embedded(frame, n);
    FrameCodec::ReadFrame(a, 3, len, *adapter, FramePeer{2, {}}, &Decode, dispatchWithin(3, 3 + len));
  }
  return 0;
}
