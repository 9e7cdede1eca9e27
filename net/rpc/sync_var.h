#pragma once
// Synchronized variables: members of a registered object whose changes
// travel to the peer as (compact id, value) entries, many to one batch per
// network tick.
//
// Two forms: a field declared as SyncField<V> (or a property) marked
// SyncVar, read and written through an accessor (SyncVarInfoPtr<T, V>, or
// the boxed property form), and a member holding a SyncVariable<T>, which
// keeps its own value and change flag. Registration (RpcHelper::AddRpc)
// finds the member's template through SyncVarHelper::InitSyncVar and puts
// one clone per target into a table of id to variable.
//
// Threads: game code changes members and calls SyncVariable<T>::Set on the
// engine thread; the send step (CheckSyncVar) and the application of a
// received batch (SyncVarHandler) run on the network thread, so change hooks
// run there. Values are exchanged whole (SyncField's atomic or lock,
// SyncVariable's lock); the hold and the counters are atomics. A property
// variable reads and writes through the property's getter and setter on the
// network thread: they must be safe there. The tables themselves are
// guarded by the handler's RPC lock.
//
// Values are written with NetConvertBinary::WriteObject of the declared type
// without a type index (a null value as the type's all-absent body) and read
// with ReadObject of the same type.

#include <any>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "net/rpc/rpc_handler.h"
#include "net/rpc/sync_field.h"
#include "platform/core/list.h"
#include "platform/reflection/registry.h"
#include "platform/text/format.h"
#include "runtime/buffers/buffer_pool.h"
#include "runtime/buffers/segment.h"
#include "runtime/buffers/segment_guard.h"
#include "serialize/net_convert_binary.h"

namespace Net {
class Module;
}

namespace Net::Share {

using SegmentRef = std::shared_ptr<System::Segment>;

// The base of every variable. The base operations do nothing.
class SyncVarInfo {
 public:
  SyncVarInfo() = default;
  SyncVarInfo(const SyncVarInfo&) = delete;
  SyncVarInfo& operator=(const SyncVarInfo&) = delete;
  virtual ~SyncVarInfo() = default;

  uint16_t id = 0;
  bool authorize = false;
  // The change hook of the template (a method of the target's type).
  const MethodInfo* onValueChanged = nullptr;
  std::atomic<bool> isDispose{false};
  // The end of the hold after a received value; meaningful once `received`.
  std::atomic<uint32_t> tick{0};
  std::atomic<bool> received{false};
  std::atomic<int32_t> writeCount{0};
  std::atomic<int32_t> readCount{0};
  std::atomic<int32_t> writeBytes{0};
  std::atomic<int32_t> readBytes{0};

  bool IsDispose() const noexcept { return isDispose.load(std::memory_order_acquire); }
  // Held: a received value was applied less than the hold ago.
  bool Held(uint32_t now) const noexcept {
    return received.load(std::memory_order_acquire) &&
           static_cast<int32_t>(tick.load(std::memory_order_relaxed) - now) > 0;
  }
  void Hold(uint32_t until) noexcept {
    tick.store(until, std::memory_order_relaxed);
    received.store(true, std::memory_order_release);
  }

  virtual void SetTarget(const Net::Object& target);
  virtual void SetDefaultValue();
  virtual void CheckHandlerValue(SegmentRef& segment, bool isWrite);
  virtual std::shared_ptr<SyncVarInfo> Clone(const Net::Object& target);
  virtual bool EqualsTarget(const Net::Object& target) const;
  virtual void SetMemberInfo(const MemberInfo* memberInfo);
  virtual void Set();
  // "<color=" + colorName + ">" + ToString() + "</color>".
  virtual std::string ToColorString(std::string_view colorName) const;
  virtual std::string ToString() const;

  // Counts one written or read entry of `bytes` bytes (for accessors).
  void CountWrite(int32_t bytes) noexcept;
  void CountRead(int32_t bytes) noexcept;

