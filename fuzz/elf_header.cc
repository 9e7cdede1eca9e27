// The module ELF header check on arbitrary bytes: only images with the ELF
// magic, 64-bit little-endian class, shared-object type and this machine
// pass.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/hotupdate/hot_update_runtime.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> b(data, size);
  HotUpdate::ElfCheck check = HotUpdate::CheckElfHeader(b);
  if (check == HotUpdate::ElfCheck::Ok) {
    if (size < 64 || b[0] != 0x7F || b[1] != 'E' || b[4] != 2 || b[5] != 1 || b[16] != 3 || b[17] != 0) std::abort();
    if ((b[18] | (b[19] << 8)) != HotUpdate::HostElfMachine()) std::abort();
  }
  if (HotUpdate::ElfCheckText(check).empty()) std::abort();
  return 0;
}
