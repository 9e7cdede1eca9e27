/*
 * Turns enum values into exceptions for the containers. A raiser passes its enum value through
 * Name, which asks GetArgumentName or GetResourceName; these read a constant table with Lookup,
 * and the text goes into the thrown object. The tables are indexed by the enum's numeric value, so
 * their order must match the enums in the header. Values outside a table give empty text rather
 * than an error, so the raiser still throws its usual kind.
 */
#include "collections/throw_helper.h"

#include <array>
#include <string>

#include "platform/core/errors.h"

namespace Net::System {
namespace {

// Position equals the ExceptionArgument value: index is 13, so entry 13 is "index". A member added
// to the enum needs its name at the same place and a larger size here. With too few names the
// array still compiles and the tail entries are empty.
constexpr std::array<std::string_view, 24> kArgumentNames = {
    "obj",        "dictionary", "dictionaryCreationThreshold",
    "array",      "info",       "key",
    "collection", "list",       "match",
    "converter",  "queue",      "stack",
    "capacity",   "index",      "startIndex",
    "value",      "count",      "arrayIndex",
    "name",       "mode",       "item",
    "options",    "view",       "sourceBytesToCopy",
};

// Same rule for ExceptionResource, with values 0 to 45. Swapping two entries would compile and
// silently give callers the wrong message.
constexpr std::array<std::string_view, 46> kResourceNames = {
    "Argument_ImplementIComparable",
    "Argument_InvalidType",
    "Argument_InvalidArgumentForComparison",
    "Argument_InvalidRegistryKeyPermissionCheck",
    "ArgumentOutOfRange_NeedNonNegNum",
    "Arg_ArrayPlusOffTooSmall",
    "Arg_NonZeroLowerBound",
    "Arg_RankMultiDimNotSupported",
    "Arg_RegKeyDelHive",
    "Arg_RegKeyStrLenBug",
    "Arg_RegSetStrArrNull",
    "Arg_RegSetMismatchedKind",
    "Arg_RegSubKeyAbsent",
    "Arg_RegSubKeyValueAbsent",
    "Argument_AddingDuplicate",
    "Serialization_InvalidOnDeser",
    "Serialization_MissingKeys",
    "Serialization_NullKey",
    "Argument_InvalidArrayType",
    "NotSupported_KeyCollectionSet",
    "NotSupported_ValueCollectionSet",
    "ArgumentOutOfRange_SmallCapacity",
    "ArgumentOutOfRange_Index",
    "Argument_InvalidOffLen",
    "Argument_ItemNotExist",
    "ArgumentOutOfRange_Count",
    "ArgumentOutOfRange_InvalidThreshold",
    "ArgumentOutOfRange_ListInsert",
    "NotSupported_ReadOnlyCollection",
    "InvalidOperation_CannotRemoveFromStackOrQueue",
    "InvalidOperation_EmptyQueue",
    "InvalidOperation_EnumOpCantHappen",
    "InvalidOperation_EnumFailedVersion",
    "InvalidOperation_EmptyStack",
    "ArgumentOutOfRange_BiggerThanCollection",
    "InvalidOperation_EnumNotStarted",
    "InvalidOperation_EnumEnded",
    "NotSupported_SortedListNestedWrite",
    "InvalidOperation_NoValue",
    "InvalidOperation_RegRemoveSubKey",
    "Security_RegistryPermission",
    "UnauthorizedAccess_RegistryNoWrite",
    "ObjectDisposed_RegKeyClosed",
    "NotSupported_InComparableType",
    "Argument_InvalidRegistryOptionsCheck",
    "Argument_InvalidRegistryViewCheck",
};

// The size comes from the array type, so the bound follows the table when it grows. The views
// point at string literals and stay valid for the whole run.
template <size_t N>
std::string_view Lookup(const std::array<std::string_view, N>& table, int32_t v) noexcept {
  // For the argument table, 23 gives "sourceBytesToCopy", while 24 fails the upper test and -1
  // fails the sign test; both give an empty view.
  return (v >= 0 && static_cast<size_t>(v) < N) ? table[static_cast<size_t>(v)] : std::string_view();
}

std::string Name(ExceptionArgument a) { return std::string(ThrowHelper::GetArgumentName(a)); }
std::string Name(ExceptionResource r) { return std::string(ThrowHelper::GetResourceName(r)); }

}  // namespace

std::string_view ThrowHelper::GetArgumentName(ExceptionArgument argument) noexcept {
  return Lookup(kArgumentNames, static_cast<int32_t>(argument));
}

std::string_view ThrowHelper::GetResourceName(ExceptionResource resource) noexcept {
  return Lookup(kResourceNames, static_cast<int32_t>(resource));
}

void ThrowHelper::ThrowArgumentNullException(ExceptionArgument argument) { throw ArgumentNullError(Name(argument)); }

void ThrowHelper::ThrowArgumentOutOfRangeException(ExceptionArgument argument) {
  throw ArgumentOutOfRangeError(Name(argument));
}

void ThrowHelper::ThrowArgumentOutOfRangeException(ExceptionArgument argument, ExceptionResource) {
  throw ArgumentOutOfRangeError(Name(argument));
}

void ThrowHelper::ThrowArgumentOutOfRangeException() { throw ArgumentOutOfRangeError(Name(ExceptionArgument::index)); }

// The single string is the message here, whereas the null and range errors above take theirs as
// the parameter name.
void ThrowHelper::ThrowArgumentException(ExceptionResource resource) { throw ArgumentError(Name(resource)); }

// A literal, because ExceptionResource has no member for this text.
void ThrowHelper::ThrowWrongKeyTypeArgumentException() { throw ArgumentError("Arg_WrongType"); }

void ThrowHelper::ThrowWrongValueTypeArgumentException() { throw ArgumentError("Arg_WrongType"); }

void ThrowHelper::ThrowKeyNotFoundException() { throw KeyNotFoundError(); }

void ThrowHelper::ThrowInvalidOperationException(ExceptionResource resource) {
  throw InvalidOperationError(Name(resource));
}

void ThrowHelper::ThrowNotSupportedException(ExceptionResource resource) { throw NotSupportedError(Name(resource)); }

}  // namespace Net::System