 protected:
  // Runs a change hook; a throw is logged and the batch goes on.
  static void RunHook(const std::function<void()>& call, std::string_view name);
};

namespace detail {

template <typename V>
struct IsNetList : std::false_type {};
template <typename E>
struct IsNetList<Net::List<E>> : std::true_type {};

template <typename V>
struct IsSyncField : std::false_type {};
template <typename E>
struct IsSyncField<SyncField<E>> : std::true_type {};

template <typename V>
struct IsSyncVarObject : std::false_type {};
template <typename E>
struct IsSyncVarObject<std::shared_ptr<E>> : std::is_base_of<SyncVarInfo, E> {};

template <typename>
inline constexpr bool kAlwaysFalse = false;

[[noreturn]] void ThrowNoValueType(std::string_view cppName);
[[noreturn]] void ThrowNotATarget(const Type* expected, const Net::Object& target);

}  // namespace detail

// The value codec of the synchronized values.
template <typename V>
struct SyncValue {
  static const Type* DeclaredType() {
    const Type* t = TypeOf<V>();
    if (t == nullptr) detail::ThrowNoValueType(typeid(V).name());
    return t;
  }
  static void Write(System::Segment& segment, const V& value) {
    Serialize::NetConvertBinary::WriteObject(segment, DeclaredType(), Object::Box(value), false, true);
  }
  // The all-absent body (a null value) reads as V's default.
  static V Read(System::Segment& segment) {
    Net::Object value = Serialize::NetConvertBinary::ReadObject(segment, DeclaredType(), false, true);
    if (value.IsNull()) return V{};
    return value.template To<V>();
  }
  // Change detection: V's operator==; lists by their elements.
  static bool Equal(const V& a, const V& b);
  // The value kept as "last sent": lists are copied, since they are shared.
  static V Keep(const V& value) {
    if constexpr (detail::IsNetList<V>::value) {
      if (value.IsNull()) return V();
      V copy = V::New(value.Count());
      for (int32_t i = 0; i < value.Count(); ++i) copy.Add(value[i]);
      return copy;
    } else {
      return value;
    }
  }
};

// The accessor of one member: (target, last value, id, segment, variable,
// isWrite, hook). Write mode: when the member differs from the last value,
// the last value takes it and (id, value) is appended, a pooled segment
// taken first when the reference is null. Read mode: exactly one value is
// read, written into the member and the last value, and the hook runs.
template <typename T, typename V>
using SyncVarInfoDelegate = std::function<void(T& t, V& v, uint16_t id, SegmentRef& segment, SyncVarInfo& syncVar,
                                               bool isWrite, const std::function<void(V, V)>& onValueChanged)>;

// The accessor form, for a target class T and a value type V.
template <typename T, typename V>
class SyncVarInfoPtr final : public SyncVarInfo {
 public:
  // `name` is the member's name; `read` reads the member's value directly
  // (else Clone runs the accessor once and drops what it wrote).
  explicit SyncVarInfoPtr(SyncVarInfoDelegate<T, V> action, std::string name = {},
                          std::function<V(const T&)> read = {})
      : action(std::move(action)), name_(std::move(name)), read_(std::move(read)) {}

  Net::Object target;
  V value{};
  SyncVarInfoDelegate<T, V> action;
  // The hook bound to the target.
  std::function<void(V, V)> action1;

