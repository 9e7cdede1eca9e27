/*
 * Keeps the process-wide table from a type's full name to the function that makes it and an
 * optional cloner. Register, Create, Contains and Names reach it through Types() and hold its
 * mutex while they walk the entries.
 */
#include "platform/engine/component_types.h"

#include <mutex>

namespace Engine {

namespace {

struct Entry {
  std::string name;
  std::function<std::shared_ptr<Object>()> create;
  ComponentCloner cloner = nullptr;
};

struct Table {
  std::mutex mu;
  std::vector<Entry> entries;
};

Table& Types() {
  // Built on first use, so a registration from a static initializer in another source file already
  // finds a table.
  static auto* t = new Table();  // never destroyed
  return *t;
}

}  // namespace

void EngineTypes::Register(std::string fullName, std::function<std::shared_ptr<Object>()> create,
                           ComponentCloner cloner) {
  Table& t = Types();
  std::lock_guard<std::mutex> g(t.mu);
  // A known name is overwritten in its own slot, so names stay unique and keep their first
  // position.
  for (auto& e : t.entries)
    if (e.name == fullName) {
      e.create = std::move(create);
      e.cloner = cloner;
      return;
    }
  t.entries.push_back(Entry{std::move(fullName), std::move(create), cloner});
}

std::optional<CreatedObject> EngineTypes::Create(std::string_view fullName) {
  // Copied out under the lock, so a replacement on another thread cannot destroy the function
  // while it runs.
  std::function<std::shared_ptr<Object>()> create;
  ComponentCloner cloner = nullptr;
  {
    Table& t = Types();
    std::lock_guard<std::mutex> g(t.mu);
    for (const auto& e : t.entries)
      if (e.name == fullName) {
        create = e.create;
        cloner = e.cloner;
        break;
      }
  }
  // An empty registered function also ends here.
  if (!create) return std::nullopt;
  CreatedObject out;
  out.object = create();  // outside the lock: a constructor may register
  out.cloner = cloner;
  return out;
}

bool EngineTypes::Contains(std::string_view fullName) {
  Table& t = Types();
  std::lock_guard<std::mutex> g(t.mu);
  for (const auto& e : t.entries)
    if (e.name == fullName) return true;
  return false;
}

std::vector<std::string> EngineTypes::Names() {
  Table& t = Types();
  std::lock_guard<std::mutex> g(t.mu);
  std::vector<std::string> out;
  for (const auto& e : t.entries) out.push_back(e.name);
  return out;
}

}  // namespace Engine
