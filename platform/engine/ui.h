#pragma once
// UI stand-ins: a text label, a scroll bar with its handle size, and an
// image showing a sprite asset. They hold their values and draw nothing.

#include <string>

#include "platform/engine/object.h"
#include "platform/engine/scene_object.h"

namespace Engine {

// A picture asset.
class Sprite : public Object {
 public:
  Sprite() = default;
  explicit Sprite(std::string name) : Object(std::move(name)) {}
};

class Text : public Behaviour {
 public:
  Text() = default;
  Text(const Text&) = default;
  const std::string& GetText() const noexcept { return text_; }
  void SetText(std::string text) { text_ = std::move(text); }

 private:
  std::string text_;
};

class Scrollbar : public Behaviour {
 public:
  Scrollbar() = default;
  Scrollbar(const Scrollbar&) = default;
  // Handle size, 0 to 1.
  float Size() const noexcept { return size_; }
  void Size(float size) noexcept { size_ = size; }

 private:
  float size_ = 0.0f;
};

class Image : public Behaviour {
 public:
  Image() = default;
  Image(const Image&) = default;
  const Ref<Engine::Sprite>& GetSprite() const noexcept { return sprite_; }
  void SetSprite(Ref<Engine::Sprite> sprite) { sprite_ = std::move(sprite); }

 private:
  Ref<Engine::Sprite> sprite_;
};

}  // namespace Engine
