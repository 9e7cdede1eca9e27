#pragma once
// GeneratedWrapper<Wrapped, N>: what NetworkAnimator and NetworkAnimation
// share. Each wrapper expands its slot table (wrapper_slots.h) into calls of
// the paths below; nothing here knows a member number but the one it is
// given.
//
//   setter path    a changed property is cached, set on `self` and sent as
//                  one operation 115 with the sender's uid;
//   method path    changed leading arguments (or `always`) are cached and
//                  sent; the wrapped component runs the call only when the
//                  operation comes back, like every other copy; with
//                  executeNumber > 0 the call is repeated on the shared
//                  timer;
//   receive path   a property from another user is cached and applied; a
//                  method is cached and called whatever its uid; anything
//                  that does not decode is logged and dropped alone.
//
// Threads. Everything runs on the engine thread except the repeats, which
// run on the shared timer's thread. They only write the argument slots of
// `fields` (under the wrapper's lock, which every other access of `fields`
// takes too), read ClientBase::Instance() and append to its operation list;
// they never touch `self` or the engine. A repeat holds the wrapper weakly
// and does nothing once the wrapper is gone or destroyed; the destruction
// hook removes every timer of `eventsId`. `eventsId` is engine-thread only.
//
// With no client instance or no network object, the setter applies locally
// and sends nothing, and the method path does nothing. A wrapper whose scene
// object lacks the wrapped component logs an error at creation, and then
// all its paths do nothing.

#include <array>
#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "components/command.h"
#include "components/network_behaviour.h"
#include "components/network_object.h"
#include "components/wrappers/cache_value.h"
#include "net/client/client_base.h"
#include "platform/core/array.h"
#include "platform/reflection/registry.h"
#include "runtime/buffers/segment_guard.h"
#include "runtime/logging/n_debug.h"
#include "runtime/threading/thread_manager.h"
#include "serialize/net_convert_fast2.h"
#include "serialize/operation.h"
#include "serialize/rpc_model.h"

namespace BuildComponent {

// The trailing parameters of every sending method. One aggregate, so that
// leading arguments never bind to them (SetLookAtWeight(0.5f, 1) is the
// two-float form).
struct SendOptions {
  bool always = false;
  int32_t executeNumber = 0;
  float time = 0.0f;
};

namespace detail {

template <typename T>
struct IsRef : std::false_type {};
template <typename A>
struct IsRef<Engine::Ref<A>> : std::true_type {
  using Asset = A;
};

// One value's bytes as SerializeObject of its declared type gives them; null
// after a failure (the encoder has logged it).
template <typename T>
Net::Array<uint8_t> EncodeValue(const T& v) {
  using Net::Serialize::NetConvertFast2;
  std::shared_ptr<Net::System::Segment> s;
  if constexpr (IsRef<T>::value) {
    using A = typename IsRef<T>::Asset;
    s = NetConvertFast2::SerializeObject(Net::TypeOf<A>(), Net::Object::Box(v.Shared()));
  } else {
    s = NetConvertFast2::SerializeObject(v);
  }
  Net::System::SegmentGuard guard(std::move(s));
  if (guard->Count() == 0) return {};
  Net::Array<uint8_t> out = guard->ToArray(true);
  (void)guard.Release();  // already back in the pool
  return out;
}

template <typename T>
T DecodeValue(const Net::Array<uint8_t>& buffer) {
  using Net::Serialize::NetConvertFast2;
  auto s = Net::System::UnpooledSegment(buffer, 0, buffer.IsNull() ? 0 : buffer.Length());
  if constexpr (IsRef<T>::value) {
    using A = typename IsRef<T>::Asset;
    return T(NetConvertFast2::DeserializeObject(Net::TypeOf<A>(), s, false).template To<std::shared_ptr<A>>());
  } else {
    return NetConvertFast2::DeserializeObject<T>(s, false);
  }
}

// The leading arguments as the pars of an otherwise empty RPC model; null
// after a failure (logged by the encoder).
template <typename... A>
Net::Array<uint8_t> EncodeArgs(const A&... a) {
  Net::Share::RPCModel model;
  model.pars = Net::Array<Net::Object>(static_cast<int32_t>(sizeof...(A)));
  int32_t i = 0;
  ((model.pars[i++] = Net::Object::Box(a)), ...);
  Net::Array<uint8_t> out = Net::Serialize::NetConvertFast2::SerializeModel(model);
  if (out.IsNull() || out.Length() == 0) return {};
  return out;
}

void LogDropped(const std::string& wrapper, int32_t member, const std::exception_ptr& error);
void LogNoComponent(const std::string& wrapper, const std::string& wrapped);

}  // namespace detail

template <typename Wrapped, int N>
class GeneratedWrapper : public Net::Component::NetworkBehaviour {
 public:
  static constexpr int kSlots = N;

