#pragma once
// ARPGcamera: a sample orbit camera. Late in every frame it turns about its
// target by the mouse axes while its key is held (or always, with key 0),
// zooms by the scroll wheel and places itself `distance` behind the target,
// `targetHeight` above it. Engine thread only.

#include <cstdint>

#include "platform/engine/input.h"
#include "platform/engine/world.h"

namespace Net::Component {

class ARPGcamera : public Engine::Script {
 public:
  ARPGcamera() = default;
  ARPGcamera(const ARPGcamera& other) = default;

  Engine::Ref<Engine::Transform> target;
  float targetHeight = 1.2f;
  float distance = 4.0f;
  float maxDistance = 20.0f;
  float minDistance = 1.0f;
  float xSpeed = 500.0f;
  float ySpeed = 120.0f;
  float yMinLimit = -10.0f;
  float yMaxLimit = 70.0f;
  float zoomRate = 80.0f;
  float rotationDampening = 3.0f;  // nothing reads it
  float x = 20.0f;
  float y = 0.0f;
  float aimAngle = 8.0f;
  Engine::KeyCode key = 324;
  Engine::Quaternion aim;
  Engine::Quaternion rotation;
  Engine::Vector3 position;

  // Wraps by 360 once outside [-360, 360], then clamps into [min, max].
  static float ClampAngle(float angle, float min, float max);

  std::string TypeName() const override { return "Net.Component.ARPGcamera"; }
  std::shared_ptr<Engine::Component> Clone() const override { return std::make_shared<ARPGcamera>(*this); }
  void Remap(const Engine::CloneMap& map) override { target = map.Map(target); }

 protected:
  void OnLateUpdate() override;
};

}  // namespace Net::Component
