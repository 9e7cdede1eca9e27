#include "runtime/math/fp_extend.h"

#include <cstdint>

namespace Net {
namespace {

int32_t TruncToInt(float f) {
  if (f != f) return 0;
  if (f >= 2147483648.0f) return INT32_MAX;
  if (f < -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(f);
}

}  // namespace

float FPExtend::ToFloat(float self, float num) { return static_cast<float>(TruncToInt(self * num)) / num; }

Engine::Vector3 FPExtend::ToVector3(const Engine::Vector3& self, float num) {
  return {ToFloat(self.x, num), ToFloat(self.y, num), ToFloat(self.z, num)};
}

Engine::Vector3Int FPExtend::ToVector3Int(const Engine::Vector3& self) {
  return {TruncToInt(self.x), TruncToInt(self.y), TruncToInt(self.z)};
}

void FPExtend::FPTranslate(Engine::Transform& self, float x, float y, float z, float num) {
  Engine::Vector3 d = self.TransformDirection(Engine::Vector3(x, y, z));
  Engine::Vector3 p = self.Position();
  self.Position(Engine::Vector3(p.x + ToFloat(d.x, num), p.y + ToFloat(d.y, num), p.z + ToFloat(d.z, num)));
  p = self.Position();
  self.Position(Engine::Vector3(ToFloat(p.x, num), ToFloat(p.y, num), ToFloat(p.z, num)));
}

void FPExtend::FPTranslate(Engine::Transform& self, const Engine::Vector3& dir, float num) {
  FPTranslate(self, dir.x, dir.y, dir.z, num);
}

void FPExtend::FPRotate(Engine::Transform& self, float x, float y, float z, float num) {
  self.Rotate(x, y, z);
  Engine::Quaternion q = self.Rotation();
  self.Rotation(Engine::Quaternion(ToFloat(q.x, num), ToFloat(q.y, num), ToFloat(q.z, num), ToFloat(q.w, num)));
}

}  // namespace Net
