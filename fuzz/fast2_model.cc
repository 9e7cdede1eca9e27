// NetConvertFast2::DeserializeModel over received bytes. The first byte
// picks where the window ends; the bytes after it stay in the array. The
// result (error, name, hash, parameter count) must be that of the window's
// bytes in an array of their own.

#include <cstddef>
#include <cstdint>

#include "fuzz/fast2_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Fast2Fuzz::Setup();
  if (size == 0) return 0;
  const size_t rest = size - 1;
  const size_t count = rest == 0 ? 0 : data[0] % (rest + 1);
  using Net::Serialize::NetConvertFast2;
  const auto alone = NetConvertFast2::DeserializeModel(Fast2Fuzz::Alone(data + 1, count), true);
  const auto inside = NetConvertFast2::DeserializeModel(Fast2Fuzz::Embedded(data + 1, rest, count, 3), true);
  Fast2Fuzz::Check(alone.error == inside.error);
  Fast2Fuzz::Check(alone.name == inside.name);
  Fast2Fuzz::Check(alone.hash == inside.hash);
  Fast2Fuzz::Check(alone.pars.IsNull() == inside.pars.IsNull());
  if (!alone.pars.IsNull()) Fast2Fuzz::Check(alone.pars.Length() == inside.pars.Length());
  return 0;
}
