#include "platform/engine/input.h"

#include "platform/core/errors.h"

namespace Engine {

float Input::GetAxis(std::string_view name) const {
  if (name == "Mouse X") return mouseX_;
  if (name == "Mouse Y") return mouseY_;
  if (name == "Mouse ScrollWheel") return scroll_;
  return 0.0f;
}

void Input::SetAxis(std::string_view name, float value) {
  if (name == "Mouse X") {
    mouseX_ = value;
  } else if (name == "Mouse Y") {
    mouseY_ = value;
  } else if (name == "Mouse ScrollWheel") {
    scroll_ = value;
  } else {
    throw Net::ArgumentError("Input axis " + std::string(name) + " is not set up.", "name");
  }
}

bool Input::GetKey(KeyCode key) const { return key != kKeyNone && held_.count(key) != 0; }

void Input::SetKey(KeyCode key, bool held) {
  if (key == kKeyNone) return;
  if (held)
    held_.insert(key);
  else
    held_.erase(key);
}

void Input::Reset() {
  mouseX_ = mouseY_ = scroll_ = 0.0f;
  held_.clear();
}

}  // namespace Engine
