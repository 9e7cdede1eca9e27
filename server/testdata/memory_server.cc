#include "server/testdata/memory_server.h"

#include "runtime/util/crc_helper.h"

namespace Net::Testing {

std::vector<SentRecord> DrainRecords(Net::Server::NetPlayer& player) {
  std::vector<SentRecord> out;
  Net::Share::RPCModel m;
  while (player.RpcModels.TryDequeue(m)) {
    auto b = m.Buffer();
    out.push_back({m.cmd, std::vector<uint8_t>(b.begin(), b.end())});
  }
  return out;
}

std::vector<SentRecord> FrameEntries(const std::vector<std::vector<uint8_t>>& frames, int32_t headCount) {
  std::vector<SentRecord> out;
  for (const auto& f : frames) {
    if (f.size() < 5 + static_cast<size_t>(headCount)) continue;
    const uint32_t length = uint32_t{f[0]} | uint32_t{f[1]} << 8 | uint32_t{f[2]} << 16 | uint32_t{f[3]} << 24;
    if (length + 5 != f.size() || Net::CRCHelper::CRC8(f.data(), 0, 4) != f[4]) continue;
    std::vector<SentRecord> entries;
    size_t pos = 5 + static_cast<size_t>(headCount);
    bool whole = true;
    while (pos < f.size()) {
      if (f.size() - pos < 3) {
        whole = false;
        break;
      }
      SentRecord r;
      r.kernel = f[pos] == 'D';
      r.cmd = f[pos + 1];
      const size_t n = f[pos + 2];
      pos += 3;
      if (n > 4 || f.size() - pos < n) {
        whole = false;
        break;
      }
      size_t count = 0;
      for (size_t i = 0; i < n; ++i) count |= size_t{f[pos + i]} << (8 * i);
      pos += n;
      if (f.size() - pos < count) {
        whole = false;
        break;
      }
      r.bytes.assign(f.begin() + static_cast<std::ptrdiff_t>(pos),
                     f.begin() + static_cast<std::ptrdiff_t>(pos + count));
      pos += count;
      entries.push_back(std::move(r));
    }
    if (whole) out.insert(out.end(), entries.begin(), entries.end());
  }
  return out;
}

std::vector<uint8_t> MakeFrame(const std::vector<SentRecord>& entries) {
  std::vector<uint8_t> f(5, 0);
  for (const auto& e : entries) {
    f.push_back(e.kernel ? 'D' : 'J');
    f.push_back(e.cmd);
    const uint32_t count = static_cast<uint32_t>(e.bytes.size());
    const uint8_t n = count == 0 ? 0 : count < 0x100u ? 1 : count < 0x10000u ? 2 : count < 0x1000000u ? 3 : 4;
    f.push_back(n);
    for (uint8_t i = 0; i < n; ++i) f.push_back(static_cast<uint8_t>(count >> (8 * i)));
    f.insert(f.end(), e.bytes.begin(), e.bytes.end());
  }
  const uint32_t length = static_cast<uint32_t>(f.size() - 5);
  for (int i = 0; i < 4; ++i) f[static_cast<size_t>(i)] = static_cast<uint8_t>(length >> (8 * i));
  f[4] = Net::CRCHelper::CRC8(f.data(), 0, 4);
  return f;
}

}  // namespace Net::Testing
