#pragma once
// Input driven by tests and programs: the three pointer axes and keys by a
// 32-bit key code (0 is none). Engine thread only.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

namespace Engine {

using KeyCode = int32_t;
inline constexpr KeyCode kKeyNone = 0;

class Input {
 public:
  // "Mouse X", "Mouse Y" or "Mouse ScrollWheel"; any other name gives 0.
  float GetAxis(std::string_view name) const;
  // ArgumentError for a name other than the three axes.
  void SetAxis(std::string_view name, float value);

  // Whether the key is held; always false for kKeyNone.
  bool GetKey(KeyCode key) const;
  void SetKey(KeyCode key, bool held);

  // Axes to 0, no key held.
  void Reset();

 private:
  float mouseX_ = 0.0f;
  float mouseY_ = 0.0f;
  float scroll_ = 0.0f;
  std::unordered_set<KeyCode> held_;
};

}  // namespace Engine
