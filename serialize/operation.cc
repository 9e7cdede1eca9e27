/*
 * Fills Operation and OperationList from constructor arguments and formats both as text. Each
 * constructor sets just the fields it is given, and the rest keep the defaults from the struct. An
 * operation is addressed either by name or by identity, so most argument sets come in two forms.
 * Strings and arrays are taken by value and moved into the fields.
 */
#include "serialize/operation.h"

#include <utility>

#include "platform/reflection/registry.h"
#include "platform/text/format.h"

namespace Net::Share {

Operation::Operation(uint8_t cmd_) noexcept : cmd(cmd_) {}
Operation::Operation(uint8_t cmd_, Net::Array<uint8_t> buffer_) noexcept : cmd(cmd_), buffer(std::move(buffer_)) {}
// A lone integer is the identity: Operation(3, 7) sets identity to 7. After a name, an integer
// goes to index instead.
Operation::Operation(uint8_t cmd_, int32_t identity_) noexcept : cmd(cmd_), identity(identity_) {}
Operation::Operation(uint8_t cmd_, std::optional<std::string> name_) noexcept : cmd(cmd_), name(std::move(name_)) {}
Operation::Operation(uint8_t cmd_, std::optional<std::string> name_, std::optional<std::string> name1_) noexcept
    : cmd(cmd_), name(std::move(name_)), name1(std::move(name1_)) {}
// A single vector goes to direction, and position keeps its default.
Operation::Operation(uint8_t cmd_, std::optional<std::string> name_, const Net::Vector3& direction_) noexcept
    : cmd(cmd_), name(std::move(name_)), direction(direction_) {}
Operation::Operation(uint8_t cmd_, int32_t identity_, const Net::Vector3& direction_) noexcept
    : cmd(cmd_), direction(direction_), identity(identity_) {}
Operation::Operation(uint8_t cmd_, std::optional<std::string> name_, int32_t index_) noexcept
    : cmd(cmd_), name(std::move(name_)), index(index_) {}
Operation::Operation(uint8_t cmd_, std::optional<std::string> name_, const Net::Vector3& position_,
                     const Net::Quaternion& rotation_) noexcept
    : cmd(cmd_), name(std::move(name_)), position(position_), rotation(rotation_) {}
Operation::Operation(uint8_t cmd_, int32_t identity_, const Net::Vector3& position_,
                     const Net::Quaternion& rotation_) noexcept
    : cmd(cmd_), position(position_), rotation(rotation_), identity(identity_) {}
// Two vectors before the quaternion mean direction first, then position. The place of the
// quaternion alone separates this overload from the one that takes a vector on each side of it:
// (cmd, name, a, b, q) stores a as direction, while (cmd, name, a, q, b) stores a as position.
Operation::Operation(uint8_t cmd_, std::optional<std::string> name_, const Net::Vector3& direction_,
                     const Net::Vector3& position_, const Net::Quaternion& rotation_) noexcept
    : cmd(cmd_), name(std::move(name_)), position(position_), rotation(rotation_), direction(direction_) {}
Operation::Operation(uint8_t cmd_, int32_t identity_, const Net::Vector3& direction_, const Net::Vector3& position_,
                     const Net::Quaternion& rotation_) noexcept
    : cmd(cmd_), position(position_), rotation(rotation_), direction(direction_), identity(identity_) {}
// The last vector is stored in direction, as the struct has no separate field for a scale. Code
// that reads direction has to know which meaning applies.
Operation::Operation(uint8_t cmd_, std::optional<std::string> name_, const Net::Vector3& position_,
                     const Net::Quaternion& rotation_, const Net::Vector3& direction_is_localScale) noexcept
    : cmd(cmd_), name(std::move(name_)), position(position_), rotation(rotation_), direction(direction_is_localScale) {}
Operation::Operation(uint8_t cmd_, int32_t identity_, const Net::Vector3& position_, const Net::Quaternion& rotation_,
                     const Net::Vector3& direction_is_localScale) noexcept
    : cmd(cmd_), position(position_), rotation(rotation_), direction(direction_is_localScale), identity(identity_) {}

std::string Operation::ToString() const {
  // Identity, uid, the index fields and buffer are left out, so operations that differ only there
  // give the same text.
  return Net::Format("{0}:{1}:{2}:{3}:{4}", cmd, name, position.ToString(), rotation.ToString(), direction.ToString());
}

OperationList::OperationList(Net::Array<Operation> opts) noexcept : operations(std::move(opts)) {}
OperationList::OperationList(uint32_t frame_) noexcept : frame(frame_) {}
OperationList::OperationList(uint32_t frame_, Net::Array<Operation> opts) noexcept
    : frame(frame_), operations(std::move(opts)) {}

std::string OperationList::ToString() const {
  std::string opers;
  if (!operations.IsNull()) {
    // The text names the array's type and not its elements, so one operation or a hundred print
    // alike. For an unregistered type the pointer is null and opers stays empty, just as for a
    // null array.
    if (const Net::Type* t = Net::TypeOf<Net::Array<Operation>>()) opers = t->FullName();
  }
  return Net::Format("frame:{0} - opers:{1}", frame, opers);
}

}  // namespace Net::Share