  void SetTarget(const Net::Object& t) override {
    T* self = Cast(t);
    target = t;
    self_ = self;
  }
  // The current value goes out at the next check (unless it is V's default).
  void SetDefaultValue() override { defaultPending_.store(true, std::memory_order_release); }
  void CheckHandlerValue(SegmentRef& segment, bool isWrite) override {
    if (self_ == nullptr) return;
    if (isWrite && defaultPending_.load(std::memory_order_relaxed) &&
        defaultPending_.exchange(false, std::memory_order_acq_rel)) {
      value = V{};
    }
    action(*self_, value, id, segment, *this, isWrite, action1);
  }
  std::shared_ptr<SyncVarInfo> Clone(const Net::Object& t) override {
    auto c = std::make_shared<SyncVarInfoPtr>(action, name_, read_);
    c->SetTarget(t);
    c->id = id;
    c->authorize = authorize;
    c->onValueChanged = onValueChanged;
    if (onValueChanged != nullptr) c->action1 = BindHook(onValueChanged, t);
    if (read_) {
      c->value = SyncValue<V>::Keep(read_(*c->self_));
    } else {
      // The accessor in write mode sets the value; what it writes is dropped.
      System::SegmentGuard guard = System::SegmentGuard::Take();
      SegmentRef segment = guard.Get();
      V v{};
      action(*c->self_, v, id, segment, *c, true, {});
      c->value = std::move(v);
      c->writeCount = 0;
      c->writeBytes = 0;
    }
    return c;
  }
  bool EqualsTarget(const Net::Object& t) const override {
    return self_ != nullptr && !t.IsNull() && t.AddressAs(TypeOf<T>()) == static_cast<void*>(self_);
  }
  // Names the template after its member (the cache does this once).
  void SetMemberInfo(const MemberInfo* memberInfo) override {
    if (memberInfo != nullptr && name_.empty()) name_ = memberInfo->Name();
  }
  const std::string& MemberName() const noexcept { return name_; }
  // "ID: {0} authorize: {1} target: {2}.{3} writeCount: {4} writeBytes: {5} readCount: {6} readBytes: {7}".
  std::string ToString() const override {
    return Net::Format("ID: {0} authorize: {1} target: {2}.{3} writeCount: {4} writeBytes: {5} readCount: {6} "
                       "readBytes: {7}",
                       id, authorize, TypeName(), name_, writeCount.load(), writeBytes.load(), readCount.load(),
                       readBytes.load());
  }
  std::string ToColorString(std::string_view colorName) const override {
    return Net::Format("<color={0}>ID:{1} {2}.{3}</color> <color=#B78024>writeCount:{4} writeBytes:{5} "
                       "readCount:{6} readBytes:{7}</color>",
                       colorName, id, TypeName(), name_, writeCount.load(), writeBytes.load(), readCount.load(),
                       readBytes.load());
  }

 private:
  static T* Cast(const Net::Object& t) {
    if (t.IsNull()) return nullptr;
    void* p = t.AddressAs(TypeOf<T>());
    if (p == nullptr) detail::ThrowNotATarget(TypeOf<T>(), t);
    return static_cast<T*>(p);
  }
  std::string TypeName() const {
    const Type* type = TypeOf<T>();
    return type != nullptr ? type->Name() : std::string();
  }
  // The hook as a typed call when its signature is (V, V), else boxed; a
  // throw is logged and the batch goes on.
  static std::function<void(V, V)> BindHook(const MethodInfo* method, const Net::Object& t) {
    std::function<void(V, V)> call;
    try {
      call = method->template Bind<void(V, V)>(t);
    } catch (const InvalidCastError&) {
      call = [method, t](V a, V b) { method->Invoke(t, {Object::Box(a), Object::Box(b)}); };
    }
    const std::string name = method->Name();
    return [call = std::move(call), name](V a, V b) {
      RunHook([&] { call(std::move(a), std::move(b)); }, name);
    };
  }

  std::string name_;
  std::function<V(const T&)> read_;
  T* self_ = nullptr;
  std::atomic<bool> defaultPending_{false};
};

// The property form: a boxed accessor over the property's getter and setter.
class SyncVarInfoBoxed final : public SyncVarInfo {
 public:
  explicit SyncVarInfoBoxed(const MemberInfo* member);

