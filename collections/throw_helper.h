#pragma once
// The containers' raisers. Each raises a fixed kind carrying the member name
// of ExceptionArgument (as the parameter name) or ExceptionResource (as the
// message). Out of line and [[noreturn]] so the containers' fast paths stay
// small.

#include <cstdint>
#include <string_view>

namespace Net::System {

enum class ExceptionArgument : int32_t {
  obj = 0,
  dictionary,
  dictionaryCreationThreshold,
  array,
  info,
  key,
  collection,
  list,
  match,
  converter,
  queue,
  stack,
  capacity,
  index,
  startIndex,
  value,
  count,
  arrayIndex,
  name,
  mode,
  item,
  options,
  view,
  sourceBytesToCopy,
};

enum class ExceptionResource : int32_t {
  Argument_ImplementIComparable = 0,
  Argument_InvalidType,
  Argument_InvalidArgumentForComparison,
  Argument_InvalidRegistryKeyPermissionCheck,
  ArgumentOutOfRange_NeedNonNegNum,
  Arg_ArrayPlusOffTooSmall,
  Arg_NonZeroLowerBound,
  Arg_RankMultiDimNotSupported,
  Arg_RegKeyDelHive,
  Arg_RegKeyStrLenBug,
  Arg_RegSetStrArrNull,
  Arg_RegSetMismatchedKind,
  Arg_RegSubKeyAbsent,
  Arg_RegSubKeyValueAbsent,
  Argument_AddingDuplicate,
  Serialization_InvalidOnDeser,
  Serialization_MissingKeys,
  Serialization_NullKey,
  Argument_InvalidArrayType,
  NotSupported_KeyCollectionSet,
  NotSupported_ValueCollectionSet,
  ArgumentOutOfRange_SmallCapacity,
  ArgumentOutOfRange_Index,
  Argument_InvalidOffLen,
  Argument_ItemNotExist,
  ArgumentOutOfRange_Count,
  ArgumentOutOfRange_InvalidThreshold,
  ArgumentOutOfRange_ListInsert,
  NotSupported_ReadOnlyCollection,
  InvalidOperation_CannotRemoveFromStackOrQueue,
  InvalidOperation_EmptyQueue,
  InvalidOperation_EnumOpCantHappen,
  InvalidOperation_EnumFailedVersion,
  InvalidOperation_EmptyStack,
  ArgumentOutOfRange_BiggerThanCollection,
  InvalidOperation_EnumNotStarted,
  InvalidOperation_EnumEnded,
  NotSupported_SortedListNestedWrite,
  InvalidOperation_NoValue,
  InvalidOperation_RegRemoveSubKey,
  Security_RegistryPermission,
  UnauthorizedAccess_RegistryNoWrite,
  ObjectDisposed_RegKeyClosed,
  NotSupported_InComparableType,
  Argument_InvalidRegistryOptionsCheck,
  Argument_InvalidRegistryViewCheck,
};

class ThrowHelper {
 public:
  [[noreturn]] static void ThrowArgumentNullException(ExceptionArgument argument);
  [[noreturn]] static void ThrowArgumentOutOfRangeException(ExceptionArgument argument);
  // `resource` is accepted and not carried.
  [[noreturn]] static void ThrowArgumentOutOfRangeException(ExceptionArgument argument, ExceptionResource resource);
  // Parameter name "index".
  [[noreturn]] static void ThrowArgumentOutOfRangeException();
  [[noreturn]] static void ThrowArgumentException(ExceptionResource resource);
  // Message "Arg_WrongType"; the key, value and type are not carried.
  [[noreturn]] static void ThrowWrongKeyTypeArgumentException();
  [[noreturn]] static void ThrowWrongValueTypeArgumentException();
  [[noreturn]] static void ThrowKeyNotFoundException();
  [[noreturn]] static void ThrowInvalidOperationException(ExceptionResource resource);
  [[noreturn]] static void ThrowNotSupportedException(ExceptionResource resource);

  // The member's identifier, or the empty text outside the table.
  static std::string_view GetArgumentName(ExceptionArgument argument) noexcept;
  static std::string_view GetResourceName(ExceptionResource resource) noexcept;
};

}  // namespace Net::System
