#pragma once
// The sequential parameter readers shared by RPCModel and FuncData: each
// takes the element of `pars` at `parsIndex` and advances the cursor.
//
// At the end of `pars` a reader raises IndexOutOfRangeError and leaves the
// cursor; on a null `pars` it raises NullReferenceError. To<T> advances
// first, then converts (Net::Object::To<T>: NullReferenceError for null of
// a value type, InvalidCastError for another type). As<T> gives the
// parameter when it is a T, else null (an empty optional for value types).

#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/array.h"
#include "platform/core/errors.h"
#include "platform/reflection/registry.h"

namespace Net::Share {

namespace detail {
[[noreturn]] void ThrowParsNull();
[[noreturn]] void ThrowParsEnd();
}  // namespace detail

// Derived has the fields `pars` (Net::Array<Net::Object>) and `parsIndex`.
template <typename Derived>
class ParamReaders {
 public:
  Net::Object Obj() { return Next(); }
  template <typename T>
  T To() {
    return Next().template To<T>();
  }
  template <typename T>
  auto As() {
    return Next().template As<T>();
  }
  uint8_t AsByte() { return To<uint8_t>(); }
  int8_t AsSbyte() { return To<int8_t>(); }
  bool AsBoolen() { return To<bool>(); }
  int16_t AsShort() { return To<int16_t>(); }
  uint16_t AsUshort() { return To<uint16_t>(); }
  char16_t AsChar() { return To<char16_t>(); }
  int32_t AsInt() { return To<int32_t>(); }
  uint32_t AsUint() { return To<uint32_t>(); }
  float AsFloat() { return To<float>(); }
  int64_t AsLong() { return To<int64_t>(); }
  uint64_t AsUlong() { return To<uint64_t>(); }
  double AsDouble() { return To<double>(); }
  std::optional<std::string> AsString() { return As<std::string>(); }

 private:
  Net::Object Next() {
    auto& self = static_cast<Derived&>(*this);
    if (self.pars.IsNull()) detail::ThrowParsNull();
    if (self.parsIndex < 0 || self.parsIndex >= self.pars.Length()) detail::ThrowParsEnd();
    return self.pars[self.parsIndex++];
  }
};

}  // namespace Net::Share
