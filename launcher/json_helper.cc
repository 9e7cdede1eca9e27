/*
 * Turns JSON text into values and back, and holds the exclusion list that is consulted while
 * records are written. A Scope makes its resolver current for the length of one ToJson call, so a
 * to_json function at any nesting level finds it through a thread-local pointer instead of a
 * parameter. JsonCutApart reads through Parse, which repairs UTF-8 first and turns the library's
 * exceptions into FormatError.
 */
#include "launcher/json_helper.h"

#include <algorithm>

#include "platform/settings/data_settings.h"
#include "platform/text/to_text.h"
#include "platform/text/utf.h"
#include "platform/text/white_space.h"

namespace {
// Points into a Scope on this thread's stack, so it may be used only while that Scope lives.
thread_local const JsonPropertyContractResolver* t_current = nullptr;
}

bool JsonPropertyContractResolver::Includes(std::string_view name) const {
  return std::find(_listExclude.begin(), _listExclude.end(), name) == _listExclude.end();
}

std::vector<std::string> JsonPropertyContractResolver::CreateProperties(
    const std::vector<std::string>& properties) const {
  std::vector<std::string> out;
  for (const auto& p : properties)
    if (Includes(p)) out.push_back(p);
  return out;
}

const JsonPropertyContractResolver* JsonPropertyContractResolver::Current() noexcept { return t_current; }

// Keeping the earlier pointer lets ToJson calls nest: the inner list replaces the outer one,
// without adding to it, until the destructor restores it.
JsonHelper::Scope::Scope(const std::vector<std::string>& exclude) : resolver_(exclude), previous_(t_current) {
  t_current = &resolver_;
}
JsonHelper::Scope::~Scope() { t_current = previous_; }

std::string JsonHelper::Dump(const Json& j) {
  return j.dump(2, ' ', false, nlohmann::detail::error_handler_t::replace);
}

bool JsonHelper::IsBlank(std::string_view text) noexcept { return Net::Trim(text).empty(); }

JsonHelper::Json JsonHelper::Parse(std::string_view text) {
  const std::string repaired = Net::RepairUtf8(text);
  const int32_t maxDepth = Net::DataSettings::MaxJsonDepth.Get();
  Json::parser_callback_t depthCheck = [maxDepth](int depth, Json::parse_event_t event, Json&) {
    // The depth counts the containers already open. With a limit of 10, ten nested arrays start at
    // depths 0 to 9 and pass; an eleventh starts at 10 and is refused.
    if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) && depth >= maxDepth)
      throw Net::FormatError("JSON nesting is too deep.");
    return true;
  };
  try {
    return Json::parse(repaired, depthCheck);
  } catch (const nlohmann::json::exception& e) {
    throw Net::FormatError(e.what());
  }
}

std::shared_ptr<Net::DataTable> JsonHelper::ToTable(std::string_view text) {
  if (IsBlank(text)) return nullptr;
  return Net::DataTable::FromJson(text);
}

std::string JsonHelper::JsonCutApart(std::string_view text, std::span<const std::string> names) {
  Json root = Parse(text);
  const Json* at = &root;
  for (const auto& name : names) {
    if (name.empty()) continue;
    if (!at->is_object()) return {};
    auto it = at->find(name);
    if (it == at->end()) return {};
    at = &*it;
  }
  switch (at->type()) {
    case Json::value_t::string:
      return at->get<std::string>();
    case Json::value_t::boolean:
      return Net::ToText(at->get<bool>());
    case Json::value_t::number_integer:
      return Net::ToText(at->get<int64_t>());
    // The parser stores 5 as unsigned and -5 as a signed integer, so both cases are needed to
    // cover the two 64-bit ranges.
    case Json::value_t::number_unsigned:
      return Net::ToText(at->get<uint64_t>());
    case Json::value_t::number_float:
      return Net::ToText(at->get<double>());
    case Json::value_t::null:
      return {};
    default:
      return Dump(*at);
  }
}
