#pragma once
// The serializers' view of a segment while they walk one message: single
// values go through the inline codec (runtime/buffers/segment_codec.h);
// the run-time forms (boxed values, typed and boxed collections, byte
// arrays) commit the codec, run on the segment itself and take its state
// again. The bytes and errors are the segment's own.
//
// WithOutput / WithInput call f once with the view that fits the segment's
// kind: the inline one for Segment and Segment2, the segment itself for any
// other kind. Walkers are templates over the view; the names they use are
// the segment's.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "platform/reflection/registry.h"
#include "platform/reflection/type.h"
#include "runtime/buffers/segment.h"
#include "runtime/buffers/segment2.h"
#include "runtime/buffers/segment_codec.h"

namespace Net::Serialize::detail {

template <typename S>
class SegmentOutput {
 public:
  explicit SegmentOutput(System::Segment& s) : seg_(s), w_(static_cast<S&>(s)) {}
  SegmentOutput(const SegmentOutput&) = delete;
  SegmentOutput& operator=(const SegmentOutput&) = delete;

  template <typename T>
  requires std::is_arithmetic_v<T> || std::is_same_v<T, char16_t>
  void Write(T v) { w_.Write(v); }
  void Write(std::string_view v) { w_.Write(v); }
  void Write(const std::string& v) { w_.Write(std::string_view(v)); }
  void Write(const std::optional<std::string>& v) { w_.Write(v); }
  void Write(const void* ptr, int32_t count) { w_.Write(ptr, count); }
  int32_t Position() const noexcept { return w_.Position(); }
  // Bytes before Position may be patched through it (a reserved bitmap).
  const Net::Array<uint8_t>& Buffer() const noexcept { return seg_.Buffer(); }

  void Write(const Net::Array<uint8_t>& v, bool recordLength = true) {
    Direct([&](System::Segment& s) { s.Write(v, recordLength); });
  }
  template <typename C>
  requires System::detail::CodecCollection<C>
  void Write(const C& v) {
    Direct([&](System::Segment& s) { s.Write(v); });
  }
  // A boxed value; the common number and text codes inline.
  void WriteValue(const Net::Object& v) {
    if (!v.IsNull()) {
      const Net::Type* t = v.GetType();
      if (!t->IsEnum()) {
        switch (t->Code()) {
          case Net::TypeCode::Int32:
            w_.Write(v.To<int32_t>());
            return;
          case Net::TypeCode::Int64:
            w_.Write(v.To<int64_t>());
            return;
          case Net::TypeCode::Single:
            w_.Write(v.To<float>());
            return;
          case Net::TypeCode::Double:
            w_.Write(v.To<double>());
            return;
          case Net::TypeCode::String:
            w_.Write(v.To<std::string>());
            return;
          default:
            break;
        }
      }
    }
    Direct([&](System::Segment& s) { s.WriteValue(v); });
  }
  void WriteArray(const Net::Object& v) {
    Direct([&](System::Segment& s) { s.WriteArray(v); });
  }
  void WriteList(const Net::Object& v) {
    Direct([&](System::Segment& s) { s.WriteList(v); });
  }

 private:
  template <typename F>
  void Direct(F&& f) {
    w_.Commit();
    try {
      f(seg_);
    } catch (...) {
      w_.Reload();
      throw;
    }
    w_.Reload();
  }

  System::Segment& seg_;
  System::SegmentWriter<S> w_;
};

template <typename S>
class SegmentInput {
 public:
  explicit SegmentInput(System::Segment& s) : seg_(s), r_(static_cast<S&>(s)) {}
  SegmentInput(const SegmentInput&) = delete;
  SegmentInput& operator=(const SegmentInput&) = delete;

  int32_t Position() const noexcept { return r_.Position(); }
  uint8_t ReadByte() { return r_.ReadByte(); }
  int8_t ReadSByte() { return r_.ReadSByte(); }
  bool ReadBoolean() { return r_.ReadBoolean(); }
  int16_t ReadInt16() { return r_.ReadInt16(); }
  uint16_t ReadUInt16() { return r_.ReadUInt16(); }
  char16_t ReadChar() { return r_.ReadChar(); }
  int32_t ReadInt32() { return r_.ReadInt32(); }
  uint32_t ReadUInt32() { return r_.ReadUInt32(); }
  float ReadFloat() { return r_.ReadFloat(); }
  int64_t ReadInt64() { return r_.ReadInt64(); }
  uint64_t ReadUInt64() { return r_.ReadUInt64(); }
  double ReadDouble() { return r_.ReadDouble(); }
  std::string ReadString() { return r_.ReadString(); }

  Net::Array<uint8_t> ReadByteArray() {
    return Direct([&](System::Segment& s) { return s.ReadByteArray(); });
  }
  Net::Object ReadArray(const Net::Type* type) {
    return Direct([&](System::Segment& s) { return s.ReadArray(type); });
  }
  Net::Object ReadArray(Net::TypeCode code) {
    return Direct([&](System::Segment& s) { return s.ReadArray(code); });
  }
  Net::Object ReadList(const Net::Type* type) {
    return Direct([&](System::Segment& s) { return s.ReadList(type); });
  }
  // A boxed value of the code; the common number and text codes inline.
  Net::Object ReadValue(Net::TypeCode code) {
    switch (code) {
      case Net::TypeCode::Int32:
        return Net::Object::Box(r_.ReadInt32());
      case Net::TypeCode::Int64:
        return Net::Object::Box(r_.ReadInt64());
      case Net::TypeCode::Single:
        return Net::Object::Box(r_.ReadFloat());
      case Net::TypeCode::Double:
        return Net::Object::Box(r_.ReadDouble());
      case Net::TypeCode::String:
        return Net::Object::Box(r_.ReadString());
      default:
        return Direct([&](System::Segment& s) { return s.ReadValue(code); });
    }
  }
  Net::Object ReadEnum(const Net::Type* type) {
    return Direct([&](System::Segment& s) { return s.ReadEnum(type); });
  }

 private:
  template <typename F>
  auto Direct(F&& f) {
    r_.Commit();
    try {
      auto v = f(seg_);
      r_.Reload();
      return v;
    } catch (...) {
      r_.Reload();
      throw;
    }
  }

  System::Segment& seg_;
  System::SegmentReader<S> r_;
};

template <typename F>
decltype(auto) WithOutput(System::Segment& s, F&& f) {
  if (typeid(s) == typeid(System::Segment2)) {
    SegmentOutput<System::Segment2> o(s);
    return f(o);
  }
  if (typeid(s) == typeid(System::Segment)) {
    SegmentOutput<System::Segment> o(s);
    return f(o);
  }
  return f(s);
}

template <typename F>
decltype(auto) WithInput(System::Segment& s, F&& f) {
  if (typeid(s) == typeid(System::Segment2)) {
    SegmentInput<System::Segment2> in(s);
    return f(in);
  }
  if (typeid(s) == typeid(System::Segment)) {
    SegmentInput<System::Segment> in(s);
    return f(in);
  }
  return f(s);
}

}  // namespace Net::Serialize::detail
