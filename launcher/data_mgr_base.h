#pragma once
// A front end of CommonEvent keyed by values of T: the key becomes text
// through DataMgrKeyText<T> (an enum's name from its EnumNames table, the
// decimal number for an unnamed value, other types by their ToText form).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "launcher/common_event.h"
#include "platform/text/to_text.h"

namespace Main {

// Specialise with `static std::optional<std::string_view> Name(E)` to give
// an enum's value names.
template <typename E>
struct EnumNames;

template <typename T, typename = void>
struct HasEnumNames : std::false_type {};
template <typename T>
struct HasEnumNames<T, std::void_t<decltype(EnumNames<T>::Name(std::declval<T>()))>> : std::true_type {};

template <typename T>
struct DataMgrKeyText {
  static std::string Text(const T& key) {
    if constexpr (std::is_enum_v<T>) {
      if constexpr (HasEnumNames<T>::value) {
        if (auto n = EnumNames<T>::Name(key)) return std::string(*n);
      }
      using U = std::underlying_type_t<T>;
      if constexpr (std::is_signed_v<U>)
        return std::to_string(static_cast<int64_t>(key));
      else
        return std::to_string(static_cast<uint64_t>(key));
    } else {
      return Net::ToText(key);
    }
  }
};

template <typename T>
class DataMgrBase {
 public:
  DataMgrBase() : m_CommonEvent(std::make_shared<Main::CommonEvent>()) {}
  virtual ~DataMgrBase() = default;

  void Dispatch(const T& key) { m_CommonEvent->Dispatch(DataMgrKeyText<T>::Text(key)); }
  void Dispatch(const T& key, const Net::Object& userData) {
    m_CommonEvent->Dispatch(DataMgrKeyText<T>::Text(key), userData);
  }
  void AddEventListener(const T& key, OnActionHandler handler) {
    m_CommonEvent->AddEventListener(DataMgrKeyText<T>::Text(key), std::move(handler));
  }
  void RemoveEventListener(const T& key, const OnActionHandler& handler) {
    m_CommonEvent->RemoveEventListener(DataMgrKeyText<T>::Text(key), handler);
  }
  void RemoveEventListenerAll(const T& key) { m_CommonEvent->RemoveEventListenerAll(DataMgrKeyText<T>::Text(key)); }

  // The bus itself.
  Main::CommonEvent& CommonEvent() const { return *m_CommonEvent; }

 private:
  std::shared_ptr<Main::CommonEvent> m_CommonEvent;
};

}  // namespace Main
