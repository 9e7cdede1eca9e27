#include "platform/engine/object.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

#include "platform/core/errors.h"

namespace Engine {

namespace {
std::atomic<int32_t> g_next_id{0};

int32_t NextInstanceId() {
  // Skips 0 on wrap-around, so 0 never names an object.
  for (;;) {
    int32_t id = g_next_id.fetch_add(1, std::memory_order_relaxed) + 1;
    if (id != 0) return id;
  }
}
}  // namespace

Object::Object() : id_(NextInstanceId()) {}
Object::Object(std::string name) : name_(std::move(name)), id_(NextInstanceId()) {}
Object::Object(const Object& other)
    : std::enable_shared_from_this<Object>(), name_(other.name_), id_(NextInstanceId()) {}
Object::~Object() = default;

std::string Object::TypeName() const { return DottedTypeName(typeid(*this)); }

std::string Object::ToString() const { return name_ + " (" + TypeName() + ")"; }

std::string DottedTypeName(const std::type_info& type) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : type.name();
  std::free(demangled);
  std::string out;
  out.reserve(name.size());
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] == ':' && i + 1 < name.size() && name[i + 1] == ':') {
      out.push_back('.');
      ++i;
    } else {
      out.push_back(name[i]);
    }
  }
  return out;
}

void ThrowNullRef() { throw Net::NullReferenceError("The object reference is null."); }

}  // namespace Engine
