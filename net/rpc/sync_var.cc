/*
 * Keeps variable templates per type and moves member changes between peers as entries of id and
 * value. InitSyncVar gets a member's template from SyncVarGetSetHelper::Find, which builds the
 * type's table at its first lookup, and stamps the mark's hook, id and authority on it; clones
 * bound to targets then do the work. CheckSyncVar passes one segment through the variables of a
 * table so that each appends its change, and SyncVarHandler reads such a batch back in the same
 * entry format. A received entry also puts its variable on hold, which CheckSyncVar honours. One
 * mutex guards the template cache, while the id tables depend on the caller's lock.
 */
#include "net/rpc/sync_var.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/core/errors.h"
#include "platform/text/format.h"
#include "platform/time/clock.h"
#include "runtime/logging/n_debug.h"
#include "runtime/util/assembly_helper.h"

namespace Net::Share {

namespace {

constexpr const char* kNoTemplate = "请使用stage菜单Brennick/Network/InvokeHelper工具生成字段，属性同步辅助类!";

using TypeTable = std::unordered_map<std::string, std::shared_ptr<SyncVarInfo>>;

// Allocated once and never freed, so the cache stays usable during static destruction. Its users
// hold SyncVarGetSetHelper::Lock().
std::unordered_map<const Type*, TypeTable>& Cache() {
  static auto* cache = new std::unordered_map<const Type*, TypeTable>();
  return *cache;
}

// The templates of one type from its members' marks (under the lock).
TypeTable& BuiltTable(const Type* type) {
  auto& cache = Cache();
  auto it = cache.find(type);
  // An existing table is taken as it is, even when Add created it with a single entry; the members
  // are not scanned again.
  if (it != cache.end()) return it->second;
  TypeTable table;
  for (const auto& any : type->GetMembers(kAllInstance)) {
    const MemberInfo* member = any.member;
    if (member == nullptr || member->GetMark<SyncVar>() == nullptr) continue;
    if (table.count(member->Name()) != 0) continue;
    std::shared_ptr<SyncVarInfo> info;
    // The pointer form of any_cast gives null for an empty or different accessor instead of
    // throwing, so properties fall through to the boxed form.
    if (const auto* made = std::any_cast<std::shared_ptr<SyncVarInfo>>(&member->Accessor())) {
      info = *made;
      info->SetMemberInfo(member);
    } else if (member->IsProperty() && member->MemberType() != nullptr && member->CanRead() && member->CanWrite()) {
      info = std::make_shared<SyncVarInfoBoxed>(member);
    }
    // A marked member with neither a typed accessor nor a readable and writable property gets no
    // entry; InitSyncVar later reports it with kNoTemplate.
    if (info) table.emplace(member->Name(), std::move(info));
  }
  // References to unordered_map elements survive a rehash, so the returned table stays valid when
  // other types are added.
  return cache.emplace(type, std::move(table)).first->second;
}

}  // namespace

namespace detail {

void ThrowNoValueType(std::string_view cppName) {
  throw InvalidOperationError("The synchronized value type is not registered: " + std::string(cppName));
}

void ThrowNotATarget(const Type* expected, const Net::Object& target) {
  throw InvalidCastError("The target " + (target.GetType() != nullptr ? target.GetType()->FullName() : std::string()) +
                         " is not a " + (expected != nullptr ? expected->FullName() : std::string()));
}

}  // namespace detail

// ---- SyncVarInfo ----

void SyncVarInfo::SetTarget(const Net::Object&) {}
void SyncVarInfo::SetDefaultValue() {}
void SyncVarInfo::CheckHandlerValue(SegmentRef&, bool) {}
std::shared_ptr<SyncVarInfo> SyncVarInfo::Clone(const Net::Object&) { return nullptr; }
bool SyncVarInfo::EqualsTarget(const Net::Object&) const { return false; }
void SyncVarInfo::SetMemberInfo(const MemberInfo*) {}
void SyncVarInfo::Set() {}
std::string SyncVarInfo::ToColorString(std::string_view colorName) const {
  return "<color=" + std::string(colorName) + ">" + ToString() + "</color>";
}
std::string SyncVarInfo::ToString() const { return "Net.Share.SyncVarInfo"; }

// Relaxed order is enough because the counters are only statistics and order no other data.
void SyncVarInfo::CountWrite(int32_t bytes) noexcept {
  writeCount.fetch_add(1, std::memory_order_relaxed);
  writeBytes.fetch_add(bytes, std::memory_order_relaxed);
}

void SyncVarInfo::CountRead(int32_t bytes) noexcept {
  readCount.fetch_add(1, std::memory_order_relaxed);
  readBytes.fetch_add(bytes, std::memory_order_relaxed);
}

// The catch sits here because a hook's exception would otherwise reach the catch-all in
// SyncVarHandler and drop the remaining entries of the batch.
void SyncVarInfo::RunHook(const std::function<void()>& call, std::string_view name) {
  try {
    call();
  } catch (...) {
    NDebug::LogError(std::string(name) + "方法内部发生错误! 详细信息:" + ExceptionText(std::current_exception()));
  }
}

// ---- SyncVarInfoBoxed ----

SyncVarInfoBoxed::SyncVarInfoBoxed(const MemberInfo* member) : member_(member) {}

void SyncVarInfoBoxed::CheckHandlerValue(SegmentRef& segment, bool isWrite) {
  if (target_.IsNull()) return;
  const Type* type = member_->MemberType();
  if (isWrite) {
    // The cheap load keeps the usual path free of an atomic exchange, and the exchange consumes
    // the request once. Resetting the last value makes the comparison below send the current one:
    // an int property at 5 differs from 0 and goes out, one at 0 does not.
    if (defaultPending_.load(std::memory_order_relaxed) && defaultPending_.exchange(false)) {
      value_ = type->DefaultValue();
    }
    Net::Object current = member_->GetValue(target_);
    if (current.Equals(value_)) return;
    value_ = current;
    // The segment is taken only at the first real change, so a tick without changes needs no
    // buffer.
    if (!segment) segment = System::BufferPool::Take();
    const int32_t start = segment->Position();
    segment->Write(id);
    Serialize::NetConvertBinary::WriteObject(*segment, type, current, false, true);
    CountWrite(segment->Position() - start);
    return;
  }
  // SyncVarHandler has already consumed the id, so the read count covers the value alone, whereas
  // the write count above includes the id.
  const int32_t start = segment->Position();
  Net::Object fresh = Serialize::NetConvertBinary::ReadObject(*segment, type, false, true);
  CountRead(segment->Position() - start);
  // This check comes after the read on purpose: a disposed variable must still consume its bytes,
  // or the next id would be read from the middle of this value.
  if (IsDispose()) return;
  Net::Object old = member_->GetValue(target_);
  member_->SetValue(target_, fresh);
  // Recording the received value as the last one keeps the next write check from sending it back
  // as a local change.
  value_ = fresh;
  if (onValueChanged != nullptr) {
    const MethodInfo* hook = onValueChanged;
    RunHook([&] { hook->Invoke(target_, {old, fresh}); }, hook->Name());
  }
}

std::shared_ptr<SyncVarInfo> SyncVarInfoBoxed::Clone(const Net::Object& t) {
  auto c = std::make_shared<SyncVarInfoBoxed>(member_);
  c->target_ = t;
  c->id = id;
  c->authorize = authorize;
  c->onValueChanged = onValueChanged;
  // Starting from the target's current value means the clone sends nothing until the property
  // changes or SetDefaultValue asks for it.
  if (!t.IsNull()) c->value_ = member_->GetValue(t);
  return c;
}

// The counters are loaded one by one, so a line printed while the network thread is working may
// mix values from neighbouring entries.
std::string SyncVarInfoBoxed::ToString() const {
  return Net::Format("ID: {0} authorize: {1} target: {2}.{3} writeCount: {4} writeBytes: {5} readCount: {6} "
                     "readBytes: {7}",
                     id, authorize, member_->DeclaringType()->Name(), member_->Name(), writeCount.load(),
                     writeBytes.load(), readCount.load(), readBytes.load());
}

std::string SyncVarInfoBoxed::ToColorString(std::string_view colorName) const {
  return Net::Format("<color={0}>ID:{1} {2}.{3}</color> <color=#B78024>writeCount:{4} writeBytes:{5} "
                     "readCount:{6} readBytes:{7}</color>",
                     colorName, id, member_->DeclaringType()->Name(), member_->Name(), writeCount.load(),
                     writeBytes.load(), readCount.load(), readBytes.load());
}

// ---- SyncVarGetSetHelper ----

std::mutex& SyncVarGetSetHelper::Lock() {
  // Not recursive: Find and Add lock it themselves, so they must not be called while it is held.
  static auto* lock = new std::mutex();
  return *lock;
}

void SyncVarGetSetHelper::Add(const Type* type, const std::string& name, std::shared_ptr<SyncVarInfo> info) {
  if (type == nullptr || !info) return;
  std::lock_guard<std::mutex> g(Lock());
  // This creates the type's table if needed, and BuiltTable then skips its scan for that type. An
  // existing name keeps its first template.
  Cache()[type].emplace(name, std::move(info));
}

std::shared_ptr<SyncVarInfo> SyncVarGetSetHelper::Find(const Type* type, const MemberInfo& member) {
  std::lock_guard<std::mutex> g(Lock());
  TypeTable& table = BuiltTable(type);
  auto it = table.find(member.Name());
  if (it != table.end()) return it->second;
  // A type whose table came from a handler's Init: the marks' own accessor.
  if (const auto* made = std::any_cast<std::shared_ptr<SyncVarInfo>>(&member.Accessor())) {
    (*made)->SetMemberInfo(&member);
    return table.emplace(member.Name(), *made).first->second;
  }
  return nullptr;
}

void SyncVarGetSetHelper::Init() {
  std::vector<std::shared_ptr<ISyncVarHandler>> handlers;
  const Type* iface = TypeOf<ISyncVarHandler>();
  if (iface != nullptr) handlers = Helper::AssemblyHelper::GetInterfaceInstances<ISyncVarHandler>();
  // Null instances must go before the sort, whose comparison dereferences both sides.
  std::erase(handlers, nullptr);
  if (!handlers.empty()) {
    // Only the front handler runs. The sort is stable, so with orders 1, 5 and 5 the first of the
    // two fives is chosen.
    std::stable_sort(handlers.begin(), handlers.end(),
                     [](const auto& a, const auto& b) { return a->SortingOrder() > b->SortingOrder(); });
    handlers.front()->Init();
    return;
  }
  if (const Type* info = Registry::FindType("HelperFileInfo")) {
    for (const MethodInfo* m : info->GetStaticMethods()) {
      if (m->Name() == "GetPath" && m->ParameterCount() == 0) {
        m->Invoke(Net::Object(), std::span<const Net::Object>());
        break;
      }
    }
  }
}

void SyncVarGetSetHelper::DynamicalCompilation(const std::string& path, const Module* /*mainModule*/,
                                               const std::function<void(const std::string&)>& log) {
  try {
    std::error_code ec;
    // With the error_code overload a missing or unreadable path gives false rather than an
    // exception, and the method returns without logging.
    if (!std::filesystem::is_regular_file(path, ec)) return;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::string source = text.str();
    const size_t end = source.find("*/");
    if (end != std::string::npos) source.resize(end);
    for (size_t at = source.find("/**"); at != std::string::npos; at = source.find("/**", at)) source.erase(at, 3);
    if (log) {
      log("No source compiler on this platform: " + path + " (" + std::to_string(source.size()) +
          " bytes of source) was not compiled.");
    }
  } catch (...) {
    if (log) log(ExceptionText(std::current_exception()));
  }
}

// ---- SyncVarHelper ----

void SyncVarHelper::InitSyncVar(const MemberInfo& member, const Type* type, const Collect& collect) {
  const Type* memberType = member.MemberType();
  const Type* base = TypeOf<SyncVarInfo>();
  // A member that is itself a variable needs no mark. The fresh instance serves only as a template
  // that knows its member, and it bypasses the cache.
  if (memberType != nullptr && base != nullptr && memberType->IsSubclassOf(base)) {
    Net::Object made = memberType->CreateInstance();
    auto info = made.To<std::shared_ptr<SyncVarInfo>>();
    info->SetMemberInfo(&member);
    if (collect) collect(info);
    return;
  }
  const SyncVar* mark = member.GetMark<SyncVar>();
  if (mark == nullptr) return;
  // Called before the lock below is taken, because Find locks the same mutex.
  std::shared_ptr<SyncVarInfo> info = SyncVarGetSetHelper::Find(type, member);
  if (!info) throw InvalidOperationError(kNoTemplate);
  {
    // The template is shared: each value is written once, the same every time.
    std::lock_guard<std::mutex> g(SyncVarGetSetHelper::Lock());
    // A hook already on the template is kept, so the method lookup and its parameter check run
    // only while none is set.
    if (info->onValueChanged == nullptr && !mark->hook.empty()) {
      const MethodInfo* hook = type->GetMethod(mark->hook, kAllInstance);
      if (hook == nullptr || hook->ParameterCount() != 2) {
        throw InvalidOperationError(Net::Format("{0}.{1} 方法必须有两个参数, 第一个是oldValue, 第二个是newValue!",
                                                type->FullName(), mark->hook));
      }
      info->onValueChanged = hook;
    }
    // Comparing first makes repeated registrations read-only, which matters because Clone reads
    // these plain fields without taking the lock.
    if (info->id != mark->id) info->id = mark->id;
    if (info->authorize != mark->authorize) info->authorize = mark->authorize;
  }
  // Runs after the lock is released, so the callback may itself use the cache.
  if (collect) collect(info);
}

Net::Array<uint8_t> SyncVarHelper::CheckSyncVar(bool isLocal, const SyncVarTable& table) {
  return CheckSyncVar(isLocal, table, RealTickClock().NowMs());
}

Net::Array<uint8_t> SyncVarHelper::CheckSyncVar(bool isLocal, const SyncVarTable& table, uint32_t now) {
  SegmentRef segment;
  System::SegmentGuard guard;
  for (const auto& pair : table) {
    const std::shared_ptr<SyncVarInfo>& info = pair.value;
    if (!info) continue;
    if (!isLocal && !info->authorize) continue;
    // A skipped variable keeps its pending change. If a value arrives at 1000 and the game edits
    // the member at 1200, the edit goes out at the first check from 1500 on.
    if (info->IsDispose() || info->Held(now)) continue;
    // The rollback point for this variable. If earlier entries end at 12 and this one fails at 20,
    // the position returns to 12; if this variable took the segment itself, the position returns
    // to the segment's offset.
    const int32_t start = segment ? segment->Position() : 0;
    try {
      info->CheckHandlerValue(segment, true);
    } catch (...) {
      // A variable that fails to write leaves no partial entry behind.
      if (segment) segment->Position(guard ? start : segment->Offset());
      NDebug::LogError(info->ToString() + " " + ExceptionText(std::current_exception()));
    }
    // Set after the first variable that took a segment, so inside the catch an empty guard means
    // the segment holds no earlier entries.
    if (segment && !guard) guard = System::SegmentGuard(segment);
  }
  if (!guard) return Net::Array<uint8_t>();
  return segment->ToArray(false, false);
}

void SyncVarHelper::SyncVarHandler(const SyncVarTable& table, const Net::Array<uint8_t>& buffer) {
  if (buffer.IsNull()) return;
  SyncVarHandler(table, buffer, 0, buffer.Length(), RealTickClock().NowMs());
}

void SyncVarHelper::SyncVarHandler(const SyncVarTable& table, const Net::Array<uint8_t>& buffer, int32_t index,
                                   int32_t count, uint32_t now) {
  if (buffer.IsNull() || count <= 0) return;
  SegmentRef segment = System::UnpooledSegment(buffer, index, count);
  const int32_t end = index + count;
  try {
    while (segment->Position() < end) {
      const uint16_t id = segment->ReadUInt16();
      // An id that runs past the slice is not looked up, even if the buffer continues beyond it.
      if (segment->Position() > end) return;
      std::shared_ptr<SyncVarInfo> info;
      // Entries carry no length, so an unknown id cannot be skipped and the rest of the batch is
      // unreadable.
      if (!table.TryGetValue(id, info) || !info) return;
      // The sum may wrap, which Held allows for by testing the signed difference: 4294967200 + 500
      // wraps to 404, and at 100 the remaining 304 still counts as held.
      info->Hold(now + kHoldMs);
      info->CheckHandlerValue(segment, false);
    }
  } catch (...) {
    // A value cut at the end of the payload, or one that does not read:
    // the rest of the batch is dropped.
  }
}

void SyncVarHelper::RemoveSyncVar(const SyncVarTable& table, const Net::Object& target) {
  for (const auto& pair : table) {
    // The release store pairs with the acquire load in IsDispose. Because the entry stays in its
    // table, a late batch naming this id can still be read past it to the entries that follow.
    if (pair.value && pair.value->EqualsTarget(target)) pair.value->isDispose.store(true, std::memory_order_release);
  }
}

bool SyncVarHelper::CheckIsClass(const Type* type, int32_t& layer, bool root) {
  if (type == nullptr) return false;
  if (root) {
    layer = 1;
  } else {
    // The count is shared by the whole walk and is not lowered on return, so it tracks nested
    // types entered rather than depth. Entering four takes it from 1 to 5, after which further
    // fields are skipped, which also bounds the recursion.
    ++layer;
  }
  for (const MemberInfo* field : type->GetFields(kPublicInstance)) {
    const Type* ft = field->MemberType();
    if (ft == nullptr || ft->Code() != TypeCode::Object) continue;
    if (layer > 4) continue;
    if (ft->IsClass()) return true;
    if (CheckIsClass(ft, layer, false)) return true;
  }
  return false;
}

// ---- registration ----

void RegisterRpcTypes(Net::ModuleBuilder& m) {
  // Init and InitSyncVar look up these two types with TypeOf and skip their handler or object
  // branch when the result is null, so both registrations must come first.
  m.Interface<ISyncVarHandler>("Net.Share.ISyncVarHandler");
  m.Type<SyncVarInfo>("Net.Share.SyncVarInfo").DefaultCtor();
  m.GenericDefinition("Net.Share.SyncVariable`1");
}

}  // namespace Net::Share
