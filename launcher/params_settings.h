#pragma once
// The launcher's settings asset: web addresses and flags for the game logic,
// the POST settings of HttpRoutine, and the general and per-grade integer
// parameters looked up by key (ordinal, ignoring case; the first match wins).

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/array.h"

struct GeneralParamData {
  std::string Key;
  int32_t Value = 0;
};

class ParamsSettings {
 public:
  enum class DeviceGrade : int32_t { Low = 0, Middle = 1, High = 2 };

  struct GradeParamData {
    std::string Key;
    int32_t LowValue = 0;
    int32_t MiddleValue = 0;
    int32_t HighValue = 0;
    // MiddleValue for Middle, HighValue for High, LowValue for any other value.
    int32_t GetValueByGrade(DeviceGrade grade) const noexcept;
  };

  std::string WebAccountUrl;
  std::string TestWebAccountUrl;
  bool IsTest = false;
  bool PostIsEncrypt = false;
  std::string PostContentType;
  Net::Array<GeneralParamData> GeneralParams = Net::Array<GeneralParamData>::Empty();
  Net::Array<GradeParamData> GradeParams = Net::Array<GradeParamData>::Empty();
  int32_t m_LenGradeParams = 0;

  // The general parameter's value; 0 (and an error line) when no key matches.
  int32_t GetGradeParamData(std::string_view key);
  // The grade parameter's value in the grade's column; 0 (and an error
  // line) when no key matches. Refreshes m_LenGradeParams.
  int32_t GetGradeParamData(std::string_view key, DeviceGrade grade);
};

// "Low", "Middle", "High"; the number for an unnamed value.
std::string DeviceGradeName(ParamsSettings::DeviceGrade grade);
// Parses a name (ignoring case) or a number; false when neither.
bool TryParseDeviceGrade(std::string_view text, ParamsSettings::DeviceGrade& grade);

using GradeParamData = ParamsSettings::GradeParamData;
using DeviceGrade = ParamsSettings::DeviceGrade;

namespace Main {

// Settings-asset types of the game logic's pool analysis; no fields.
class PoolAnalyze_ResPackPool {};
class PoolAnalyze_AssetPool {};
class PoolAnalyze_ClassObjectPool {};

}  // namespace Main
