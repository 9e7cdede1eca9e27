#include "launcher/http_call_back_args.h"

#include "launcher/json_helper.h"
#include "platform/crypto/base64.h"
#include "platform/text/to_text.h"

std::string ByteCountText(size_t count) { return "<" + Net::ToText(static_cast<uint64_t>(count)) + " bytes>"; }

void to_json(nlohmann::ordered_json& j, const HttpCallBackArgs& a) {
  j = nlohmann::ordered_json::object();
  JsonHelper::Put(j, "HasError", a.HasError);
  JsonHelper::Put(j, "Value", a.Value);
  if (a.Data.IsNull())
    JsonHelper::Put(j, "Data", nullptr);
  else
    JsonHelper::Put(j, "Data", Net::Base64Encode(std::span<const uint8_t>(a.Data.span())));
}

std::string HttpCallBackArgs::ToJson() const { return JsonHelper::ToJson(*this, {}); }

std::string HttpCallBackArgs::ToLogJson() const {
  if (HasError) return ToJson();
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["HasError"] = false;
  j["Value"] = ByteCountText(Value.size());
  if (Data.IsNull())
    j["Data"] = nullptr;
  else
    j["Data"] = ByteCountText(Data.size());
  return JsonHelper::Dump(j);
}
