#pragma once
// The hot-update loader. Init starts the version check.

namespace Main {

class HotfixManager {
 public:
  virtual ~HotfixManager() = default;
  // Starts the start-up chain with the read of the packaged version list.
  virtual void Init();
};

}  // namespace Main
