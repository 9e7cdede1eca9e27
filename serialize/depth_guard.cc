/*
 * Holds the per-thread count and checks it against the limit.
 */
#include "serialize/depth_guard.h"

#include "platform/core/errors.h"
#include "platform/text/to_text.h"
#include "serialize/serialize_settings.h"

namespace Net::Serialize {

thread_local int32_t DepthGuard::depth_ = 0;

DepthGuard::DepthGuard() {
  const int32_t max = SerializeSettings::MaxDepth.Get();
  // Throwing before the increment matters, because an unfinished guard runs no destructor.
  if (depth_ >= max) throw SerializationError("Nesting deeper than Serialize.MaxDepth (" + ToText(max) + ")");
  ++depth_;
}

}  // namespace Net::Serialize
