/*
 * Late in the frame, mouse input changes the yaw x, pitch y and distance; rotation, aim and
 * position are then derived from them, and the transform is written.
 */
#include "components/arpg_camera.h"

#include <algorithm>
#include <cmath>

namespace Net::Component {

float ARPGcamera::ClampAngle(float angle, float min, float max) {
  // Wraps once only: -370 becomes -10, while 800 becomes 440 and is left to the clamp.
  if (angle < -360.0f) angle += 360.0f;
  if (angle > 360.0f) angle -= 360.0f;
  return std::clamp(angle, min, max);
}

void ARPGcamera::OnLateUpdate() {
  if (!target) return;
  Engine::World* world = GetWorld();
  if (world == nullptr) return;
  Engine::Input& input = world->GetInput();
  if (key == Engine::kKeyNone || input.GetKey(key)) {
    x += input.GetAxis("Mouse X") * xSpeed * 0.02f;
    y -= input.GetAxis("Mouse Y") * ySpeed * 0.02f;
  }
  // Scaling by the current distance makes zoom steps smaller close to the target.
  distance -= input.GetAxis("Mouse ScrollWheel") * world->DeltaTime() * zoomRate * std::fabs(distance);
  distance = std::clamp(distance, minDistance, maxDistance);
  y = ClampAngle(y, yMinLimit, yMaxLimit);
  rotation = Engine::Quaternion::Euler(y, x, 0.0f);
  auto self = GetTransform();
  self->Rotation(rotation);
  aim = Engine::Quaternion::Euler(y - aimAngle, x, 0.0f);
  // With no rotation, distance 4 and height 1.2, a target at the origin puts the camera at (0,
  // 1.2, -4).
  position = target->Position() - rotation * Engine::Vector3(0.0f, 0.0f, 1.0f) * distance +
             Engine::Vector3(0.0f, targetHeight, 0.0f);
  self->Position(position);
}

}  // namespace Net::Component
