#pragma once
// The entry of a code module that HotUpdateRuntime::LoadModule loads.
//
// A module is a shared object (a CMake MODULE target) that links none of
// the Brennick libraries: its undefined symbols bind to the host's single
// copies, so the host links those libraries whole and exports them
// (ENABLE_EXPORTS). Host and modules use the same compiler and the shared
// libstdc++. The loader calls the one C entry point below once; it returns a
// status (0 is success) and no exception crosses it.
//
//   BRENNICK_MODULE_ENTRY(moduleName) {
//     Engine::EngineTypesModule();
//     Net::Registry::LoadModule(moduleName, [](Net::ModuleBuilder& m) {
//       m.Type<Spinner>("Game.Spinner").Base<Engine::Script>().DefaultCtor();
//     });
//   }

#include <cstdint>
#include <string_view>

// The exported symbol the loader looks up.
#define BRENNICK_MODULE_ENTRY_SYMBOL "BrennickModuleEntry"

namespace HotUpdate {

// Raised when the entry's contract changes; a module built for another
// version returns kModuleStatusAbiMismatch.
inline constexpr uint32_t kModuleAbiVersion = 1;

inline constexpr int32_t kModuleStatusOk = 0;
inline constexpr int32_t kModuleStatusFailed = 1;       // the entry body threw
inline constexpr int32_t kModuleStatusAbiMismatch = 2;  // built for another ABI version

}  // namespace HotUpdate

extern "C" {
typedef int32_t (*BrennickModuleEntryFn)(uint32_t abiVersion, const char* moduleName);
}

// Defines the entry; the body receives the module's name as
// std::string_view `name` and may throw (the entry reports it as a status).
#define BRENNICK_MODULE_ENTRY(name)                                                                       \
  static void BrennickModuleBody(std::string_view name);                                                  \
  extern "C" __attribute__((visibility("default"))) int32_t BrennickModuleEntry(uint32_t abiVersion,      \
                                                                                const char* moduleName) { \
    if (abiVersion != ::HotUpdate::kModuleAbiVersion) return ::HotUpdate::kModuleStatusAbiMismatch;       \
    try {                                                                                                 \
      BrennickModuleBody(moduleName != nullptr ? std::string_view(moduleName) : std::string_view());      \
      return ::HotUpdate::kModuleStatusOk;                                                                \
    } catch (...) {                                                                                       \
      return ::HotUpdate::kModuleStatusFailed;                                                            \
    }                                                                                                     \
  }                                                                                                       \
  static void BrennickModuleBody(std::string_view name)
