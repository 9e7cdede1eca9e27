#pragma once
// The app's packaged (read-only) files.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/array.h"
#include "platform/core/delegate.h"
#include "platform/engine/resource_bundle.h"
#include "platform/engine/routine.h"

namespace Main {

class ShippedFilesManager {
 public:
  using ReadCallBack = Net::Delegate<void(Net::Array<uint8_t>)>;

  // Reads the packaged file named `fileName` followed by "ResPack" (for
  // "VersionFile.bytes": "VersionFile.bytesResPack") as a routine on
  // MainEntry::Instance, then calls the completion with the bytes, or with
  // null on any failure. InvalidOperationError without an entry instance.
  static void ReadResPackAsync(std::string_view fileName, ReadCallBack onComplete);
  // The bundle in the file at `path`, or null (after an error line).
  static std::shared_ptr<Engine::ResourceBundle> ReadResPack(const std::string& path);

 private:
  static Engine::Routine ReadRoutine(std::string uri, ReadCallBack onComplete);
};

}  // namespace Main
