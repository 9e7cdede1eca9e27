/*
 * Reads the kernel's socket tables as text and looks up the host's own IPv4 addresses by name.
 * Read joins the current root folder with the file name of the kind, skips the heading and hands
 * each line to ParseLine, keeping the entries that parse. The root is shared by the whole process
 * and guarded by a mutex.
 */
#include "platform/net/port_table.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>

#include "platform/core/errors.h"
#include "platform/crypto/hex.h"
#include "platform/net/end_point.h"

namespace Net {

namespace {

// Allocated once and never freed, so the lock and the root stay usable while other static objects
// are being destroyed.
std::mutex& RootLock() {
  static auto* m = new std::mutex();
  return *m;
}
std::string& RootSlot() {
  static auto* s = new std::string("/proc/net");
  return *s;
}

// The limit of 8 digits keeps the value within 32 bits, and out is written only on success. "1F90"
// runs through 1, 31 and 505 to 8080.
bool ParseHex(std::string_view s, uint32_t& out) noexcept {
  if (s.empty() || s.size() > 8) return false;
  uint32_t v = 0;
  for (char c : s) {
    const int d = HexDigit(c);
    if (d < 0) return false;
    v = v * 16 + static_cast<uint32_t>(d);
  }
  out = v;
  return true;
}

// Takes the next run of characters that are not blanks or tabs and advances rest past it. At the
// end of the line it returns an empty view, which the checks in ParseLine reject.
std::string_view NextField(std::string_view& rest) noexcept {
  size_t i = 0;
  while (i < rest.size() && (rest[i] == ' ' || rest[i] == '\t')) ++i;
  size_t j = i;
  while (j < rest.size() && rest[j] != ' ' && rest[j] != '\t') ++j;
  std::string_view f = rest.substr(i, j - i);
  rest.remove_prefix(j);
  return f;
}

const char* FileName(PortTableKind kind) {
  switch (kind) {
    case PortTableKind::Tcp:
      return "tcp";
    case PortTableKind::Tcp6:
      return "tcp6";
    case PortTableKind::Udp:
      return "udp";
    case PortTableKind::Udp6:
      return "udp6";
  }
  // Reached only for a value outside the enumerators.
  return "tcp";
}

}  // namespace

// Checks slot, local address, remote address and state in column order, and fills entry only once
// all have passed, so a rejected line leaves it unchanged.
bool PortTable::ParseLine(std::string_view line, PortTableEntry& entry) noexcept {
  std::string_view rest = line;
  const std::string_view slot = NextField(rest);
  if (slot.size() < 2 || slot.back() != ':') return false;
  for (char c : slot.substr(0, slot.size() - 1))
    if (c < '0' || c > '9') return false;
  const std::string_view local = NextField(rest);
  const size_t colon = local.rfind(':');
  if (colon == std::string_view::npos) return false;
  const std::string_view addr = local.substr(0, colon);
  // 8 hex digits for an IPv4 address, 32 for IPv6.
  if (addr.size() != 8 && addr.size() != 32) return false;
  for (char c : addr)
    if (HexDigit(c) < 0) return false;
  uint32_t port = 0;
  if (!ParseHex(local.substr(colon + 1), port) || port > 0xFFFF) return false;
  const std::string_view remote = NextField(rest);
  if (remote.find(':') == std::string_view::npos) return false;
  uint32_t state = 0;
  const std::string_view st = NextField(rest);
  if (st.size() != 2 || !ParseHex(st, state)) return false;
  entry.localPort = static_cast<uint16_t>(port);
  entry.state = static_cast<uint8_t>(state);
  return true;
}

std::vector<PortTableEntry> PortTable::Read(PortTableKind kind) {
  const std::string path = Root() + "/" + FileName(kind);
  // Counted before the file is opened, so failed attempts are included.
  reads_.fetch_add(1, std::memory_order_relaxed);
  std::ifstream in(path);
  if (!in) {
    // Saved at once, since later library calls may change errno.
    const int err = errno;
    const bool v6 = kind == PortTableKind::Tcp6 || kind == PortTableKind::Udp6;
    if (v6 && err == ENOENT) return {};
    throw IOError("Cannot read the socket table '" + path + "': " + std::strerror(err));
  }
  std::vector<PortTableEntry> out;
  std::string line;
  bool first = true;
  while (std::getline(in, line)) {
    if (first) {  // column headings
      first = false;
      continue;
    }
    PortTableEntry e;
    if (ParseLine(line, e)) out.push_back(e);
  }
  if (in.bad()) throw IOError("Cannot read the socket table '" + path + "'.");
  return out;
}

void PortTable::SetRoot(std::string root) {
  std::lock_guard<std::mutex> g(RootLock());
  RootSlot() = std::move(root);
}

std::string PortTable::Root() {
  // Returns a copy made under the lock, so a later SetRoot does not affect a path being built.
  std::lock_guard<std::mutex> g(RootLock());
  return RootSlot();
}

std::string LocalIPv4Address() {
  char name[256] = {};
  // The last byte of the zeroed buffer is held back, so the name is terminated even if the system
  // cuts it.
  if (gethostname(name, sizeof(name) - 1) != 0)
    throw IOError(std::string("gethostname failed: ") + std::strerror(errno));
  const std::vector<EndPoint> found = detail::LookUpIPv4(name, 0);
  return found.empty() ? std::string() : found.front().AddressText();
}

std::vector<std::string> LocalIPv4Addresses() {
  std::vector<std::string> out;
  char name[256] = {};
  if (gethostname(name, sizeof(name) - 1) != 0) return out;
  // Unlike LocalIPv4Address, a failed lookup gives an empty list here; exceptions other than
  // IOError still pass through.
  try {
    for (const EndPoint& e : ResolveIPv4Addresses(name, 0)) out.push_back(e.AddressText());
  } catch (const IOError&) {
    out.clear();
  }
  return out;
}

}  // namespace Net
