/*
 * Holds the process-wide naming hooks and calls them for types and enum values. Installation is
 * serialized by a mutex, while lookups read the atomic pointers without locking. With no hook, or
 * one that declines, a type gets the fallback text and an enum lookup returns false, leaving the
 * caller to write the number.
 */
#include "platform/text/to_text.h"

#include <atomic>
#include <mutex>

#include "platform/core/errors.h"

namespace Net {
namespace {

std::atomic<TypeNameHook> g_typeName{nullptr};
std::atomic<EnumNameHook> g_enumName{nullptr};
std::atomic<bool> g_hooksSet{false};
std::mutex g_hooksLock;

}  // namespace

void SetToTextHooks(TypeNameHook typeName, EnumNameHook enumName) {
  std::lock_guard<std::mutex> g(g_hooksLock);
  if (g_hooksSet.load(std::memory_order_relaxed)) {
    // Repeating the same pair is harmless.
    if (g_typeName.load() == typeName && g_enumName.load() == enumName) return;
    throw InvalidOperationError("The text hooks are already set.");
  }
  g_typeName.store(typeName, std::memory_order_release);
  g_enumName.store(enumName, std::memory_order_release);
  g_hooksSet.store(true, std::memory_order_release);
}

namespace detail {

void AppendTypeName(std::string& out, std::type_index type) {
  if (TypeNameHook hook = g_typeName.load(std::memory_order_acquire)) {
    const size_t size = out.size();
    if (hook(type, out)) return;
    // Drops whatever the hook wrote before declining, keeping the text already in out.
    out.resize(size);
  }
  out.append(kUnnamedTypeText);
}

bool AppendEnumName(std::string& out, std::type_index type, int64_t value) {
  if (EnumNameHook hook = g_enumName.load(std::memory_order_acquire)) {
    const size_t size = out.size();
    if (hook(type, value, out)) return true;
    out.resize(size);
  }
  return false;
}

}  // namespace detail
}  // namespace Net
