#include "launcher/params_settings.h"

#include "launcher/main_entry.h"
#include "platform/text/case_table.h"
#include "platform/text/parse.h"
#include "platform/text/utf.h"

int32_t ParamsSettings::GradeParamData::GetValueByGrade(DeviceGrade grade) const noexcept {
  switch (grade) {
    case DeviceGrade::Middle:
      return MiddleValue;
    case DeviceGrade::High:
      return HighValue;
    default:
      return LowValue;
  }
}

namespace {
bool KeyEquals(std::string_view a, std::u16string_view b16) { return Net::EqualsIgnoreCase(Net::Utf8ToUtf16(a), b16); }
}  // namespace

int32_t ParamsSettings::GetGradeParamData(std::string_view key) {
  const std::u16string k = Net::Utf8ToUtf16(key);
  for (const auto& p : GeneralParams)
    if (KeyEquals(p.Key, k)) return p.Value;
  Main::MainEntry::LogError(Main::LogCategory::Framework, "GetGradeParamData Fail key={0}", key);
  return 0;
}

int32_t ParamsSettings::GetGradeParamData(std::string_view key, DeviceGrade grade) {
  m_LenGradeParams = static_cast<int32_t>(GradeParams.size());
  const std::u16string k = Net::Utf8ToUtf16(key);
  for (const auto& p : GradeParams)
    if (KeyEquals(p.Key, k)) return p.GetValueByGrade(grade);
  Main::MainEntry::LogError(Main::LogCategory::Framework, "GetGradeParamData Fail key={0}", key);
  return 0;
}

std::string DeviceGradeName(ParamsSettings::DeviceGrade grade) {
  switch (grade) {
    case DeviceGrade::Low:
      return "Low";
    case DeviceGrade::Middle:
      return "Middle";
    case DeviceGrade::High:
      return "High";
  }
  return std::to_string(static_cast<int32_t>(grade));
}

bool TryParseDeviceGrade(std::string_view text, ParamsSettings::DeviceGrade& grade) {
  const std::u16string t = Net::Utf8ToUtf16(text);
  for (auto g : {DeviceGrade::Low, DeviceGrade::Middle, DeviceGrade::High}) {
    if (Net::EqualsIgnoreCase(t, Net::Utf8ToUtf16(DeviceGradeName(g)))) {
      grade = g;
      return true;
    }
  }
  int32_t n = 0;
  if (!Net::TryParse<int32_t>(text, n)) return false;
  grade = static_cast<DeviceGrade>(n);
  return true;
}