  Engine::Ref<Wrapped> self;
  bool autoCheck = false;
  std::array<CacheSlot, N> fields;
  std::array<int32_t, N> eventsId{};

  // A copy of a slot, taken under the lock (tests and tools).
  CacheSlot Field(int index) const {
    std::lock_guard<std::mutex> g(fieldsLock_);
    return fields.at(static_cast<size_t>(index));
  }

 protected:
  GeneratedWrapper() = default;
  // A copy keeps autoCheck only: its creation fills its own cache, and it
  // holds none of the original's timers.
  GeneratedWrapper(const GeneratedWrapper& other) : NetworkBehaviour(other), autoCheck(other.autoCheck) {}

  // Creation: finds `self`, then the derived class snapshots the properties.
  bool FindSelf() {
    self = GetComponent<Wrapped>();
    if (!self) {
      detail::LogNoComponent(TypeName(), Wrapped().TypeName());
      return false;
    }
    return true;
  }

  void OnDestroy() override {
    destroyed_->store(true, std::memory_order_release);
    for (int32_t& id : eventsId) {
      if (id != 0) Net::ThreadManager::Event()->RemoveEvent(id);
      id = 0;
    }
    NetworkBehaviour::OnDestroy();
  }

  // The automatic check compares every property under one lock.
  std::unique_lock<std::mutex> LockFields() const { return std::unique_lock<std::mutex>(fieldsLock_); }
  template <int K, typename T>
  bool Holds(const T& v) const {
    return SlotHolds(fields[K], v);
  }

  template <int K, typename T>
  void Snapshot(const T& v) {
    std::lock_guard<std::mutex> g(fieldsLock_);
    fields[K] = ToCache(v);
  }

  // ---- setter path ----
  template <int K, typename T, typename Set>
  void SetProperty(const T& v, Set set) {
    static_assert(K > 0 && K < N);
    if (!self) return;
    {
      std::lock_guard<std::mutex> g(fieldsLock_);
      if (SlotHolds(fields[K], v)) return;
      fields[K] = ToCache(v);
    }
    set(*self, v);
    std::shared_ptr<Net::Client::ClientBase> client = Net::Client::ClientBase::Instance();
    Engine::Ref<Net::Component::NetworkObject> obj = NetObj();
    if (client == nullptr || obj.IsNull()) return;
    Net::Array<uint8_t> buffer = detail::EncodeValue(v);
    if (buffer.IsNull()) return;
    Net::Share::Operation op = MakeOperation(K, *obj);
    op.uid = client->UID();
    op.buffer = std::move(buffer);
    client->AddOperation(op);
  }

  // ---- method path ----
  template <int K, typename... A>
  void SendMethod(const SendOptions& options, const A&... a) {
    static_assert(K > 0 && K + static_cast<int>(sizeof...(A)) < N);
    if (!self) return;
    std::shared_ptr<Net::Client::ClientBase> client = Net::Client::ClientBase::Instance();
    Engine::Ref<Net::Component::NetworkObject> obj = NetObj();
    if (client == nullptr || obj.IsNull()) return;
    {
      std::lock_guard<std::mutex> g(fieldsLock_);
      if (!options.always && Unchanged<K + 1>(a...)) return;
      Store<K + 1>(a...);
    }
    Net::Array<uint8_t> buffer = detail::EncodeArgs(a...);
    if (buffer.IsNull()) return;
    Net::Share::Operation op = MakeOperation(K, *obj);
    op.buffer = std::move(buffer);
    client->AddOperation(op);
    if (options.executeNumber > 0) {
      if (eventsId[K] != 0) Net::ThreadManager::Event()->RemoveEvent(eventsId[K]);
      eventsId[K] = Net::ThreadManager::Event()->AddEvent(
          options.time, options.executeNumber,
          [weak = std::weak_ptr<GeneratedWrapper>(std::static_pointer_cast<GeneratedWrapper>(
               Engine::RefOf(*this).Shared())),
           destroyed = destroyed_, op = std::move(op), args = std::tuple<A...>(a...)](const Net::Object&) {
            if (destroyed->load(std::memory_order_acquire)) return;
            std::shared_ptr<GeneratedWrapper> w = weak.lock();
            if (w == nullptr) return;
            w->template Repeat<K>(op, args);
          },
          Net::Object());
    }
  }

