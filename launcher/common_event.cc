/*
 * Holds each key's handlers in a list that is never changed in place: adding or removing builds a
 * new list and puts it in the key's slot. Dispatch takes its own shared pointer to the current
 * list, which keeps that list alive even when a handler replaces the slot.
 */
#include "launcher/common_event.h"

#include <algorithm>

namespace Main {

// Null for an unknown key. The pointer stays valid when other keys are added, because the map does
// not move its elements.
std::shared_ptr<const CommonEvent::List>* CommonEvent::Find(std::string_view key) {
  auto it = dic.find(key);
  return it == dic.end() ? nullptr : &it->second;
}

void CommonEvent::AddEventListener(std::string_view key, OnActionHandler handler) {
  auto* slot = Find(key);
  if (slot == nullptr) slot = &dic.emplace(std::string(key), std::make_shared<const List>()).first->second;
  auto next = std::make_shared<List>(**slot);
  next->push_back(std::move(handler));
  *slot = std::move(next);
}

void CommonEvent::RemoveEventListener(std::string_view key, const OnActionHandler& handler) {
  auto* slot = Find(key);
  if (slot == nullptr) return;
  auto it = std::find((*slot)->begin(), (*slot)->end(), handler);
  if (it == (*slot)->end()) return;
  auto next = std::make_shared<List>(**slot);
  // The position is found in the old list and applied to its copy, since an iterator of one cannot
  // be used on the other.
  next->erase(next->begin() + (it - (*slot)->begin()));
  *slot = std::move(next);
}

void CommonEvent::RemoveEventListenerAll(std::string_view key) {
  if (auto* slot = Find(key)) *slot = std::make_shared<const List>();
}

void CommonEvent::Dispatch(std::string_view key, const Net::Object& userData) {
  auto* slot = Find(key);
  if (slot == nullptr) return;
  std::shared_ptr<const List> list = *slot;
  for (const auto& h : *list)
    if (!h.IsNull()) h(userData);
}

size_t CommonEvent::Count(std::string_view key) const {
  auto it = dic.find(key);
  return it == dic.end() ? 0 : it->second->size();
}

}  // namespace Main
