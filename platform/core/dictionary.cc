/*
 * Supplies the errors that Dictionary raises for a repeated key and a missing key.
 */
#include "platform/core/dictionary.h"

namespace Net::detail {

void ThrowDuplicateKey() { throw ArgumentError("An item with the same key has already been added."); }
void ThrowKeyNotFound() { throw KeyNotFoundError("The given key was not present in the dictionary."); }

}  // namespace Net::detail
