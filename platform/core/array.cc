/*
 * Supplies the throwing functions that the Array template calls for bad indexes and lengths.
 */
#include "platform/core/array.h"

namespace Net::detail {

void ThrowArrayIndex() { throw IndexOutOfRangeError("Index was outside the bounds of the array."); }
void ThrowArrayNegativeLength() { throw OverflowError("Arithmetic operation resulted in an overflow."); }

}  // namespace Net::detail
