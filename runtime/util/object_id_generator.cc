#include "runtime/util/object_id_generator.h"

#include "platform/core/errors.h"
#include "platform/reflection/registry.h"

namespace Net {

int64_t ObjectIDGenerator::GetId(const Object& obj) {
  if (obj.IsNull()) throw ArgumentNullError("key");
  int64_t id = 0;
  if (dict.TryGetValue(obj, id)) return id;
  id = m_currentCount++;
  dict.Add(obj, id);
  return id;
}

bool ObjectIDGenerator::TryRemove(const Object& obj, int64_t& id) {
  if (obj.IsNull()) throw ArgumentNullError("key");
  if (!dict.TryGetValue(obj, id)) return false;
  dict.Remove(obj);
  return true;
}

}  // namespace Net