  void SetTarget(const Net::Object& t) override { target_ = t; }
  void SetDefaultValue() override { defaultPending_.store(true, std::memory_order_release); }
  void CheckHandlerValue(SegmentRef& segment, bool isWrite) override;
  std::shared_ptr<SyncVarInfo> Clone(const Net::Object& t) override;
  bool EqualsTarget(const Net::Object& t) const override { return target_.ReferenceEquals(t); }
  std::string ToString() const override;
  std::string ToColorString(std::string_view colorName) const override;

 private:
  const MemberInfo* member_;
  Net::Object target_;
  Net::Object value_;
  std::atomic<bool> defaultPending_{false};
};

// The object form: holds its value and change flag. A member of type
// std::shared_ptr<SyncVariable<T>> is found without a mark; the module of
// its holder registers the instance with RegisterSyncVariable<T>. It keeps
// only the identity of its target (the target holds it).
template <typename T>
class SyncVariable : public SyncVarInfo {
 public:
  using Hook = std::function<void(T, T)>;

  SyncVariable() = default;
  explicit SyncVariable(T value) : value_(std::move(value)) {}
  explicit SyncVariable(Hook onValueChanged) : onValueChanged_(std::move(onValueChanged)) {}
  SyncVariable(T value, Hook onValueChanged) : value_(std::move(value)), onValueChanged_(std::move(onValueChanged)) {}

  T Value() const {
    std::lock_guard<std::mutex> g(lock_);
    return value_;
  }
  void Value(T value) { Set(std::move(value)); }
  bool IsChanged() const {
    std::lock_guard<std::mutex> g(lock_);
    return isChanged_;
  }
  Hook OnValueChanged() const {
    std::lock_guard<std::mutex> g(lock_);
    return onValueChanged_;
  }
  void OnValueChanged(Hook hook) {
    std::lock_guard<std::mutex> g(lock_);
    onValueChanged_ = std::move(hook);
  }

  // Stores the value, marks it changed and runs the hook (old, new).
  void Set(T value) {
    T old;
    Hook hook;
    {
      std::lock_guard<std::mutex> g(lock_);
      old = value_;
      isChanged_ = true;
      value_ = value;
      hook = onValueChanged_;
    }
    if (hook) hook(std::move(old), std::move(value));
  }
  // Marks the value changed without a new one; the hook sees (value, value).
  void Set() override {
    T now;
    Hook hook;
    {
      std::lock_guard<std::mutex> g(lock_);
      isChanged_ = true;
      now = value_;
      hook = onValueChanged_;
    }
    if (hook) hook(now, now);
  }
  // The current value goes out with the next batch.
  void SetDefaultValue() override {
    std::lock_guard<std::mutex> g(lock_);
    isChanged_ = true;
  }
  void SetMemberInfo(const MemberInfo* memberInfo) override { memberInfo_ = memberInfo; }
  void SetTarget(const Net::Object& target) override {
    targetRaw_ = target.Raw();
    targetType_ = target.GetType();
  }
  bool EqualsTarget(const Net::Object& target) const override {
    return targetRaw_ != nullptr && target.Raw() == targetRaw_;
  }
  // The object the target's member holds, bound to the target; null when
  // the member holds none.
  std::shared_ptr<SyncVarInfo> Clone(const Net::Object& target) override {
    if (memberInfo_ == nullptr || target.IsNull()) return nullptr;
    Net::Object held = memberInfo_->GetValue(target);
    if (held.IsNull()) return nullptr;
    auto var = held.To<std::shared_ptr<SyncVariable<T>>>();
    if (!var) return nullptr;
    var->SetTarget(target);
    var->SetMemberInfo(memberInfo_);
    return var;
  }
  void CheckHandlerValue(SegmentRef& segment, bool isWrite) override {
    if (isWrite) {
      T v;
      {
        std::lock_guard<std::mutex> g(lock_);
        if (!isChanged_) return;
        isChanged_ = false;
        v = value_;
      }
      if (!segment) segment = System::BufferPool::Take();
      const int32_t start = segment->Position();
      segment->Write(id);
      SyncValue<T>::Write(*segment, v);
      CountWrite(segment->Position() - start);
      return;
    }
    const int32_t start = segment->Position();
    T v = SyncValue<T>::Read(*segment);
    CountRead(segment->Position() - start);
    if (IsDispose()) return;
    T old;
    Hook hook;
    {
      std::lock_guard<std::mutex> g(lock_);
      old = std::move(value_);
      value_ = v;
      hook = onValueChanged_;
    }
    if (hook) RunHook([&] { hook(std::move(old), std::move(v)); }, "OnValueChanged");
  }
  // "ID: {0} authorize: {1} target: {2}.{3}".
  std::string ToString() const override {
    return Net::Format("ID: {0} authorize: {1} target: {2}.{3}", id, authorize,
                       targetType_ != nullptr ? targetType_->Name() : std::string(),
                       memberInfo_ != nullptr ? memberInfo_->Name() : std::string());
  }

