#pragma once
// One HTTP GET or POST at a time, as routines on MainEntry::Instance: each
// try has a time-out (Launcher.HttpTimeoutSeconds), a failed request is
// tried again up to MainEntry::HttpRetry times with MainEntry::
// HttpRetryInterval seconds before the second and later retries, then the
// callback gets the result. A POST may be wrapped in the signed envelope
// (ParamsSettings::PostIsEncrypt). After the callback the routine resets
// itself and goes back to the class object pool, also when the callback
// throws. Held by std::shared_ptr (from the pool). Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "launcher/http_call_back_args.h"
#include "platform/engine/routine.h"
#include "platform/engine/web_request.h"

namespace Main {

class HttpRoutine : public std::enable_shared_from_this<HttpRoutine> {
 public:
  HttpRoutine();

  // Ignored while busy (the callback is then never called).
  void Get(std::string_view url, HttpSendDataCallBack callBack);
  void Post(std::string_view url, std::string_view json, HttpSendDataCallBack callBack);

  bool IsBusy() const noexcept { return m_IsBusy; }
  void IsBusy(bool v) noexcept { m_IsBusy = v; }

 private:
  void GetUrl(const std::string& url);
  void PostUrl(const std::string& url);
  void Run(std::shared_ptr<Engine::WebRequest> request);
  static Engine::Routine RequestRoutine(std::shared_ptr<HttpRoutine> self, std::shared_ptr<Engine::WebRequest> request);
  void EndSteps();
  void Reset();

  HttpSendDataCallBack m_CallBack;
  std::shared_ptr<HttpCallBackArgs> m_CallBackArgs;
  bool m_IsBusy = false;
  int32_t m_CurrRetry = 0;
  std::optional<std::string> m_Url;
  std::string m_Json;
  nlohmann::ordered_json m_Dic;
};

}  // namespace Main
