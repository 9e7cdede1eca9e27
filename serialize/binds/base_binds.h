#pragma once
// The base binds: BaseBind<T>, BaseArrayBind<T> and BaseListBind<T> for the
// codec's value types (the sixteen base types) and enumerations. They
// delegate to the segment's value codec:
//   BaseBind<T>       the value's codec form; an enumeration in the codec's
//                     enumeration form;
//   BaseArrayBind<T>  a compact 32-bit count, then each element; an
//                     enumeration array in its underlying integer form;
//   BaseListBind<T>   the same count and elements as the array form; the
//                     elements of an enumeration list in the enumeration form.
// The null marker (System.DBNull, T = std::shared_ptr<Net::DBNull>) carries
// no values: writing one raises "错误!基类不能序列化这个类:{0}", reading its
// array or list raises "错误!", and its single value reads as null from no
// bytes, as the segment's own run-time read does.
//
// PrimitiveBind<T> (SystemByteBind … SystemDecimalBind) is the bind library's
// per-type bind with BaseBind<T>'s forms; the serializer's base registration
// uses BaseBind<T>.

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

#include "platform/core/array.h"
#include "platform/core/list.h"
#include "platform/reflection/registry.h"
#include "platform/time/date_time.h"
#include "platform/time/decimal.h"
#include "serialize/binds/iserialize.h"

namespace Binding {

namespace detail {

[[noreturn]] void ThrowNotBaseValue(const std::string& text);
[[noreturn]] void ThrowNotBaseElement();

template <typename T>
inline constexpr bool kIsNullMarker = std::is_same_v<T, std::shared_ptr<Net::DBNull>>;

// A boxed base value: null raises the codec's not-serializable text.
template <typename T>
T UnpackBase(const Net::Object& value) {
  if (value.IsNull()) ThrowNotBaseValue({});
  return value.template To<T>();
}

}  // namespace detail

template <typename T>
class BaseBind final : public Net::Serialize::Bind<BaseBind<T>, T> {
 public:
  static T Unpack(const Net::Object& value) { return detail::UnpackBase<T>(value); }
  void Write(const T& value, Net::System::Segment& stream) const override {
    if constexpr (detail::kIsNullMarker<T>) {
      (void)stream;
      detail::ThrowNotBaseValue(value == nullptr ? std::string() : value->ToString());
    } else if constexpr (std::is_enum_v<T>) {
      stream.Write(value);
    } else {
      stream.WriteValue<T>(value);
    }
  }
  T Read(Net::System::Segment& stream) const override {
    if constexpr (detail::kIsNullMarker<T>) {
      (void)stream;
      return nullptr;
    } else if constexpr (std::is_enum_v<T>) {
      return stream.ReadEnum<T>();
    } else {
      return stream.ReadValue<T>();
    }
  }
};

template <typename T>
class BaseArrayBind final : public Net::Serialize::Bind<BaseArrayBind<T>, Net::Array<T>> {
 public:
  static Net::Array<T> Unpack(const Net::Object& value) { return detail::UnpackBase<Net::Array<T>>(value); }
  void Write(const Net::Array<T>& value, Net::System::Segment& stream) const override {
    if constexpr (detail::kIsNullMarker<T>) {
      (void)stream;
      detail::ThrowNotBaseValue(value.IsNull() ? std::string() : Net::Object::Box(value).ToString());
    } else {
      stream.WriteArray<T>(value);
    }
  }
  Net::Array<T> Read(Net::System::Segment& stream) const override {
    if constexpr (detail::kIsNullMarker<T>) {
      (void)stream;
      detail::ThrowNotBaseElement();
    } else {
      return stream.ReadArray<T>();
    }
  }
};

template <typename T>
class BaseListBind final : public Net::Serialize::Bind<BaseListBind<T>, Net::List<T>> {
 public:
  static Net::List<T> Unpack(const Net::Object& value) { return detail::UnpackBase<Net::List<T>>(value); }
  void Write(const Net::List<T>& value, Net::System::Segment& stream) const override {
    if constexpr (detail::kIsNullMarker<T>) {
      (void)stream;
      detail::ThrowNotBaseValue(value.IsNull() ? std::string() : Net::Object::Box(value).ToString());
    } else {
      if (value.IsNull()) detail::ThrowNotBaseValue({});
      stream.Write(value);
    }
  }
  Net::List<T> Read(Net::System::Segment& stream) const override {
    if constexpr (detail::kIsNullMarker<T>) {
      (void)stream;
      detail::ThrowNotBaseElement();
    } else {
      const int32_t n = Net::Serialize::ReadCount(stream);
      auto out = Net::List<T>::New(n);
      for (int32_t i = 0; i < n; ++i) {
        if constexpr (std::is_enum_v<T>)
          out.Add(stream.ReadEnum<T>());
        else
          out.Add(stream.ReadValue<T>());
      }
      return out;
    }
  }
};

// One bind per codec value type, with BaseBind<T>'s forms.
template <typename T>
class PrimitiveBind final : public Net::Serialize::Bind<PrimitiveBind<T>, T> {
 public:
  static T Unpack(const Net::Object& value) { return detail::UnpackBase<T>(value); }
  void Write(const T& value, Net::System::Segment& stream) const override { stream.WriteValue<T>(value); }
  T Read(Net::System::Segment& stream) const override { return stream.ReadValue<T>(); }
};

using SystemByteBind = PrimitiveBind<uint8_t>;
using SystemSByteBind = PrimitiveBind<int8_t>;
using SystemBooleanBind = PrimitiveBind<bool>;
using SystemInt16Bind = PrimitiveBind<int16_t>;
using SystemUInt16Bind = PrimitiveBind<uint16_t>;
using SystemCharBind = PrimitiveBind<char16_t>;
using SystemInt32Bind = PrimitiveBind<int32_t>;
using SystemUInt32Bind = PrimitiveBind<uint32_t>;
using SystemSingleBind = PrimitiveBind<float>;
using SystemInt64Bind = PrimitiveBind<int64_t>;
using SystemUInt64Bind = PrimitiveBind<uint64_t>;
using SystemDoubleBind = PrimitiveBind<double>;
using SystemStringBind = PrimitiveBind<std::string>;
using SystemDecimalBind = PrimitiveBind<Net::Decimal>;

}  // namespace Binding
