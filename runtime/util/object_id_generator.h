#pragma once
// ObjectIDGenerator: 64-bit ids for objects, from 0 upwards; an id is never
// handed out twice by one generator, also after TryRemove. Objects the
// dictionary treats as one key (equal hash and Equals) share an id. No lock:
// an instance belongs to one thread at a time.

#include <cstdint>

#include "collections/my_dictionary.h"
#include "platform/reflection/type.h"

namespace Net {

class ObjectIDGenerator {
 public:
  ObjectIDGenerator() = default;
  virtual ~ObjectIDGenerator() = default;

  // The id recorded for obj, recording the next one when there is none.
  // ArgumentNullError for a null object.
  virtual int64_t GetId(const Object& obj);
  // Removes obj's entry and gives its id; false when it had none.
  // ArgumentNullError for a null object.
  bool TryRemove(const Object& obj, int64_t& id);

 protected:
  System::MyDictionary<Object, int64_t> dict;
  int64_t m_currentCount = 0;
};

}  // namespace Net
