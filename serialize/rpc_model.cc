/*
 * Builds the RPC models and hands out the bytes they carry. A model is made either from a byte
 * buffer, whole or as a window given by index and count, or from a function name or hash with
 * parameters. Buffer() copies the window out on request, and Flush() makes that copy the model's
 * own storage. FuncData holds a decoded call and gives access to its parameters.
 */
#include "serialize/rpc_model.h"

#include <algorithm>
#include <utility>

#include "platform/core/errors.h"
#include "platform/reflection/registry.h"
#include "platform/text/format.h"
#include "serialize/net_cmd.h"

namespace Net::Share {

namespace detail {
void ThrowParsNull() { throw NullReferenceError("Object reference not set to an instance of an object."); }
void ThrowParsEnd() { throw IndexOutOfRangeError("Index was outside the bounds of the array."); }
}  // namespace detail

namespace {

// Gives the constructors and the setter one way to refuse a null buffer: NullReferenceError before
// a count is stored.
int32_t LengthOf(const Net::Array<uint8_t>& buffer) {
  if (buffer.IsNull()) detail::ThrowParsNull();
  return buffer.Length();
}

// The registered type text of an array handle; "" for null.
template <typename E>
std::string ArrayText(const Net::Array<E>& a) {
  if (a.IsNull()) return {};
  const Net::Type* t = Net::TypeOf<Net::Array<E>>();
  return t != nullptr ? t->FullName() : std::string();
}

}  // namespace

// The buffer is moved in the body, after count has been read from it. Moving it in the initializer
// list could empty the argument before LengthOf sees it.
RPCModel::RPCModel(uint8_t cmd_, Net::Array<uint8_t> buffer_) : cmd(cmd_), count(LengthOf(buffer_)) {
  buffer = std::move(buffer_);
}

RPCModel::RPCModel(uint8_t cmd_, std::optional<std::string> func_, Net::Array<Net::Object> pars_)
    : kernel(true), cmd(cmd_), func(std::move(func_)), pars(std::move(pars_)), serialize(true) {}

// RpcHash wraps the number, which keeps this overload apart from the one that takes a name. func
// stays unset.
RPCModel::RPCModel(uint8_t cmd_, RpcHash methodHash_, Net::Array<Net::Object> pars_)
    : kernel(true), cmd(cmd_), methodHash(methodHash_.value), pars(std::move(pars_)), serialize(true) {}

RPCModel::RPCModel(uint8_t cmd_, Net::Array<uint8_t> buffer_, bool kernel_)
    : kernel(kernel_), cmd(cmd_), count(LengthOf(buffer_)) {
  buffer = std::move(buffer_);
}

// Takes the window as given. Its range is checked when Buffer() copies from it.
RPCModel::RPCModel(uint8_t cmd_, bool kernel_, Net::Array<uint8_t> buffer_, int32_t index_, int32_t size)
    : kernel(kernel_), cmd(cmd_), buffer(std::move(buffer_)), index(index_), count(size) {}

RPCModel::RPCModel(uint8_t cmd_, Net::Array<uint8_t> buffer_, bool kernel_, bool serialize_)
    : kernel(kernel_), cmd(cmd_), count(LengthOf(buffer_)), serialize(serialize_) {
  buffer = std::move(buffer_);
}

RPCModel::RPCModel(uint8_t cmd_, Net::Array<uint8_t> buffer_, bool kernel_, bool serialize_, RpcHash methodHash_)
    : kernel(kernel_), cmd(cmd_), count(LengthOf(buffer_)), methodHash(methodHash_.value), serialize(serialize_) {
  buffer = std::move(buffer_);
}

RPCModel::RPCModel(uint8_t cmd_, std::optional<std::string> func_, Net::Array<Net::Object> pars_, bool kernel_,
                   bool serialize_)
    : kernel(kernel_), cmd(cmd_), func(std::move(func_)), pars(std::move(pars_)), serialize(serialize_) {}

RPCModel::RPCModel(uint8_t cmd_, std::optional<std::string> func_, Net::Array<Net::Object> pars_, bool kernel_,
                   bool serialize_, RpcHash methodHash_)
    : kernel(kernel_),
      cmd(cmd_),
      func(std::move(func_)),
      methodHash(methodHash_.value),
      pars(std::move(pars_)),
      serialize(serialize_) {}

// Copies the window into a new array: with index 2 and count 3, elements 2, 3 and 4. Once isFill
// is set, the stored array itself is returned, so writes to the result reach the model.
Net::Array<uint8_t> RPCModel::Buffer() const {
  if (isFill) return buffer;
  // Tested before the null check, so a model without bytes gives an empty array even when its
  // buffer is null.
  if (count == 0) return Net::Array<uint8_t>(0);
  if (buffer.IsNull()) throw ArgumentNullError("sourceArray", "Value cannot be null.");
  // The sum is made in 64 bits, since a large index plus count could overflow int32_t and pass the
  // test.
  if (index < 0 || count < 0 || static_cast<int64_t>(index) + count > buffer.Length())
    throw ArgumentError(
        "Source array was not long enough. Check the source index, length, and the array's lower bounds.");
  Net::Array<uint8_t> out(count);
  std::copy_n(buffer.data() + index, count, out.data());
  return out;
}

void RPCModel::Buffer(Net::Array<uint8_t> value) {
  // LengthOf raises on null before a field changes, so a refused value leaves the model as it was.
  count = LengthOf(value);
  buffer = std::move(value);
}

void RPCModel::Flush() {
  // The copy comes first, while index and count still describe the old array. If it throws, no
  // field has changed. Afterwards a window with index 2 and count 3 has become index 0 and count 3
  // over an array of three bytes.
  Net::Array<uint8_t> copy = Buffer();
  index = 0;
  count = copy.Length();
  buffer = std::move(copy);
  isFill = true;
}

// The last number is the length of the whole array behind the model, not count: a window of 3
// bytes in an array of 8 prints 8.
std::string RPCModel::ToString() const {
  return Net::Format("指令:{0} 内核:{1} 方法:{2} 哈希方法:{3} 数据:{4}", NetCmdName(cmd), kernel, func, methodHash,
                     buffer.IsNull() ? 0 : buffer.Length());
}

FuncData::FuncData(std::optional<std::string> func, Net::Array<Net::Object> pars_) noexcept
    : name(std::move(func)), pars(std::move(pars_)) {}

// Reads by position and leaves the cursor of the sequential readers where it is.
Net::Object FuncData::operator[](int32_t i) const {
  if (pars.IsNull()) detail::ThrowParsNull();
  return pars[i];
}

// Prints the registered type text of the parameter array, not the parameter values.
std::string FuncData::ToString() const { return Net::Format("{0}:{1}", name, ArrayText(pars)); }

}  // namespace Net::Share