 private:
  mutable std::mutex lock_;
  T value_{};
  bool isChanged_ = false;
  Hook onValueChanged_;
  const MemberInfo* memberInfo_ = nullptr;
  const void* targetRaw_ = nullptr;
  const Type* targetType_ = nullptr;
};

// The field accessor of a SyncField<V> member: compares in place (nothing
// is copied or allocated while the value is unchanged).
template <typename T, typename V>
std::shared_ptr<SyncVarInfo> MakeSyncFieldTemplate(SyncField<V> T::*p, std::string name = {}) {
  SyncVarInfoDelegate<T, V> action = [p](T& t, V& v, uint16_t id, SegmentRef& segment, SyncVarInfo& info,
                                         bool isWrite, const std::function<void(V, V)>& hook) {
    SyncField<V>& field = t.*p;
    if (isWrite) {
      if (field.Equals(v, &SyncValue<V>::Equal)) return;
      v = SyncValue<V>::Keep(field.Get());
      if (!segment) segment = System::BufferPool::Take();
      const int32_t start = segment->Position();
      segment->Write(id);
      SyncValue<V>::Write(*segment, v);
      info.CountWrite(segment->Position() - start);
      return;
    }
    const int32_t start = segment->Position();
    V fresh = SyncValue<V>::Read(*segment);
    info.CountRead(segment->Position() - start);
    if (info.IsDispose()) return;
    V old = field.Get();
    field.Set(fresh);
    v = SyncValue<V>::Keep(fresh);
    if (hook) hook(std::move(old), std::move(fresh));
  };
  return std::make_shared<SyncVarInfoPtr<T, V>>(std::move(action), std::move(name),
                                                [p](const T& t) { return (t.*p).Get(); });
}

// The mark of a synchronized field or property. An aggregate: SyncVar{},
// SyncVar{"OnHp"} (the hook's method name), SyncVar{.id = 3}. A field must
// be declared as SyncField<V>.
struct SyncVar {
  std::string hook = std::string();
  uint16_t id = 0;
  bool authorize = true;

