#include "launcher/http_routine.h"

#include <span>

#include "launcher/class_object_pool.h"
#include "launcher/device_util.h"
#include "launcher/encrypt_util.h"
#include "launcher/json_helper.h"
#include "launcher/launcher_settings.h"
#include "launcher/main_entry.h"
#include "launcher/sys_data_mgr.h"
#include "platform/core/errors.h"
#include "platform/engine/world.h"
#include "platform/text/format.h"

namespace Main {

namespace {

Engine::World& EntryWorld() {
  auto host = MainEntry::Instance();
  Engine::World* world = host ? host->GetWorld() : nullptr;
  if (world == nullptr) throw Net::InvalidOperationError("MainEntry.Instance is not in a running world.");
  return *world;
}

// Disposes the try's request when its routine frame ends, early or not.
struct RequestGuard {
  std::shared_ptr<Engine::WebRequest> request;
  ~RequestGuard() {
    if (request) request->Dispose();
  }
};

}  // namespace

HttpRoutine::HttpRoutine()
    : m_CallBackArgs(std::make_shared<HttpCallBackArgs>()), m_Dic(nlohmann::ordered_json::object()) {}

void HttpRoutine::Get(std::string_view url, HttpSendDataCallBack callBack) {
  if (m_IsBusy) return;
  EntryWorld();
  m_Url = std::string(url);
  m_IsBusy = true;
  m_CallBack = std::move(callBack);
  GetUrl(*m_Url);
}

void HttpRoutine::Post(std::string_view url, std::string_view json, HttpSendDataCallBack callBack) {
  if (m_IsBusy) return;
  EntryWorld();
  m_CallBack = std::move(callBack);
  m_IsBusy = true;
  m_Url = std::string(url);
  m_Json = std::string(json);
  PostUrl(*m_Url);
}

void HttpRoutine::GetUrl(const std::string& url) {
  MainEntry::Log(LogCategory::NetWork, "Get请求:{0}, {1}次重试", url, m_CurrRetry);
  Run(Engine::WebRequest::Get(url));
}

void HttpRoutine::PostUrl(const std::string& url) {
  auto request = Engine::WebRequest::Post(url);
  if (!JsonHelper::IsBlank(m_Json)) {
    auto settings = MainEntry::ParamsSettings();
    if (settings && settings->PostIsEncrypt && m_CurrRetry == 0) {
      // Built once: a retry sends the same "t" and "sign". The sign is an
      // unkeyed digest of public values; servers must not trust it.
      const int64_t t = MainEntry::Data() ? MainEntry::Data()->CurrServerTime() : 0;
      const std::string device = DeviceUtil::DeviceIdentifier();
      m_Dic = nlohmann::ordered_json::object();
      m_Dic["value"] = m_Json;
      m_Dic["deviceIdentifier"] = device;
      m_Dic["deviceModel"] = DeviceUtil::DeviceModel();
      m_Dic["sign"] = EncryptUtil::Md5(Net::Format("{0}:{1}", t, device)).value_or(std::string());
      m_Dic["t"] = t;
      m_Json = JsonHelper::ToJson(m_Dic, {});
    }
    request->SetBody(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(m_Json.data()), m_Json.size()));
    if (settings && !JsonHelper::IsBlank(settings->PostContentType))
      request->SetRequestHeader("Content-Type", settings->PostContentType);
  }
  // The body carries logins and tokens: only its size is logged.
  MainEntry::Log(LogCategory::NetWork, "Post请求:{0}, {1}次重试==>>{2}", url, m_CurrRetry,
                 ByteCountText(m_Json.size()));
  Run(std::move(request));
}

void HttpRoutine::Run(std::shared_ptr<Engine::WebRequest> request) {
  auto host = MainEntry::Instance();
  EntryWorld().StartRoutine(Engine::Ref<Engine::Component>(host),
                            RequestRoutine(shared_from_this(), std::move(request)));
}

Engine::Routine HttpRoutine::RequestRoutine(std::shared_ptr<HttpRoutine> self,
                                            std::shared_ptr<Engine::WebRequest> request) {
  RequestGuard guard{request};
  request->Timeout(LauncherSettings::HttpTimeoutSeconds.Get());
  request->Send();
  {
    auto done = Engine::WaitDone(request);
    co_await done;
  }
  HttpCallBackArgs& args = *self->m_CallBackArgs;
  if (request->Result() == Engine::WebResult::Success) {
    self->m_IsBusy = false;
    args.HasError = false;
    args.Value = request->Text();
    args.Data = Net::Array<uint8_t>::FromSpan(std::span<const uint8_t>(request->Data()));
  } else {
    if (self->m_CurrRetry > 0) co_await Engine::WaitSeconds(static_cast<float>(MainEntry::HttpRetryInterval()));
    ++self->m_CurrRetry;
    if (self->m_CurrRetry > MainEntry::HttpRetry()) {
      self->m_IsBusy = false;
      args.HasError = true;
      args.Value = request->Error();
    } else {
      const std::string url = self->m_Url.value_or(std::string());
      if (request->Method() == "POST")
        self->PostUrl(url);
      else
        self->GetUrl(url);
      co_return;
    }
  }
  self->EndSteps();
}

void HttpRoutine::EndSteps() {
  struct Finally {
    HttpRoutine* r;
    ~Finally() { r->Reset(); }
  } finally{this};
  if (!JsonHelper::IsBlank(m_CallBackArgs->Value))
    MainEntry::Log(LogCategory::NetWork, "WebAPI回调:{0}, ==>>{1}", m_Url.value_or(std::string()),
                   m_CallBackArgs->ToLogJson());
  if (!m_CallBack.IsNull()) m_CallBack(m_CallBackArgs);
}

void HttpRoutine::Reset() {
  m_CurrRetry = 0;
  m_Url.reset();
  m_Dic = nlohmann::ordered_json::object();
  m_CallBackArgs->Data = Net::Array<uint8_t>();
  m_CallBack = nullptr;
  m_Json.clear();
  if (auto pool = MainEntry::ClassObjectPool()) pool->Enqueue(shared_from_this());
}

}  // namespace Main
