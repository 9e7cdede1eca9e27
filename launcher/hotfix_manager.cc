#include "launcher/hotfix_manager.h"

#include "launcher/main_entry.h"
#include "launcher/resource_manager.h"

namespace Main {

void HotfixManager::Init() {
  if (auto rm = MainEntry::ResourceManager()) rm->InitShippedFilesBundleInfo();
}

}  // namespace Main
