#include "platform/hotupdate/hot_update_runtime.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "platform/core/errors.h"
#include "platform/engine/world.h"

namespace HotUpdate {

namespace {

struct State {
  std::mutex mu;      // guards the record and the module list
  std::mutex loadMu;  // one load at a time
  std::vector<RecordEntry> record;
  std::vector<std::string> modules;
  std::atomic<bool> forceFile{false};
};

State& S() {
  static auto* s = new State();  // never destroyed: modules stay loaded
  return *s;
}

void Append(RecordKind kind, std::string_view name, uint64_t bytes, int32_t code) {
  std::lock_guard<std::mutex> g(S().mu);
  S().record.push_back(RecordEntry{kind, std::string(name), bytes, code});
}

uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

bool WriteAll(int fd, std::span<const uint8_t> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

int MemoryFile(std::string_view name) {
#if defined(__linux__) && defined(SYS_memfd_create)
  std::string n = "brennick-module-" + std::string(name.substr(0, 200));
  return static_cast<int>(::syscall(SYS_memfd_create, n.c_str(), 1u /* MFD_CLOEXEC */));
#else
  (void)name;
  errno = ENOSYS;
  return -1;
#endif
}

// dlopen of the bytes; the handle, or null with `error` set.
void* OpenModule(std::span<const uint8_t> bytes, std::string_view name, std::string& error) {
  if (!S().forceFile.load()) {
    int fd = MemoryFile(name);
    if (fd >= 0) {
      if (!WriteAll(fd, bytes)) {
        error = std::string("Cannot write the module to memory: ") + std::strerror(errno);
        ::close(fd);
        return nullptr;
      }
      std::string path = "/proc/self/fd/" + std::to_string(fd);
      void* h = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (h == nullptr) {
        const char* e = ::dlerror();
        error = e != nullptr ? e : "dlopen failed";
        ::close(fd);
        return nullptr;
      }
      // The descriptor stays open: the loader knows the module by this path,
      // and a reused number would name an old module.
      return h;
    }
    if (errno != ENOSYS && errno != EINVAL && errno != EPERM) {
      error = std::string("Cannot create a memory file: ") + std::strerror(errno);
      return nullptr;
    }
  }
  // No memory files: a private folder of the writable area.
  std::error_code ec;
  std::filesystem::path base(Engine::Application::WritablePath());
  std::filesystem::create_directories(base, ec);
  std::string templ = (base / ".modules-XXXXXX").string();
  if (::mkdtemp(templ.data()) == nullptr) {
    error = std::string("Cannot create a private folder: ") + std::strerror(errno);
    return nullptr;
  }
  std::string path = templ + "/module.so";
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  void* h = nullptr;
  if (fd < 0) {
    error = std::string("Cannot create the module file: ") + std::strerror(errno);
  } else {
    bool ok = WriteAll(fd, bytes);
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
      error = std::string("Cannot write the module file: ") + std::strerror(errno);
    } else {
      h = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (h == nullptr) {
        const char* e = ::dlerror();
        error = e != nullptr ? e : "dlopen failed";
      }
    }
    ::unlink(path.c_str());
  }
  ::rmdir(templ.c_str());
  return h;
}

}  // namespace

uint16_t HostElfMachine() noexcept {
#if defined(__x86_64__)
  return 62;
#elif defined(__aarch64__)
  return 183;
#else
#error "unknown ELF machine for this build"
#endif
}

ElfCheck CheckElfHeader(std::span<const uint8_t> b) noexcept {
  constexpr size_t kHeaderSize = 64;  // Elf64_Ehdr
  if (b.size() < 4) return ElfCheck::TooShort;
  if (b[0] != 0x7F || b[1] != 'E' || b[2] != 'L' || b[3] != 'F') return ElfCheck::NotElf;
  if (b.size() < kHeaderSize) return ElfCheck::TooShort;
  if (b[4] != 2) return ElfCheck::Not64Bit;                    // EI_CLASS: ELFCLASS64
  if (b[5] != 1) return ElfCheck::NotLittleEndian;             // EI_DATA: ELFDATA2LSB
  if (b[6] != 1) return ElfCheck::NotElf;                      // EI_VERSION
  if (ReadU16(&b[16]) != 3) return ElfCheck::NotSharedObject;  // e_type: ET_DYN
  if (ReadU16(&b[18]) != HostElfMachine()) return ElfCheck::WrongMachine;
  return ElfCheck::Ok;
}

std::string ElfCheckText(ElfCheck check) {
  switch (check) {
    case ElfCheck::Ok:
      return "ok";
    case ElfCheck::TooShort:
      return "the image is shorter than an ELF header";
    case ElfCheck::NotElf:
      return "the image is not an ELF file";
    case ElfCheck::Not64Bit:
      return "the image is not a 64-bit ELF file";
    case ElfCheck::NotLittleEndian:
      return "the image is not little-endian";
    case ElfCheck::NotSharedObject:
      return "the image is not a shared object";
    case ElfCheck::WrongMachine:
      return "the image is built for another machine";
  }
  return "the image is refused";
}

int32_t HotUpdateRuntime::RegisterMetadataSupplement(std::string_view moduleName, std::span<const uint8_t> bytes,
                                                     MetadataMode mode) {
  int32_t code = kSupplementOk;
  if (mode != MetadataMode::SuperSet)
    code = kSupplementBadMode;
  else if (bytes.empty())
    code = kSupplementEmpty;
  Append(RecordKind::MetadataSupplement, moduleName, bytes.size(), code);
  return code;
}

void HotUpdateRuntime::LoadModule(std::span<const uint8_t> bytes, std::string_view name) {
  std::lock_guard<std::mutex> load(S().loadMu);
  const std::string label = "Cannot load module " + std::string(name) + ": ";
  ElfCheck check = CheckElfHeader(bytes);
  if (check != ElfCheck::Ok) {
    Append(RecordKind::Module, name, bytes.size(), kModuleRefusedImage);
    throw Net::FormatError(label + ElfCheckText(check));
  }
  std::string error;
  void* handle = OpenModule(bytes, name, error);
  if (handle == nullptr) {
    Append(RecordKind::Module, name, bytes.size(), kModuleOpenFailed);
    throw Net::DllNotFoundError(label + error);
  }
  auto entry = reinterpret_cast<BrennickModuleEntryFn>(::dlsym(handle, BRENNICK_MODULE_ENTRY_SYMBOL));
  if (entry == nullptr) {
    Append(RecordKind::Module, name, bytes.size(), kModuleNoEntry);
    throw Net::DllNotFoundError(label + "no entry point " BRENNICK_MODULE_ENTRY_SYMBOL);
  }
  std::string nameText(name);
  int32_t status = entry(kModuleAbiVersion, nameText.c_str());
  Append(RecordKind::Module, name, bytes.size(), status);
  if (status != kModuleStatusOk)
    throw Net::InvalidOperationError(label + "its entry point failed with status " + std::to_string(status));
  std::lock_guard<std::mutex> g(S().mu);
  S().modules.push_back(std::move(nameText));
}

std::vector<RecordEntry> HotUpdateRuntime::Record() {
  std::lock_guard<std::mutex> g(S().mu);
  return S().record;
}

std::vector<std::string> HotUpdateRuntime::LoadedModules() {
  std::lock_guard<std::mutex> g(S().mu);
  return S().modules;
}

namespace hotupdate_testing {
void ForceFileFallback(bool on) { S().forceFile.store(on); }
}  // namespace hotupdate_testing

}  // namespace HotUpdate
