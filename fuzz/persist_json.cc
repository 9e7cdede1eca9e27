// The readers of "runtimeOnLoad.json" and "sourceCodeTextPoint.json" over
// arbitrary text: a table or a SerializationError, nothing else.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/core/errors.h"
#include "runtime/config/persist_helper.h"
#include "runtime/config/script_helper.h"

// Reads the same text as two table types, one with string values and one with SequencePoint
// values. The separate try blocks let the second read run even when the first rejects the text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    auto m = Net::PersistHelper::DeserializeText(text, Net::Dictionary<std::string, std::string>::New());
    // A null table aborts, so even the JSON text null must yield a table or throw.
    if (m.IsNull()) std::abort();
  } catch (const Net::SerializationError&) {
  }
  try {
    auto m = Net::PersistHelper::DeserializeText(text, Net::Dictionary<std::string, Net::SequencePoint>::New());
    if (m.IsNull()) std::abort();
  } catch (const Net::SerializationError&) {
  }
  return 0;
}
