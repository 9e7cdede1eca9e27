// MessageModelBase::GetPars over arbitrary type names and JSON texts: the
// input is "<type name>\n<json>". Either objects or a SerializationError;
// nothing else, and no pooled segment made over the bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "net/net_types.h"
#include "net/protocol/message_model.h"
#include "platform/core/dictionary.h"
#include "platform/core/errors.h"
#include "platform/core/list.h"
#include "platform/reflection/registry.h"
#include "runtime/buffers/buffer_pool.h"
#include "runtime/util/log_seam.h"
#include "serialize/operation.h"
#include "serialize/testdata/test_types.h"

namespace {

void Quiet(std::string_view) {}
void Abort(std::string_view) { std::abort(); }

// The general error log is silenced, while the pool's error log aborts the process, so a pool
// report ends the run instead of passing unnoticed.
bool Setup() {
  Net::Util::SetErrorLog(&Quiet);
  Net::System::BufferPool::Log(true);
  Net::System::BufferPool::SetErrorLog(&Abort);
  Net::NetTypesModule();
  Net::Serialize::Testing::SerializeTestTypesModule();
  Net::TypeOf<Net::List<Net::Share::Operation>>();
  Net::TypeOf<Net::List<int32_t>>();
  Net::TypeOf<Net::Dictionary<std::string, Net::List<int32_t>>>();
  Net::TypeOf<Net::Dictionary<int64_t, std::string>>();
  Net::TypeOf<Net::Array<std::string>>();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A function-local static runs Setup once, on the first input; later inputs reuse the registered
  // types and log hooks.
  static const bool ready = Setup();
  (void)ready;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t nl = input.find('\n');
  Net::Share::MessageModelBase m;
  // One parameter goes in, so GetPars has to return exactly one object; the length check below
  // relies on this.
  m.pars = Net::Array<std::shared_ptr<Net::Share::Parameter>>(1);
  // "A\n5" gives type name "A" and JSON "5". Without a newline the whole input is the type name
  // and the JSON is empty; the npos test is needed because npos + 1 wraps to 0, which would pass
  // the whole input as JSON too.
  m.pars[0] = std::make_shared<Net::Share::Parameter>(
      std::string(input.substr(0, nl)), nl == std::string_view::npos ? std::string() : std::string(input.substr(nl + 1)));
  try {
    const Net::Array<Net::Object> out = m.GetPars();
    if (out.IsNull() || out.Length() != 1) std::abort();
    // What was read writes back as JSON.
    if (!out[0].IsNull()) (void)Net::Share::ToJsonText(out[0]);
  } catch (const Net::SerializationError&) {
  }
  return 0;
}
