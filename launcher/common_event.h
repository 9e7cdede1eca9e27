#pragma once
// An event bus: text keys to ordered lists of handlers taking the user data.
// A dispatch walks the list as it was when the dispatch began: handlers
// added or removed meanwhile count from the next dispatch. Main thread only.

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/delegate.h"
#include "platform/reflection/type.h"

namespace Main {

using OnActionHandler = Net::Delegate<void(Net::Object)>;

class CommonEvent {
 public:
  // Appends; a handler added twice runs twice.
  void AddEventListener(std::string_view key, OnActionHandler handler);
  // Removes the first equal entry, when the key has a list.
  void RemoveEventListener(std::string_view key, const OnActionHandler& handler);
  // Empties the key's list; the key stays.
  void RemoveEventListenerAll(std::string_view key);
  // Calls each handler that is not null, in order.
  void Dispatch(std::string_view key, const Net::Object& userData);
  void Dispatch(std::string_view key) { Dispatch(key, Net::Object()); }

  // Handlers under the key now (0 for an unknown key).
  size_t Count(std::string_view key) const;

 private:
  using List = std::vector<OnActionHandler>;
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
  };
  std::shared_ptr<const List>* Find(std::string_view key);
  // Copy on write: a dispatch holds the list it began with.
  std::unordered_map<std::string, std::shared_ptr<const List>, Hash, std::equal_to<>> dic;
};

}  // namespace Main
