#pragma once
// The device's identity as the engine reports it.

#include <string>

class DeviceUtil {
 public:
  static std::string DeviceIdentifier();
  static std::string DeviceModel();
};
