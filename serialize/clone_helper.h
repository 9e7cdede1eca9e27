#pragma once
// CloneHelper: copies objects of registered types, three ways.
//
// - Instance: writes the target with NetConvertBinary (recordType false,
//   ignore true) into a pooled segment and reads it back for the target's
//   run-time type, so the copy holds what a reflected body carries: public
//   fields and read-write properties of the member walk; members that are
//   null or default keep the new instance's values; nested objects come back
//   as their declared types. A failed write raises SerializationError (after
//   the serializer's log line); a failed read reaches the caller.
// - Copy<T>: a new T whose instance fields (own of any visibility, then the
//   public and protected inherited ones) receive the target's values as they
//   are: every reference is shared.
// - DeepCopy: a new instance filled by the recursive copy step, whose rules
//   are in clone_helper.cc and docs/ARCHITECTURE.md. Engine objects are
//   copied by reference, dictionaries are not copied, a class field that the
//   new instance's constructor leaves null stays null.
//
// A null target raises NullReferenceError in every form before anything is
// made. A type without a parameterless constructor raises
// InvalidOperationError. Nothing is cached and nothing is locked: copies of
// distinct objects may run on any threads at once.

#include "platform/reflection/registry.h"

namespace Net::Serialize {

class CloneHelper {
 public:
  CloneHelper() = delete;

  static Object Instance(const Object& target);
  template <typename T>
  static T Instance(const Object& target) {
    return Instance(target).To<T>();
  }

  template <typename T>
  static T Copy(const Object& target) {
    return Copy(RequireType<T>(target), target).template To<T>();
  }

  // DeepCopy(target.GetType(), target).
  static Object DeepCopy(const Object& target);
  template <typename T>
  static T DeepCopy(const Object& target) {
    return DeepCopy(RequireType<T>(target), target).template To<T>();
  }
  // A new instance of `type` (a structure starts from its default value)
  // filled from `target` by the copy step.
  static Object DeepCopy(const Type* type, const Object& target);

 private:
  // The registered type of T; the null target is refused first.
  template <typename T>
  static const Type* RequireType(const Object& target) {
    if (target.IsNull()) Net::detail::ThrowNullReference();
    const Type* t = TypeOf<T>();
    if (t == nullptr) Net::detail::ThrowNotRegistered(typeid(T).name());
    return t;
  }
  static Object Copy(const Type* type, const Object& target);
};

}  // namespace Net::Serialize
