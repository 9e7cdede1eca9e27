#include "launcher/form_check_version.h"

#include <gtest/gtest.h>

#include "launcher/main_entry.h"
#include "launcher/resource_manager.h"
#include "launcher/sys_data_mgr.h"
#include "platform/engine/world.h"
#include "platform/reflection/registry.h"

namespace {

using namespace Main;

TEST(FormCheckVersion, ShowsProgressAndRemovesExactlyItsHandlers) {
  Engine::WorldConfig c;
  c.clock = std::make_shared<Engine::ManualEngineClock>(1.0 / 60);
  c.memoryPreferences = true;
  c.echoConsole = false;
  Engine::World world(c);
  auto rm = std::make_shared<ResourceManager>();
  auto data = std::make_shared<SysDataMgr>();
  MainEntry::ResourceManager(rm);
  MainEntry::Data(data);
  // A handler of someone else stays.
  int others = 0;
  rm->CheckVersionDownloadUpdate.Add([&](std::shared_ptr<BaseParams>) { ++others; });
  data->AddEventListener(SysDataMgr::EventName::PreloadUpdate, [&](Net::Object) { ++others; });

  auto object = world.CreateSceneObject("FormCheckVersion");
  auto text = object->AddComponent<Engine::Text>();
  auto bar = object->AddComponent<Engine::Scrollbar>();
  auto form = object->AddComponent<FormCheckVersion>();
  form->txtTip = text;
  form->scrollbar = bar;
  EXPECT_EQ(rm->CheckVersionDownloadUpdate.Count(), 1u);
  world.PumpFrame();  // subscribes before its first frame
  EXPECT_EQ(rm->CheckVersionBeginDownload.Count(), 1u);
  EXPECT_EQ(rm->CheckVersionDownloadUpdate.Count(), 2u);
  EXPECT_EQ(rm->CheckVersionDownloadComplete.Count(), 1u);
  for (auto e : {SysDataMgr::EventName::PreloadBegin, SysDataMgr::EventName::PreloadComplete})
    EXPECT_EQ(data->CommonEvent().Count(DataMgrKeyText<SysDataMgr::EventName>::Text(e)), 1u);

  rm->CheckVersionBeginDownload();
  auto bag = std::make_shared<BaseParams>();
  bag->IntParam1 = 3;
  bag->IntParam2 = 4;
  rm->CheckVersionDownloadUpdate(bag);
  EXPECT_EQ(text->GetText(), "正在下载3/4");
  EXPECT_FLOAT_EQ(bar->Size(), 0.75f);
  rm->CheckVersionDownloadComplete();

  data->Dispatch(SysDataMgr::EventName::PreloadBegin);
  struct Case {
    float p;
    const char* text;
  } cases[] = {
      {0.456f, "正在加载资源46%"}, {0.0f, "正在加载资源0%"}, {0.125f, "正在加载资源13%"}, {1.0f, "正在加载资源100%"}};
  for (const auto& k : cases) {
    data->Dispatch(SysDataMgr::EventName::PreloadUpdate, Net::Object::Box(k.p));
    EXPECT_EQ(text->GetText(), k.text);
    EXPECT_FLOAT_EQ(bar->Size(), k.p);
  }

  data->Dispatch(SysDataMgr::EventName::PreloadComplete);
  world.PumpFrame();
  EXPECT_FALSE(object);
  EXPECT_EQ(rm->CheckVersionBeginDownload.Count(), 0u);
  EXPECT_EQ(rm->CheckVersionDownloadUpdate.Count(), 1u);
  EXPECT_EQ(rm->CheckVersionDownloadComplete.Count(), 0u);
  for (auto e : {SysDataMgr::EventName::PreloadBegin, SysDataMgr::EventName::PreloadComplete})
    EXPECT_EQ(data->CommonEvent().Count(DataMgrKeyText<SysDataMgr::EventName>::Text(e)), 0u);
  EXPECT_EQ(
      data->CommonEvent().Count(DataMgrKeyText<SysDataMgr::EventName>::Text(SysDataMgr::EventName::PreloadUpdate)), 1u);
  others = 0;
  rm->CheckVersionDownloadUpdate(bag);
  data->Dispatch(SysDataMgr::EventName::PreloadUpdate, Net::Object::Box(0.5f));
  EXPECT_EQ(others, 2);
  EXPECT_EQ(text->GetText(), "正在加载资源100%");
}

}  // namespace
