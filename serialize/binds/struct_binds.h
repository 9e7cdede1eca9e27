#pragma once
// The array and list binds of structured types (<Name>ArrayBind,
// <Name>GenericBind), over the element's bind E. No bitmap: a compact
// 32-bit count, then each element with E. A null array or list is a
// failure; a count read from the wire is checked against the window before
// the array or list is made.

#include <cstdint>

#include "platform/core/array.h"
#include "platform/core/list.h"
#include "serialize/binds/iserialize.h"

namespace Binding {

template <typename E>
class StructArrayBind final : public Net::Serialize::Bind<StructArrayBind<E>, Net::Array<typename E::ValueType>> {
 public:
  using Element = typename E::ValueType;
  void Write(const Net::Array<Element>& value, Net::System::Segment& stream) const override {
    if (value.IsNull()) Net::Serialize::detail::ThrowNullInstance();
    const E bind;
    stream.Write(static_cast<uint32_t>(value.size()));
    for (const Element& item : value) bind.Write(item, stream);
  }
  Net::Array<Element> Read(Net::System::Segment& stream) const override {
    const int32_t n = Net::Serialize::ReadCount(stream);
    Net::Array<Element> out(n);
    const E bind;
    Element* p = out.data();
    for (int32_t i = 0; i < n; ++i) p[i] = bind.Read(stream);
    return out;
  }
};

template <typename E>
class StructListBind final : public Net::Serialize::Bind<StructListBind<E>, Net::List<typename E::ValueType>> {
 public:
  using Element = typename E::ValueType;
  void Write(const Net::List<Element>& value, Net::System::Segment& stream) const override {
    if (value.IsNull()) Net::Serialize::detail::ThrowNullInstance();
    const E bind;
    stream.Write(static_cast<uint32_t>(value.Count()));
    for (const Element& item : value) bind.Write(item, stream);
  }
  Net::List<Element> Read(Net::System::Segment& stream) const override {
    const int32_t n = Net::Serialize::ReadCount(stream);
    auto out = Net::List<Element>::New(n);
    const E bind;
    for (int32_t i = 0; i < n; ++i) out.Add(bind.Read(stream));
    return out;
  }
};

}  // namespace Binding