  template <typename T, typename V>
  static std::any MakeFieldAccessor(V T::*p) {
    using F = std::remove_cv_t<V>;
    if constexpr (detail::IsSyncField<F>::value && !std::is_const_v<V>) {
      return MakeSyncFieldTemplate<T>(p);
    } else if constexpr (detail::IsSyncVarObject<F>::value) {
      return {};
    } else {
      static_assert(detail::kAlwaysFalse<V>,
                    "a field marked SyncVar must be declared as a non-const SyncField<V> "
                    "(or hold a std::shared_ptr<SyncVariable<T>>, which needs no mark)");
      return {};
    }
  }
};

// Implemented by code that fills SyncVarGetSetHelper's cache with
// accessor templates. Registered as an interface; implementations register
// a default constructor.
class ISyncVarHandler {
 public:
  virtual ~ISyncVarHandler() = default;
  virtual int32_t SortingOrder() const = 0;
  virtual void Init() = 0;
};

// The accessor templates per type and member name. A type's templates are
// made once, under the cache lock, at its first lookup (from the marks'
// accessors of its fields, boxed ones for its properties) and only added to
// afterwards.
class SyncVarGetSetHelper {
 public:
  // Adds a template unless the name has one (for ISyncVarHandler::Init).
  static void Add(const Type* type, const std::string& name, std::shared_ptr<SyncVarInfo> info);
  // The template of `member` of `type`; null when there is none.
  static std::shared_ptr<SyncVarInfo> Find(const Type* type, const MemberInfo& member);
  // Creates every registered ISyncVarHandler and runs the Init() of the one
  // with the highest SortingOrder; with none, looks up "HelperFileInfo"
  // (editor builds only; found nowhere here).
  static void Init();
  // Reads the generated source at `path` (the part before the first "*/",
  // without "/**"); there is no source compiler on this platform, so it
  // says so through `log` and compiles nothing.
  static void DynamicalCompilation(const std::string& path, const Module* mainModule,
                                   const std::function<void(const std::string&)>& log);
  static std::mutex& Lock();
};

class SyncVarHelper {
 public:
  using Collect = std::function<void(const std::shared_ptr<SyncVarInfo>&)>;
  // A received value holds its variable for this long (ms).
  static constexpr uint32_t kHoldMs = 500;

  // Makes the template of one field or property of `type` (being
  // registered) and hands it to `collect`; nothing for an unsynchronized
  // member. Errors carry the fixed texts.
  static void InitSyncVar(const MemberInfo& member, const Type* type, const Collect& collect);
  // The batch of the table's changed variables, or null when none changed
  // (no segment is taken then). Call under the table's lock.
  static Net::Array<uint8_t> CheckSyncVar(bool isLocal, const SyncVarTable& table, uint32_t now);
  static Net::Array<uint8_t> CheckSyncVar(bool isLocal, const SyncVarTable& table);
  // Applies the batch in buffer[index, index + count). An unknown id or a
  // value that does not read stops it; the variables before stay applied.
  static void SyncVarHandler(const SyncVarTable& table, const Net::Array<uint8_t>& buffer, int32_t index,
                             int32_t count, uint32_t now);
  static void SyncVarHandler(const SyncVarTable& table, const Net::Array<uint8_t>& buffer);
  // Marks the target's variables disposed (they stay in the table).
  static void RemoveSyncVar(const SyncVarTable& table, const Net::Object& target);
  // Whether a value type holds a field of a class type (public instance
  // fields of type code Object; `root` sets layer 1; a field is skipped
  // once layer is above 4).
  static bool CheckIsClass(const Type* type, int32_t& layer, bool root);
  // True when a is null; false when b is null or the counts differ;
  // otherwise element by element.
  template <typename E>
  static bool ALEquals(const Net::List<E>& a, const Net::List<E>& b) {
    if (a.IsNull()) return true;
    if (b.IsNull() || a.Count() != b.Count()) return false;
    for (int32_t i = 0; i < a.Count(); ++i) {
      if (!(a[i] == b[i])) return false;
    }
    return true;
  }
};

template <typename V>
bool SyncValue<V>::Equal(const V& a, const V& b) {
  if constexpr (detail::IsNetList<V>::value) {
    if (a.IsNull() || b.IsNull()) return a.IsNull() == b.IsNull();
    return SyncVarHelper::ALEquals(a, b);
  } else {
    return a == b;
  }
}

// Registers SyncVariable<T> for a module whose types hold one (base
// SyncVarInfo, default constructor). Nothing when it is registered already.
template <typename T>
void RegisterSyncVariable(Net::ModuleBuilder& m) {
  if (Registry::Find(typeid(SyncVariable<T>)) != nullptr) return;
  m.Type<SyncVariable<T>>("Net.Share.SyncVariable`1").template Args<T>().template Base<SyncVarInfo>().DefaultCtor();
}

// The net module's registrations of this folder.
void RegisterRpcTypes(Net::ModuleBuilder& m);

}  // namespace Net::Share
