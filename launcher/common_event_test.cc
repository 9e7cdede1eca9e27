/*
 * Tests the event bus, the enum-keyed and text-keyed front ends over it, and the two-level
 * dictionary. The bus tests have handlers write to a log and compare the whole log, so the order
 * and number of calls count as much as the calls themselves.
 */
#include "launcher/common_event.h"

#include <gtest/gtest.h>

#include "launcher/multi_key_dictionary.h"
#include "launcher/sys_data_mgr.h"
#include "platform/reflection/registry.h"

namespace {

using namespace Main;

// Lets the free functions below reach the running test's local log. It must be set before a
// dispatch calls them. Being free functions, they can be named again later to remove an equal
// entry.
std::vector<std::string>* g_log = nullptr;
void First(Net::Object) { g_log->push_back("first"); }
void Second(Net::Object o) { g_log->push_back("second " + o.ToString()); }

TEST(CommonEvent, OrderDuplicatesAndRemoval) {
  std::vector<std::string> log;
  g_log = &log;
  CommonEvent bus;
  bus.Dispatch("none");  // no list: nothing
  bus.AddEventListener("k", First);
  bus.AddEventListener("k", Second);
  bus.AddEventListener("k", First);
  bus.AddEventListener("k", nullptr);  // skipped by a dispatch
  bus.Dispatch("k", Net::Object::Box(int32_t{7}));
  EXPECT_EQ(log, (std::vector<std::string>{"first", "second 7", "first"}));

  log.clear();
  // The list First, Second, First, null becomes Second, First, null, so the next log starts with
  // "second".
  bus.RemoveEventListener("k", First);  // the first equal entry
  bus.RemoveEventListener("other", First);
  bus.Dispatch("k");
  // Without user data the null Object turns into empty text, which leaves only the space after
  // "second".
  EXPECT_EQ(log, (std::vector<std::string>{"second ", "first"}));

  log.clear();
  bus.RemoveEventListenerAll("k");
  bus.Dispatch("k");
  EXPECT_TRUE(log.empty());
  bus.AddEventListener("k", First);
  bus.Dispatch("k");
  EXPECT_EQ(log, (std::vector<std::string>{"first"}));
  g_log = nullptr;
}

TEST(CommonEvent, ChangesDuringADispatchCountFromTheNext) {
  CommonEvent bus;
  std::vector<std::string> log;
  OnActionHandler late = [&log](Net::Object) { log.push_back("late"); };
  // Declared before it is assigned, because the lambda captures it by reference in order to remove
  // itself.
  OnActionHandler self;
  self = OnActionHandler([&](Net::Object) {
    log.push_back("self");
    bus.RemoveEventListener("k", self);
    bus.AddEventListener("k", late);
    // k2 has no list, so this does nothing.
    bus.RemoveEventListenerAll("k2");
  });
  bus.AddEventListener("k", self);
  bus.AddEventListener("k", [&log](Net::Object) { log.push_back("after"); });
  bus.Dispatch("k");
  // The running dispatch still walks self and after, although the key's list is by now after and
  // late.
  EXPECT_EQ(log, (std::vector<std::string>{"self", "after"}));
  log.clear();
  bus.Dispatch("k");
  EXPECT_EQ(log, (std::vector<std::string>{"after", "late"}));
}

TEST(SysDataMgr, EnumKeysMeetTextKeys) {
  SysDataMgr data;
  std::vector<float> got;
  data.CommonEvent().AddEventListener("PreloadUpdate", [&](Net::Object o) { got.push_back(o.To<float>()); });
  int begins = 0;
  OnActionHandler begin = [&](Net::Object) { ++begins; };
  data.AddEventListener(SysDataMgr::EventName::PreloadBegin, begin);
  // Listens by text on the key the enum listener uses. The weights tell the two apart: one
  // dispatch adds 1 + 10 = 11, and once begin is removed the next adds only 10, giving 21.
  data.CommonEvent().AddEventListener("PreloadBegin", [&](Net::Object) { begins += 10; });
  data.Dispatch(SysDataMgr::EventName::PreloadBegin);
  data.Dispatch(SysDataMgr::EventName::PreloadUpdate, Net::Object::Box(0.5f));
  EXPECT_EQ(begins, 11);
  EXPECT_EQ(got, std::vector<float>{0.5f});
  data.RemoveEventListener(SysDataMgr::EventName::PreloadBegin, begin);
  data.Dispatch(SysDataMgr::EventName::PreloadBegin);
  EXPECT_EQ(begins, 21);

  // Unnamed values and other key types.
  EXPECT_EQ(DataMgrKeyText<SysDataMgr::EventName>::Text(static_cast<SysDataMgr::EventName>(9)), "9");
  // Has no EnumNames specialisation, so its text is the signed underlying number.
  enum class Plain : int16_t { A = -3 };
  EXPECT_EQ(DataMgrKeyText<Plain>::Text(Plain::A), "-3");
  EXPECT_EQ(DataMgrKeyText<int>::Text(42), "42");
  DataMgrBase<std::string> texts;
  int hits = 0;
  texts.AddEventListener("k", [&](Net::Object) { ++hits; });
  texts.Dispatch("k");
  EXPECT_EQ(hits, 1);
}

TEST(MultiKeyDictionary, IndexerAddsContainsKeyDoesNot) {
  MultiKeyDictionary<std::string, int, std::string> d;
  EXPECT_FALSE(d.ContainsKey("a", 1));
  EXPECT_EQ(d.size(), 0u);
  auto& inner = d["a"];
  EXPECT_TRUE(inner.empty());
  EXPECT_EQ(d.size(), 1u);
  // inner refers to the map stored in d, so d sees this entry without being assigned again.
  inner[1] = "x";
  EXPECT_TRUE(d.ContainsKey("a", 1));
  EXPECT_FALSE(d.ContainsKey("a", 2));
}

}  // namespace
