#pragma once
// The result of an HttpRoutine request, and its callback type.

#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/core/array.h"
#include "platform/core/delegate.h"

class HttpCallBackArgs {
 public:
  bool HasError = false;
  // The response text, or the error text.
  std::string Value;
  // The response bytes; null when none.
  Net::Array<uint8_t> Data;

  // {"HasError", "Value", "Data"}: bytes as Base64, none as null.
  std::string ToJson() const;
  // The same for log lines: without an error, Value and Data show only
  // their sizes ("<N bytes>"), since responses carry logins and tokens.
  std::string ToLogJson() const;
};

void to_json(nlohmann::ordered_json& j, const HttpCallBackArgs& a);

using HttpSendDataCallBack = Net::Delegate<void(std::shared_ptr<HttpCallBackArgs>)>;

// "<N bytes>".
std::string ByteCountText(size_t count);