  // ---- receive path ----
  template <int K, typename T, typename Set>
  void ReceiveProperty(const Net::Share::Operation& opt, Set set) {
    std::shared_ptr<Net::Client::ClientBase> client = Net::Client::ClientBase::Instance();
    if (client != nullptr && opt.uid == client->UID()) return;
    T v = detail::DecodeValue<T>(opt.buffer);
    {
      std::lock_guard<std::mutex> g(fieldsLock_);
      fields[K] = ToCache(v);
    }
    set(*self, v);
  }

  template <int K, typename... A, typename Call>
  void ReceiveMethod(const Net::Share::Operation& opt, Call call) {
    if constexpr (sizeof...(A) == 0) {
      call(*self);
    } else {
      auto s = Net::System::UnpooledSegment(opt.buffer, 0, opt.buffer.IsNull() ? 0 : opt.buffer.Length());
      Net::Share::FuncData fd = Net::Serialize::NetConvertFast2::DeserializeModel(s, false);
      if (fd.error || fd.pars.IsNull() || fd.pars.Length() != static_cast<int32_t>(sizeof...(A)))
        throw Net::SerializationError("The operation's arguments do not match the member.");
      std::tuple<A...> args = ReadArgs<A...>(fd, std::index_sequence_for<A...>{});
      std::apply(
          [&](const A&... a) {
            {
              std::lock_guard<std::mutex> g(fieldsLock_);
              Store<K + 1>(a...);
            }
            call(*self, a...);
          },
          args);
    }
  }

  // Runs one member of the receive switch; a failure is logged and the
  // operation dropped alone.
  template <typename F>
  void Guarded(int32_t member, F&& f) {
    try {
      f();
    } catch (...) {
      detail::LogDropped(TypeName(), member, std::current_exception());
    }
  }

 private:
  Net::Share::Operation MakeOperation(int32_t member, const Net::Component::NetworkObject& obj) const {
    Net::Share::Operation op(Net::Component::Command::BuildComponent);
    op.identity = obj.Identity();
    op.index = obj.registerObjectIndex;
    op.index1 = NetComponentID();
    op.index2 = member;
    return op;
  }

  template <int I>
  bool Unchanged() const {
    return true;
  }
  template <int I, typename A0, typename... A>
  bool Unchanged(const A0& a0, const A&... a) const {
    return SlotHolds(fields[I], a0) && Unchanged<I + 1>(a...);
  }
  template <int I, typename... A>
  void Store(const A&... a) {
    int i = I;
    ((fields[static_cast<size_t>(i++)] = ToCache(a)), ...);
  }

  template <typename... A, size_t... I>
  static std::tuple<A...> ReadArgs(const Net::Share::FuncData& fd, std::index_sequence<I...>) {
    return std::tuple<A...>(Arg<A>(fd.pars[static_cast<int32_t>(I)])...);
  }
  template <typename T>
  static T Arg(const Net::Object& o) {
    if (o.IsNull()) throw Net::SerializationError("A null argument.");
    return o.template To<T>();
  }

  // One run of a repeat (shared timer thread): the same call again with
  // always set and nothing scheduled.
  template <int K, typename Tuple>
  void Repeat(const Net::Share::Operation& op, const Tuple& args) {
    std::apply(
        [&](const auto&... a) {
          std::lock_guard<std::mutex> g(fieldsLock_);
          Store<K + 1>(a...);
        },
        args);
    std::shared_ptr<Net::Client::ClientBase> client = Net::Client::ClientBase::Instance();
    if (client == nullptr) return;
    client->AddOperation(op);
  }

