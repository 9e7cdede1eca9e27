#include "launcher/form_check_version.h"

#include "launcher/main_entry.h"
#include "launcher/resource_manager.h"
#include "launcher/sys_data_mgr.h"
#include "platform/engine/world.h"
#include "platform/reflection/registry.h"
#include "platform/text/format.h"

namespace Main {

void FormCheckVersion::Remap(const Engine::CloneMap& map) {
  txtTip = map.Map(txtTip);
  scrollbar = map.Map(scrollbar);
}

void FormCheckVersion::OnStart() {
  if (auto rm = MainEntry::ResourceManager()) {
    rm->CheckVersionBeginDownload.Add({this, &FormCheckVersion::OnCheckVersionBeginDownload});
    rm->CheckVersionDownloadUpdate.Add({this, &FormCheckVersion::OnCheckVersionDownloadUpdate});
    rm->CheckVersionDownloadComplete.Add({this, &FormCheckVersion::OnCheckVersionDownloadComplete});
  }
  if (auto data = MainEntry::Data()) {
    data->AddEventListener(SysDataMgr::EventName::PreloadBegin, {this, &FormCheckVersion::OnPreloadBegin});
    data->AddEventListener(SysDataMgr::EventName::PreloadUpdate, {this, &FormCheckVersion::OnPreloadUpdate});
    data->AddEventListener(SysDataMgr::EventName::PreloadComplete, {this, &FormCheckVersion::OnPreloadComplete});
  }
  m_Subscribed = true;
}

void FormCheckVersion::OnDestroy() {
  if (!m_Subscribed) return;
  m_Subscribed = false;
  if (auto rm = MainEntry::ResourceManager()) {
    rm->CheckVersionBeginDownload.Remove({this, &FormCheckVersion::OnCheckVersionBeginDownload});
    rm->CheckVersionDownloadUpdate.Remove({this, &FormCheckVersion::OnCheckVersionDownloadUpdate});
    rm->CheckVersionDownloadComplete.Remove({this, &FormCheckVersion::OnCheckVersionDownloadComplete});
  }
  if (auto data = MainEntry::Data()) {
    data->RemoveEventListener(SysDataMgr::EventName::PreloadBegin, {this, &FormCheckVersion::OnPreloadBegin});
    data->RemoveEventListener(SysDataMgr::EventName::PreloadUpdate, {this, &FormCheckVersion::OnPreloadUpdate});
    data->RemoveEventListener(SysDataMgr::EventName::PreloadComplete, {this, &FormCheckVersion::OnPreloadComplete});
  }
}

void FormCheckVersion::OnCheckVersionDownloadUpdate(std::shared_ptr<BaseParams> params) {
  if (!params) return;
  if (txtTip) txtTip->SetText(Net::Format("正在下载{0}/{1}", params->IntParam1, params->IntParam2));
  if (scrollbar)
    scrollbar->Size(
        params->IntParam2 == 0 ? 0.0f : static_cast<float>(params->IntParam1) / static_cast<float>(params->IntParam2));
}

void FormCheckVersion::OnPreloadUpdate(Net::Object userData) {
  const float p = userData.To<float>();
  if (txtTip) txtTip->SetText(Net::Format("正在加载资源{0:f0}%", p * 100.0f));
  if (scrollbar) scrollbar->Size(p);
}

void FormCheckVersion::OnPreloadComplete(Net::Object userData) {
  (void)userData;
  if (Engine::World* world = GetWorld()) world->Destroy(GetSceneObject());
}

}  // namespace Main
