#pragma once
// The hot-update run time: registers metadata supplements and loads native
// code modules from bytes (a downloaded, signature-checked bundle's data
// assets).
//
// A C++ module carries all its code, so a metadata supplement needs nothing:
// it is recorded with its byte count and a result code. LoadModule checks the
// ELF header (64-bit, little-endian, shared object, this build's machine),
// puts the bytes in an anonymous memory file (or, where there is none, a
// 0600 file in a private folder of the writable area, removed right after),
// dlopens it with RTLD_NOW | RTLD_LOCAL and calls its entry point (see
// module_abi.h). Modules are never unloaded.
//
// Every call appends to one process-wide record, in call order.
// Thread-safe; loads run one at a time.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/hotupdate/module_abi.h"

namespace HotUpdate {

// The one supported mode: the supplement is a super-set of the module.
enum class MetadataMode : int32_t { SuperSet = 1 };

// Result codes of RegisterMetadataSupplement.
inline constexpr int32_t kSupplementOk = 0;
inline constexpr int32_t kSupplementEmpty = 1;    // no bytes
inline constexpr int32_t kSupplementBadMode = 2;  // a mode other than SuperSet

// Codes of a module load in the record: 0 loaded, the entry's own non-zero
// status, or one of these.
inline constexpr int32_t kModuleRefusedImage = -1;  // not a loadable ELF image for this machine
inline constexpr int32_t kModuleOpenFailed = -2;    // the bytes could not be stored or dlopen failed
inline constexpr int32_t kModuleNoEntry = -3;       // no entry symbol

enum class RecordKind { MetadataSupplement = 0, Module = 1 };

struct RecordEntry {
  RecordKind kind = RecordKind::MetadataSupplement;
  std::string name;
  uint64_t byteCount = 0;
  int32_t code = 0;
  friend bool operator==(const RecordEntry&, const RecordEntry&) = default;
};

enum class ElfCheck { Ok, TooShort, NotElf, Not64Bit, NotLittleEndian, NotSharedObject, WrongMachine };

// The ELF machine number of this build (62 on x86-64, 183 on arm64).
uint16_t HostElfMachine() noexcept;
// Checks the ELF header only.
ElfCheck CheckElfHeader(std::span<const uint8_t> bytes) noexcept;
// A short English line for a refusal.
std::string ElfCheckText(ElfCheck check);

class HotUpdateRuntime {
 public:
  // 0, or a non-zero code; never throws.
  static int32_t RegisterMetadataSupplement(std::string_view moduleName, std::span<const uint8_t> bytes,
                                            MetadataMode mode);
  // Loads and enters the module. A refused image is a FormatError, a module
  // that does not open or has no entry a DllNotFoundError, a non-zero entry
  // status an InvalidOperationError; each carries the loader's text.
  static void LoadModule(std::span<const uint8_t> bytes, std::string_view name);

  static std::vector<RecordEntry> Record();
  // Names of the modules loaded, in load order.
  static std::vector<std::string> LoadedModules();
};

namespace hotupdate_testing {
// Stores modules in files of the writable area instead of memory files.
void ForceFileFallback(bool on);
}  // namespace hotupdate_testing

}  // namespace HotUpdate
