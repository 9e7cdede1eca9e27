#pragma once
// A pooled bag of numbered parameters (the version check's progress event).

#include <cstdint>
#include <string>

#include "platform/engine/value_types.h"

class BaseParams {
 public:
  int32_t IntParam1 = 0, IntParam2 = 0, IntParam3 = 0, IntParam4 = 0, IntParam5 = 0;
  uint64_t ULongParam1 = 0, ULongParam2 = 0, ULongParam3 = 0, ULongParam4 = 0, ULongParam5 = 0;
  float FloatParam1 = 0, FloatParam2 = 0, FloatParam3 = 0, FloatParam4 = 0, FloatParam5 = 0;
  std::string StringParam1, StringParam2, StringParam3, StringParam4, StringParam5;
  Engine::Vector3 Vector3Param1{};

  // Every field back to zero, the empty text or the zero vector.
  void Reset() { *this = BaseParams(); }
};