  mutable std::mutex fieldsLock_;
  // Shared with the repeats, so a run that starts after the destruction
  // hook does nothing.
  std::shared_ptr<std::atomic<bool>> destroyed_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace BuildComponent

// ---- expansion helpers for the slot rows ----

#define BRENNICK_WRAPPER_CAT_(a, b) a##b
#define BRENNICK_WRAPPER_CAT(a, b) BRENNICK_WRAPPER_CAT_(a, b)
#define BRENNICK_WRAPPER_NARGS_(a, b, c, d, e, n, ...) n
#define BRENNICK_WRAPPER_NARGS(...) BRENNICK_WRAPPER_NARGS_(__VA_ARGS__ __VA_OPT__(, ) 5, 4, 3, 2, 1, 0)
// "const A& a1, const B& a2, " for the leading argument types.
#define BRENNICK_WRAPPER_P0()
#define BRENNICK_WRAPPER_P1(A) const A &a1,
#define BRENNICK_WRAPPER_P2(A, B) const A &a1, const B &a2,
#define BRENNICK_WRAPPER_P3(A, B, C) const A &a1, const B &a2, const C &a3,
#define BRENNICK_WRAPPER_P4(A, B, C, D) const A &a1, const B &a2, const C &a3, const D &a4,
#define BRENNICK_WRAPPER_P5(A, B, C, D, E) const A &a1, const B &a2, const C &a3, const D &a4, const E &a5,
#define BRENNICK_WRAPPER_A0()
#define BRENNICK_WRAPPER_A1(A) , a1
#define BRENNICK_WRAPPER_A2(A, B) , a1, a2
#define BRENNICK_WRAPPER_A3(A, B, C) , a1, a2, a3
#define BRENNICK_WRAPPER_A4(A, B, C, D) , a1, a2, a3, a4
#define BRENNICK_WRAPPER_A5(A, B, C, D, E) , a1, a2, a3, a4, a5
#define BRENNICK_WRAPPER_PARAMS(...) \
  BRENNICK_WRAPPER_CAT(BRENNICK_WRAPPER_P, BRENNICK_WRAPPER_NARGS(__VA_ARGS__))(__VA_ARGS__)
#define BRENNICK_WRAPPER_ARGS(...) \
  BRENNICK_WRAPPER_CAT(BRENNICK_WRAPPER_A, BRENNICK_WRAPPER_NARGS(__VA_ARGS__))(__VA_ARGS__)

// Members of a wrapper of `Wrapped` from the rows P(n, name, T) and
// M(n, name, A...): a property's read and write, a sending method.
#define BRENNICK_WRAPPER_PROPERTY(n, name, T)                                         \
  T name() const { return self ? T(self->name()) : T{}; }                             \
  void name(const T& value) {                                                         \
    this->template SetProperty<n>(value, [](Wrapped& s, const T& v) { s.name(v); }); \
  }
#define BRENNICK_WRAPPER_METHOD(n, name, ...)                                           \
  void name(BRENNICK_WRAPPER_PARAMS(__VA_ARGS__) BuildComponent::SendOptions options = {}) { \
    this->template SendMethod<n __VA_OPT__(, __VA_ARGS__)>(options BRENNICK_WRAPPER_ARGS(__VA_ARGS__)); \
  }
// The receive switch's cases.
#define BRENNICK_WRAPPER_RECEIVE_PROPERTY(n, name, T)                                                           \
  case n:                                                                                                       \
    this->Guarded(n, [&] { this->template ReceiveProperty<n, T>(opt, [](Wrapped& s, const T& v) { s.name(v); }); }); \
    break;
#define BRENNICK_WRAPPER_RECEIVE_METHOD(n, name, ...)                                                 \
  case n:                                                                                             \
    this->Guarded(n, [&] {                                                                            \
      this->template ReceiveMethod<n __VA_OPT__(, __VA_ARGS__)>(                                      \
          opt, [](Wrapped& s, const auto&... a) { s.name(a...); });                                   \
    });                                                                                               \
    break;
// The creation snapshot, and the automatic check: first every property is
// compared under one lock (a bit per changed one), then each changed one
// goes through its setter.
#define BRENNICK_WRAPPER_SNAPSHOT(n, name, T) this->template Snapshot<n>(T(self->name()));
#define BRENNICK_WRAPPER_AUTO_COMPARE(n, name, T) \
  if (!this->template Holds<n>(engine.name())) changed |= uint64_t{1} << n;
#define BRENNICK_WRAPPER_AUTO_APPLY(n, name, T) \
  if (changed & (uint64_t{1} << n)) name(T(engine.name()));
