// Discovery replies (up to 1024 bytes of UTF-16LE text) into the client's
// decoder. Checks: the text is well-formed UTF-8 and at most three bytes
// per code unit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "net/client/client_base.h"
#include "platform/text/utf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1024) return 0;
  const std::string text = Net::Client::ClientBase::DecodeDiscoveryReply(std::span<const uint8_t>(data, size));
  if (!Net::IsValidUtf8(text)) std::abort();
  if (text.size() > 3 * ((size + 1) / 2)) std::abort();
  return 0;
}
