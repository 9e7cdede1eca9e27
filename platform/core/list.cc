#include "platform/core/list.h"

namespace Net::detail {

void ThrowNullReference() { throw NullReferenceError("Object reference not set to an instance of an object."); }
void ThrowCollectionModified() {
  throw InvalidOperationError("Collection was modified; enumeration operation may not execute.");
}
void ThrowListIndex() {
  throw ArgumentOutOfRangeError(
      "index", "Index was out of range. Must be non-negative and less than the size of the collection.");
}
void ThrowListInsertIndex() { throw ArgumentOutOfRangeError("index", "Index must be within the bounds of the List."); }
void ThrowNegativeCapacity() { throw ArgumentOutOfRangeError("capacity", "Non-negative number required."); }
void ThrowNullCollection() { throw ArgumentNullError("collection"); }

}  // namespace Net::detail
