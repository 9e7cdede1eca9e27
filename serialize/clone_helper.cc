#include "serialize/clone_helper.h"

#include <utility>
#include <vector>

#include "platform/engine/engine_types.h"
#include "platform/engine/object.h"
#include "runtime/buffers/segment_guard.h"
#include "runtime/util/type_extend.h"
#include "serialize/net_convert_binary.h"

namespace Net::Serialize {

namespace {

// A new instance of `type`: its default value for a structure, else its
// parameterless constructor (InvalidOperationError when it has none).
Object NewInstance(const Type* type) {
  if (type->IsValueType()) {
    Object v = type->DefaultValue();
    if (!v.IsNull()) return v;
  }
  return type->CreateInstance();
}

[[noreturn]] void ThrowNotList(const Type* from) {
  throw InvalidCastError("Unable to cast object of type '" + from->FullName() +
                         "' to type 'System.Collections.IList'.");
}

// The fields that Copy and the copy step walk: pointer kinds are skipped, and
// so are const members, which C++ cannot assign.
bool Walked(const MemberInfo* f) {
  const Type* ft = f->MemberType();
  return ft != nullptr && !ft->IsPointer() && f->CanRead() && f->CanWrite();
}

// One recursive copy. `visited` is the list of the copy rules (the target,
// then every destination object that a class field copied into). `active`
// holds the source objects being copied on the current path with their
// copies, so that an array or list element that leads back to one of them
// receives that copy instead of being copied again without end.
class DeepCopier {
 public:
  DeepCopier(const Object& target, const Object& copy) {
    Engine::EngineTypesModule();
    byReference_.push_back(TypeOf<Engine::Object>());
    visited_.push_back(target);
    active_.emplace_back(target, copy);
  }

  void Step(const Object& source, const Object& dest) {
    for (const MemberInfo* f : dest.GetType()->GetFields(kAllInstance)) {
      if (!Walked(f)) continue;  // rule 1
      const Type* ft = f->MemberType();
      if (ft->Code() != TypeCode::Object || ByReference(ft)) {  // rules 2 and 3
        f->SetValue(dest, f->GetValue(source));
      } else if (ft->IsArray()) {  // rule 4.1
        CopyArray(f, ft, source, dest);
      } else if (ft->IsGenericType()) {  // rules 4.2 and 4.3
        if (ft->GenericArguments().size() == 1) CopyList(f, ft, source, dest);
      } else if (!f->IsNotSerialized()) {  // rule 4.4
        if (ft->IsValueType()) {
          f->SetValue(dest, f->GetValue(source));
        } else {
          Object from = f->GetValue(source);
          Object into = f->GetValue(dest);
          if (!from.IsNull() && !into.IsNull() && !Visited(into)) {
            visited_.push_back(into);
            Nested(from, into);
          }
        }
      }
    }
  }

 private:
  bool ByReference(const Type* t) const {
    for (const Type* r : byReference_)
      if (t == r || t->IsSubclassOf(r)) return true;
    return false;
  }
  bool Visited(const Object& o) const {
    for (const Object& v : visited_)
      if (v.ReferenceEquals(o)) return true;
    return false;
  }
  // The copy of a source object on the current path; null when none.
  Object Ancestor(const Object& source) const {
    if (source.IsNull() || !source.GetType()->IsReferenceKind()) return {};
    for (const auto& [from, copy] : active_)
      if (from.ReferenceEquals(source)) return copy;
    return {};
  }
  void Nested(const Object& source, const Object& dest) {
    active_.emplace_back(source, dest);
    Step(source, dest);
    active_.pop_back();
  }
  // A new instance of the declared element type filled from `source`, or the
  // copy already being made for it higher up.
  Object Element(const Type* elementType, const Object& source) {
    Object cycle = Ancestor(source);
    if (!cycle.IsNull()) return cycle;
    Object copy = NewInstance(elementType);
    if (!source.IsNull()) Nested(source, copy);
    return copy;
  }

  void CopyArray(const MemberInfo* f, const Type* ft, const Object& source, const Object& dest) {
    const Type* item = Helper::TypeExtend::GetArrayItemType(ft);
    if (item == nullptr || item->IsPointer()) return;
    Object from = f->GetValue(source);
    if (from.IsNull()) return;
    const Type* at = from.GetType();
    const int32_t n = at->Count(from);
    Object copy = ft->MakeCollection(n);
    const bool asIs = item->Code() != TypeCode::Object || ByReference(item);
    for (int32_t i = 0; i < n; ++i) {
      Object e = at->GetItem(from, i);
      if (asIs)
        ft->SetItem(copy, i, e);
      else if (!e.IsNull())
        ft->SetItem(copy, i, Element(item, e));
    }
    f->SetValue(dest, copy);
  }

  void CopyList(const MemberInfo* f, const Type* ft, const Object& source, const Object& dest) {
    const Type* item = ft->GenericArguments().front();
    if (item == nullptr || item->IsPointer()) return;
    Object from = f->GetValue(source);
    if (from.IsNull()) return;
    const Type* lt = from.GetType();
    if (lt->Collection() != CollectionKind::List) ThrowNotList(lt);
    if (ft->Collection() != CollectionKind::List) ThrowNotList(ft);
    const int32_t n = lt->Count(from);
    Object copy = ft->MakeCollection(n);
    const bool asIs = item->Code() != TypeCode::Object || ByReference(item);
    for (int32_t i = 0; i < n; ++i) {
      Object e = lt->GetItem(from, i);
      ft->AddItem(copy, asIs ? e : Element(item, e));
    }
    f->SetValue(dest, copy);
  }

  std::vector<const Type*> byReference_;
  std::vector<Object> visited_;
  std::vector<std::pair<Object, Object>> active_;
};

}  // namespace

Object CloneHelper::Instance(const Object& target) {
  if (target.IsNull()) Net::detail::ThrowNullReference();
  // The guard returns the segment on every path; the read itself leaves it
  // alone, so it is pushed exactly once.
  System::SegmentGuard segment(NetConvertBinary::SerializeObject(target, false, true));
  // A failed write (logged by SerializeObject) leaves Count 0 over a reused
  // buffer: reading it would build a copy from stale bytes.
  if (segment->Count() == 0)
    throw SerializationError("CloneHelper.Instance: writing " + target.GetType()->FullName() + " failed");
  return NetConvertBinary::DeserializeObject(segment.Get(), target.GetType(), false, false, true);
}

Object CloneHelper::Copy(const Type* type, const Object& target) {
  if (target.IsNull()) Net::detail::ThrowNullReference();
  Object copy = NewInstance(type);
  for (const MemberInfo* f : type->GetFields(kAllInstance))
    if (Walked(f)) f->SetValue(copy, f->GetValue(target));
  return copy;
}

Object CloneHelper::DeepCopy(const Object& target) {
  if (target.IsNull()) Net::detail::ThrowNullReference();
  return DeepCopy(target.GetType(), target);
}

Object CloneHelper::DeepCopy(const Type* type, const Object& target) {
  if (target.IsNull()) Net::detail::ThrowNullReference();
  if (type == nullptr) throw ArgumentNullError("type");
  Object copy = NewInstance(type);
  DeepCopier(target, copy).Step(target, copy);
  return copy;
}

}  // namespace Net::Serialize
