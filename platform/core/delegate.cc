/*
 * Supplies the error that Delegate raises when a null one is called.
 */
#include "platform/core/delegate.h"

namespace Net::detail {

void ThrowNullDelegate() { throw NullReferenceError("Object reference not set to an instance of an object."); }

}  // namespace Net::detail
