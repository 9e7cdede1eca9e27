/*
 * Declares two plain value types that are filled by a constructor or by direct assignment and then
 * passed around in batches. One struct serves many kinds of operation, so a given operation uses
 * just some of its fields and the others stay at their defaults. OperationList joins an array of
 * operations to a frame number. Nothing here checks which fields belong to which command.
 */
#pragma once
// Operation: one scene operation (a transform update, a property change of
// a wrapped component, an identity request ...). OperationList: a numbered
// batch of them. Values: copies share the arrays (buffer, operations);
// moves are noexcept. Registered as Net.Share.Operation and
// Net.Share.OperationList by SerializeTypesModule().

#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/array.h"
#include "runtime/math/quaternion.h"
#include "runtime/math/vector3.h"

namespace Net::Share {

// No constructor takes both a name and an identity, so code that needs both assigns one
// afterwards.
struct Operation {
  uint8_t cmd = 0;
  // The constructors leave cmd1 and cmd2 at 0; they are set by assignment.
  uint8_t cmd1 = 0;
  uint8_t cmd2 = 0;
  // An absent name and an empty one are different values here.
  std::optional<std::string> name;
  Net::Vector3 position;
  Net::Quaternion rotation;
  Net::Vector3 direction;
  int32_t identity = 0;
  // Like index1 to index3 and name2, uid has no constructor argument and has to be assigned
  // directly.
  int32_t uid = 0;
  int32_t index = 0;
  int32_t index1 = 0;
  int32_t index2 = 0;
  int32_t index3 = 0;
  // Stays a null array unless it is given, so test IsNull before reading its length.
  Net::Array<uint8_t> buffer;
  std::optional<std::string> name1;
  std::optional<std::string> name2;

  Operation() noexcept = default;
  // Explicit, so a bare number does not silently turn into an Operation.
  explicit Operation(uint8_t cmd) noexcept;
  Operation(uint8_t cmd, Net::Array<uint8_t> buffer) noexcept;
  Operation(uint8_t cmd, int32_t identity) noexcept;
  Operation(uint8_t cmd, std::optional<std::string> name) noexcept;
  Operation(uint8_t cmd, std::optional<std::string> name, std::optional<std::string> name1) noexcept;
  Operation(uint8_t cmd, std::optional<std::string> name, const Net::Vector3& direction) noexcept;
  Operation(uint8_t cmd, int32_t identity, const Net::Vector3& direction) noexcept;
  Operation(uint8_t cmd, std::optional<std::string> name, int32_t index) noexcept;
  Operation(uint8_t cmd, std::optional<std::string> name, const Net::Vector3& position,
            const Net::Quaternion& rotation) noexcept;
  Operation(uint8_t cmd, int32_t identity, const Net::Vector3& position, const Net::Quaternion& rotation) noexcept;
  Operation(uint8_t cmd, std::optional<std::string> name, const Net::Vector3& direction, const Net::Vector3& position,
            const Net::Quaternion& rotation) noexcept;
  Operation(uint8_t cmd, int32_t identity, const Net::Vector3& direction, const Net::Vector3& position,
            const Net::Quaternion& rotation) noexcept;
  Operation(uint8_t cmd, std::optional<std::string> name, const Net::Vector3& position, const Net::Quaternion& rotation,
            const Net::Vector3& direction_is_localScale) noexcept;
  Operation(uint8_t cmd, int32_t identity, const Net::Vector3& position, const Net::Quaternion& rotation,
            const Net::Vector3& direction_is_localScale) noexcept;

  // Declaring the move operations would delete the implicit copies, so the copies are defaulted by
  // name as well. Writing to an element of a copy's buffer also changes the source; give the copy
  // a new array to separate them.
  Operation(const Operation&) = default;
  Operation& operator=(const Operation&) = default;
  // Being noexcept lets std::vector move elements when it grows instead of copying them.
  Operation(Operation&&) noexcept = default;
  Operation& operator=(Operation&&) noexcept = default;

  // "{0}:{1}:{2}:{3}:{4}": cmd, name, position, rotation, direction.
  std::string ToString() const;
};

// An omitted argument leaves frame at 0 or operations null. A null array and an array of length 0
// are distinct states.
struct OperationList {
  uint32_t frame = 0;
  Net::Array<Operation> operations;

  OperationList() noexcept = default;
  explicit OperationList(Net::Array<Operation> opts) noexcept;
  explicit OperationList(uint32_t frame) noexcept;
  OperationList(uint32_t frame, Net::Array<Operation> opts) noexcept;

  OperationList(const OperationList&) = default;
  OperationList& operator=(const OperationList&) = default;
  OperationList(OperationList&&) noexcept = default;
  OperationList& operator=(OperationList&&) noexcept = default;

  // "frame:{0} - opers:{1}": frame and the registered type text of
  // operations ("" for null).
  std::string ToString() const;
};

}  // namespace Net::Share
