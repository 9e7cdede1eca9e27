#pragma once
// The progress form of the first scene: download progress from the version
// check ("正在下载{0}/{1}", the bar at files done / files needed) and preload
// progress from the game logic ("正在加载资源{0:f0}%", the bar at the boxed
// float). Its handlers are bound delegates added before its first frame and
// removed when it is destroyed; preload complete destroys its scene object.

#include <memory>

#include "launcher/base_params.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/ui.h"
#include "platform/reflection/type.h"

namespace Main {

class FormCheckVersion : public Engine::Script {
 public:
  FormCheckVersion() = default;
  FormCheckVersion(const FormCheckVersion& other) = default;

  // Editor fields.
  Engine::Ref<Engine::Text> txtTip;
  Engine::Ref<Engine::Scrollbar> scrollbar;

  void Remap(const Engine::CloneMap& map) override;

  // The handlers.
  void OnCheckVersionBeginDownload() {}
  void OnCheckVersionDownloadUpdate(std::shared_ptr<BaseParams> params);
  void OnCheckVersionDownloadComplete() {}
  void OnPreloadBegin(Net::Object userData) { (void)userData; }
  void OnPreloadUpdate(Net::Object userData);
  void OnPreloadComplete(Net::Object userData);

 protected:
  void OnStart() override;
  void OnDestroy() override;

 private:
  bool m_Subscribed = false;
};

}  // namespace Main
