#pragma once
// The bind interfaces and the helpers every bind is written with.
//
// A bind writes and reads the body of one type's values: no type tag, no
// length. ISerialize<T> is the typed form (Write, Read), ISerialize<> the
// untyped one the registry hands values through (WriteValue, ReadValue).
// A bind derives from Bind<Self, T>, which supplies the untyped virtuals on
// top of Self's own Write and Read; binds are final, so a call on a bind
// object (another bind calling its field's bind) is a direct inline call.
//
// IBindingType is a bind table: a SortingOrder and the (type, bind type)
// pairs, in order. Each code module may carry one, registered as
// "Binding.BindingType".
//
// Binds hold no state and may run on any number of threads, each on its own
// segment. They report failures by raising and never log.

#include <cstdint>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/errors.h"
#include "platform/reflection/registry.h"
#include "runtime/buffers/segment.h"

namespace Net::Serialize {

template <typename T = void>
class ISerialize;

// The untyped bind interface.
template <>
class ISerialize<void> {
 public:
  virtual ~ISerialize() = default;
  // `value` must be of the bind's type: another type raises InvalidCastError.
  virtual void WriteValue(const Net::Object& value, Net::System::Segment& stream) const = 0;
  virtual Net::Object ReadValue(Net::System::Segment& stream) const = 0;
};

// The typed bind interface.
template <typename T>
class ISerialize {
 public:
  virtual ~ISerialize() = default;
  virtual void Write(const T& value, Net::System::Segment& stream) const = 0;
  virtual T Read(Net::System::Segment& stream) const = 0;
};

// A table's pairs: a type and the bind type that encodes it, in insertion order.
using BindTypeMap = std::vector<std::pair<const Net::Type*, const Net::Type*>>;

class IBindingType {
 public:
  virtual ~IBindingType() = default;
  virtual int32_t SortingOrder() const = 0;
  virtual const BindTypeMap& BindTypes() const = 0;
};

namespace detail {

// The value of a boxed object for a bind of T: InvalidCastError for another
// type, NullReferenceError for null where T cannot be null.
template <typename T>
T Unbox(const Net::Object& value) {
  return value.template To<T>();
}

[[noreturn]] void ThrowNullInstance();
[[noreturn]] void ThrowNegativeCount();
[[noreturn]] void ThrowBeyondWindow();

}  // namespace detail

// Supplies ISerialize<>'s virtuals from Self's Write and Read.
template <typename Self, typename T>
class Bind : public ISerialize<T>, public ISerialize<> {
 public:
  using ValueType = T;
  void WriteValue(const Net::Object& value, Net::System::Segment& stream) const final {
    // A bind may unbox in its own way (the base binds' null text).
    if constexpr (requires { Self::Unpack(value); })
      static_cast<const Self&>(*this).Self::Write(Self::Unpack(value), stream);
    else
      static_cast<const Self&>(*this).Self::Write(detail::Unbox<T>(value), stream);
  }
  Net::Object ReadValue(Net::System::Segment& stream) const final {
    return Net::Object::Box(static_cast<const Self&>(*this).Self::Read(stream));
  }
};

// ---- helpers of the generated shape ----

// Reserves `n` bitmap bytes at Position and returns where they stand; the
// bytes are stored by StoreBitmap once the fields are written.
inline int32_t ReserveBitmap(Net::System::Segment& stream, int32_t n) {
  const int32_t at = stream.Position();
  const auto& buffer = stream.Buffer();
  if (buffer.IsNull()) throw NullReferenceError("The segment is closed.");
  if (at < 0 || static_cast<int64_t>(at) + n > static_cast<int64_t>(buffer.size()))
    throw IndexOutOfRangeError("Index was outside the bounds of the array.");
  stream.Position(at + n);
  return at;
}
inline void StoreBitmap(Net::System::Segment& stream, int32_t at, uint8_t bits) { stream.Buffer().data()[at] = bits; }

// Bytes left in the window: from Position to Offset() + Count().
inline int64_t WindowLeft(const Net::System::Segment& stream) noexcept {
  return static_cast<int64_t>(stream.Offset()) + stream.Count() - stream.Position();
}

// A count read from the wire: a negative one, or one of more elements than
// the window has bytes left (every element takes at least one), fails
// before anything is allocated.
inline int32_t ReadCount(Net::System::Segment& stream) {
  const auto n = static_cast<int32_t>(stream.ReadUInt32());
  if (n < 0) detail::ThrowNegativeCount();
  if (n > WindowLeft(stream)) detail::ThrowBeyondWindow();
  return n;
}

// A decoder's check after a read: Position must not have passed the window's end.
inline void CheckWindow(const Net::System::Segment& stream) {
  if (WindowLeft(stream) < 0) detail::ThrowBeyondWindow();
}

// A bind table's three pairs for T: T to B, T[] to A, List<T> to G.
template <typename T, typename B, typename A, typename G>
void AddTablePairs(BindTypeMap& pairs) {
  pairs.emplace_back(Net::TypeOf<T>(), Net::TypeOf<B>());
  pairs.emplace_back(Net::TypeOf<Net::Array<T>>(), Net::TypeOf<A>());
  pairs.emplace_back(Net::TypeOf<Net::List<T>>(), Net::TypeOf<G>());
}

// Registers a bind type into a module's build as "Binding.<Name>": an
// ISerialize with a default constructor, never wire-constructible.
template <typename B>
void RegisterBind(Net::ModuleBuilder& m, std::string_view name) {
  m.Type<B>(name).template Interface<ISerialize<>>().DefaultCtor();
}

// Presence of a string field: neither null nor empty.
inline bool HasText(const std::optional<std::string>& s) noexcept { return s.has_value() && !s->empty(); }
inline bool HasText(const std::string& s) noexcept { return !s.empty(); }

}  // namespace Net::Serialize
